// Every code page against an outside reference, byte for byte: what each BMP code point
// encodes to, and what every single byte (and, after a byte that does not decode alone, every
// byte pair) decodes to. The reference is Python's codec where Python knows the page, else
// ICU's own table, else Perl's Encode (the source of the generated tables). What differs on
// purpose is listed, with the reason, in testdata/reference_differences.txt; a listed
// difference that no longer occurs fails the test too, so the list stays true.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>
#include <vector>

#include "platform/charset/code_pages.h"
#include "platform/charset/converter.h"

namespace charset {
namespace {

enum class Source { Python, Icu, Perl };

struct Reference {
  uint32_t codePage;
  Source source;
  const char* name;
  // Stateful pages, and the UTF-16 forms whose units a byte sweep would cut in half: only the
  // encodings are compared, and each is read back.
  bool encodingsOnly = false;
};

std::ostream& operator<<(std::ostream& out, const Reference& reference) {
  return out << reference.codePage << " (" << reference.name << ")";
}

// The pages with an outside reference. The rest (pages only glibc carries, and those not
// converted) are in kWithoutReference.
const Reference kReferences[] = {
    {37, Source::Python, "cp037"},
    {437, Source::Python, "cp437"},
    {500, Source::Python, "cp500"},
    {708, Source::Icu, "ASMO-708"},
    {720, Source::Python, "cp720"},
    {737, Source::Python, "cp737"},
    {775, Source::Python, "cp775"},
    {850, Source::Python, "cp850"},
    {852, Source::Python, "cp852"},
    {855, Source::Python, "cp855"},
    {857, Source::Python, "cp857"},
    {858, Source::Python, "cp858"},
    {860, Source::Python, "cp860"},
    {861, Source::Python, "cp861"},
    {862, Source::Python, "cp862"},
    {863, Source::Python, "cp863"},
    {864, Source::Python, "cp864"},
    {865, Source::Python, "cp865"},
    {866, Source::Python, "cp866"},
    {869, Source::Python, "cp869"},
    {870, Source::Icu, "ibm-870_P100-1995"},
    {874, Source::Python, "cp874"},
    {875, Source::Python, "cp875"},
    {932, Source::Python, "cp932"},
    {936, Source::Python, "gbk"},
    {949, Source::Python, "cp949"},
    {950, Source::Python, "cp950"},
    {1026, Source::Python, "cp1026"},
    {1047, Source::Icu, "ibm-1047_P100-1995"},
    {1140, Source::Python, "cp1140"},
    {1141, Source::Icu, "ibm-1141_P100-1997"},
    {1142, Source::Icu, "ibm-1142_P100-1997"},
    {1143, Source::Icu, "ibm-1143_P100-1997"},
    {1144, Source::Icu, "ibm-1144_P100-1997"},
    {1145, Source::Icu, "ibm-1145_P100-1997"},
    {1146, Source::Icu, "ibm-1146_P100-1997"},
    {1147, Source::Icu, "ibm-1147_P100-1997"},
    {1148, Source::Icu, "ibm-1148_P100-1997"},
    {1149, Source::Icu, "ibm-1149_P100-1997"},
    {1200, Source::Python, "utf_16_le", true},
    {1201, Source::Python, "utf_16_be", true},
    {1250, Source::Python, "cp1250"},
    {1251, Source::Python, "cp1251"},
    {1252, Source::Python, "cp1252"},
    {1253, Source::Python, "cp1253"},
    {1254, Source::Python, "cp1254"},
    {1255, Source::Python, "cp1255"},
    {1256, Source::Python, "cp1256"},
    {1257, Source::Python, "cp1257"},
    {1258, Source::Python, "cp1258"},
    {1361, Source::Python, "johab"},
    {10000, Source::Python, "mac_roman"},
    {10001, Source::Perl, "MacJapanese"},
    {10002, Source::Perl, "MacChineseTrad"},
    {10003, Source::Perl, "MacKorean"},
    {10004, Source::Python, "mac_arabic"},
    {10005, Source::Perl, "MacHebrew"},
    {10006, Source::Python, "mac_greek"},
    {10007, Source::Python, "mac_cyrillic"},
    {10008, Source::Perl, "MacChineseSimp"},
    {10010, Source::Python, "mac_romanian"},
    {10021, Source::Perl, "MacThai"},
    {10029, Source::Python, "mac_latin2"},
    {10079, Source::Python, "mac_iceland"},
    {10081, Source::Python, "mac_turkish"},
    {10082, Source::Python, "mac_croatian"},
    {20002, Source::Perl, "big5-eten"},
    {20127, Source::Python, "ascii"},
    {20273, Source::Python, "cp273"},
    {20277, Source::Icu, "ibm-277_P100-1995"},
    {20278, Source::Icu, "ibm-278_P100-1995"},
    {20280, Source::Icu, "ibm-280_P100-1995"},
    {20284, Source::Icu, "ibm-284_P100-1995"},
    {20285, Source::Icu, "ibm-285_P100-1995"},
    {20297, Source::Icu, "ibm-297_P100-1995"},
    {20420, Source::Icu, "ibm-420_X120-1999"},
    {20424, Source::Python, "cp424"},
    {20838, Source::Icu, "ibm-838_P100-1995"},
    {20866, Source::Python, "koi8_r"},
    {20871, Source::Icu, "ibm-871_P100-1995"},
    {20924, Source::Icu, "ibm-1047_P100-1995"},
    {20936, Source::Python, "gb2312"},
    {20949, Source::Icu, "EUC-KR"},
    {21025, Source::Icu, "ibm-1025_P100-1995"},
    {21866, Source::Python, "koi8_u"},
    {28591, Source::Python, "latin_1"},
    {28592, Source::Python, "iso8859_2"},
    {28593, Source::Python, "iso8859_3"},
    {28594, Source::Python, "iso8859_4"},
    {28595, Source::Python, "iso8859_5"},
    {28596, Source::Python, "iso8859_6"},
    {28597, Source::Python, "iso8859_7"},
    {28598, Source::Python, "iso8859_8"},
    {28599, Source::Python, "iso8859_9"},
    {28603, Source::Python, "iso8859_13"},
    {28605, Source::Python, "iso8859_15"},
    {38598, Source::Python, "iso8859_8"},
    {50220, Source::Python, "iso2022_jp", true},
    {50225, Source::Python, "iso2022_kr", true},
    {50930, Source::Icu, "ibm-930_P120-1999", true},
    {50931, Source::Icu, "ibm-939_P120-1999", true},
    {50933, Source::Icu, "ibm-933_P110-1995", true},
    {50935, Source::Icu, "ibm-935_P110-1999", true},
    {50937, Source::Icu, "ibm-937_P110-1999", true},
    {50939, Source::Icu, "ibm-939_P120-1999", true},
    {51932, Source::Python, "euc_jp"},
    {51936, Source::Python, "gb2312"},
    {51949, Source::Icu, "EUC-KR"},
    {52936, Source::Python, "hz", true},
    {54936, Source::Python, "gb18030"},
    {57002, Source::Icu, "ISCII,version=0", true},
    {57003, Source::Icu, "ISCII,version=1", true},
    {57004, Source::Icu, "ISCII,version=5", true},
    {57005, Source::Icu, "ISCII,version=6", true},
    {57006, Source::Icu, "ISCII,version=1", true},
    {57007, Source::Icu, "ISCII,version=4", true},
    {57008, Source::Icu, "ISCII,version=7", true},
    {57009, Source::Icu, "ISCII,version=8", true},
    {57010, Source::Icu, "ISCII,version=3", true},
    {57011, Source::Icu, "ISCII,version=2", true},
    {65000, Source::Python, "utf_7", true},
    {65001, Source::Python, "utf_8", true},
};

// Converted, but carried by one library alone, with no other table here to hold them against
// (ICU's EUC-TW follows a later CNS 11643 mapping that differs from glibc's in thousands of
// cells): the round trip through the component checks them.
const uint32_t kWithoutReference[] = {709,   10017, 20105, 20106, 20107, 20108, 20261, 20269, 20290,
                                      20423, 20833, 20880, 20905, 50221, 50222, 50227, 51950};

// Characters that a stateful page writes but reads back otherwise: its own shift controls
// written raw, and what its reader turns into another character.
struct OtherReading {
  uint32_t codePage;
  uint32_t codePoint;
};
const OtherReading kReadsBackOtherwise[] = {
    {50220, 0x1B},   {50225, 0x0E},   {50225, 0x0F},   {50225, 0x1B}, // the escape and shifts
    {50930, 0xF86F}, {50931, 0xF86F}, {50939, 0xF86F}, // a private-use alias of the numero
};

bool readsBackOtherwise(uint32_t codePage, const std::string& hex) {
  const auto cp = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
  // ISCII writes the Gurmukhi tippi and addak and the zero-width joiner as the marks and
  // sequences its reader reads as other signs.
  if (codePage >= 57002 && codePage <= 57011 && (cp == 0x0A70 || cp == 0x0A71 || cp == 0x200D))
    return true;
  for (const OtherReading& other : kReadsBackOtherwise)
    if (other.codePage == codePage && other.codePoint == cp) return true;
  return false;
}

using Dump = std::map<std::string, std::string>; // "E 20AC" -> "80", "D 80" -> "20AC"

std::string hexBytes(const std::string& bytes) {
  std::string text;
  char digits[3];
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// Code points in hexadecimal, as the references print them: a surrogate pair is one.
std::string hexUnits(const std::string& utf16le) {
  std::string text;
  char digits[8];
  const auto unitAt = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(utf16le[i]) |
                                 static_cast<unsigned char>(utf16le[i + 1]) << 8);
  };
  for (size_t i = 0; i + 1 < utf16le.size(); i += 2) {
    uint32_t cp = unitAt(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < utf16le.size() && unitAt(i + 2) >= 0xDC00 &&
        unitAt(i + 2) < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
      i += 2;
    }
    std::snprintf(digits, sizeof digits, "%04X", cp);
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

std::string unitOf(uint32_t cp) {
  return std::string{static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
}

// What a converter pair (encode: from UTF-16LE, decode: to UTF-16LE) makes of the page, in
// the reference's lines. A decoding that gives U+FFFD is no decoding.
template <class Encode, class Decode>
Dump dumpOf(const Encode& encode, const Decode& decode, bool encodingsOnly) {
  Dump dump;
  std::string out;
  char key[16];
  for (uint32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    out.clear();
    if (!encode(unitOf(cp), out) || out.empty()) continue;
    std::snprintf(key, sizeof key, "E %04X", cp);
    dump[key] = hexBytes(out);
  }
  if (encodingsOnly) return dump;
  const auto decoded = [&](const std::string& bytes) {
    out.clear();
    if (!decode(bytes, out) || out.empty() || hexUnits(out).find("FFFD") != std::string::npos)
      return false;
    dump["D " + hexBytes(bytes)] = hexUnits(out);
    return true;
  };
  for (int lead = 0; lead < 256; ++lead) {
    if (decoded(std::string(1, static_cast<char>(lead)))) continue;
    for (int trail = 0; trail < 256; ++trail)
      decoded(std::string{static_cast<char>(lead), static_cast<char>(trail)});
  }
  return dump;
}

Dump ourDump(const Reference& reference) {
  const auto encoder = Converter::create(kUtf16LE, reference.codePage);
  const auto decoder = Converter::create(reference.codePage, kUtf16LE);
  EXPECT_TRUE(encoder && decoder);
  if (!encoder || !decoder) return {};
  return dumpOf([&](const std::string& units,
                    std::string& out) { return encoder->convert(units.data(), units.size(), out); },
                [&](const std::string& bytes, std::string& out) {
                  return decoder->convert(bytes.data(), bytes.size(), out);
                },
                reference.encodingsOnly);
}

void stopFrom(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
              UConverterCallbackReason reason, UErrorCode* error) {
  if (reason <= UCNV_IRREGULAR) *error = U_INVALID_CHAR_FOUND;
}

void stopTo(const void*, UConverterToUnicodeArgs*, const char*, int32_t,
            UConverterCallbackReason reason, UErrorCode* error) {
  if (reason <= UCNV_IRREGULAR) *error = U_ILLEGAL_CHAR_FOUND;
}

Dump icuDump(const Reference& reference) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> cnv(ucnv_open(reference.name, &error),
                                                         ucnv_close);
  EXPECT_TRUE(U_SUCCESS(error)) << reference.name;
  if (U_FAILURE(error)) return {};
  ucnv_setFromUCallBack(cnv.get(), stopFrom, nullptr, nullptr, nullptr, &error);
  ucnv_setToUCallBack(cnv.get(), stopTo, nullptr, nullptr, nullptr, &error);
  return dumpOf(
      [&](const std::string& units, std::string& out) {
        char bytes[64];
        UErrorCode e = U_ZERO_ERROR;
        ucnv_reset(cnv.get());
        const int32_t n = ucnv_fromUChars(cnv.get(), bytes, sizeof bytes,
                                          reinterpret_cast<const UChar*>(units.data()), 1, &e);
        if (U_FAILURE(e)) return false;
        out.assign(bytes, static_cast<size_t>(n));
        return true;
      },
      [&](const std::string& bytes, std::string& out) {
        UChar units[16];
        UErrorCode e = U_ZERO_ERROR;
        ucnv_reset(cnv.get());
        const int32_t n = ucnv_toUChars(cnv.get(), units, 16, bytes.data(),
                                        static_cast<int32_t>(bytes.size()), &e);
        if (U_FAILURE(e)) return false;
        out.assign(reinterpret_cast<const char*>(units), static_cast<size_t>(n) * 2);
        return true;
      },
      reference.encodingsOnly);
}

Dump toolDump(const Reference& reference) {
  std::string command =
      reference.source == Source::Python
          ? std::string(CHARSET_PYTHON) + " " + CHARSET_TESTS + "/codec_reference.py"
          : std::string(CHARSET_PERL) + " " + CHARSET_TESTS + "/codec_reference.pl";
  command += std::string(" ") + reference.name + (reference.encodingsOnly ? " --stateful" : "");
  Dump dump;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (!pipe) return dump;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    const size_t split = text.find(' ', 2);
    if (split == std::string::npos) continue;
    if (reference.encodingsOnly && text[0] == 'D') continue;
    dump[text.substr(0, split)] = text.substr(split + 1);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return dump;
}

// A known difference: on the page, every key of the kind from first to last (hexadecimal,
// compared as numbers of the same width) may differ. Two kinds are rules over all encodings
// instead of ranges, each checked against the reference: "duplicate", our bytes are another
// sequence that the reference reads as the same character; "decomposed", the reference cannot
// write the character and reads our bytes as its canonical decomposition.
struct KnownDifference {
  uint32_t codePage;
  char kind; // 'E', 'D', 'U' (duplicate) or 'N' (decomposed)
  std::string first, last;
  std::string reason;
  bool used = false;
};

std::vector<KnownDifference> knownDifferences() {
  std::vector<KnownDifference> rows;
  std::ifstream file(std::string(CHARSET_TESTS) + "/testdata/reference_differences.txt");
  EXPECT_TRUE(file) << "testdata/reference_differences.txt";
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    KnownDifference row;
    std::string kind;
    std::string range;
    fields >> row.codePage >> kind >> range;
    std::getline(fields, row.reason);
    const size_t dash = range.find('-');
    row.kind = kind == "encode" ? 'E' : kind == "decode" ? 'D' : kind == "duplicate" ? 'U' : 'N';
    row.first = range.substr(0, dash);
    row.last = dash == std::string::npos ? row.first : range.substr(dash + 1);
    EXPECT_TRUE(
        (kind == "encode" || kind == "decode" || kind == "duplicate" || kind == "decomposed") &&
        !row.reason.empty())
        << line;
    rows.push_back(row);
  }
  return rows;
}

// What the reference reads the bytes (in hexadecimal) as, a byte or a pair at a time; empty
// when it cannot read them.
std::string readByReference(const Dump& theirs, const std::string& hex) {
  std::string text;
  for (size_t i = 0; i < hex.size();) {
    auto it = theirs.find("D " + hex.substr(i, 2));
    size_t taken = 2;
    if (it == theirs.end() && i + 4 <= hex.size()) {
      it = theirs.find("D " + hex.substr(i, 4));
      taken = 4;
    }
    if (it == theirs.end()) return {};
    text += (text.empty() ? "" : " ") + it->second;
    i += taken;
  }
  return text;
}

// The canonical decomposition of code points given in hexadecimal, blank-separated.
std::string nfdOf(const std::string& codePoints) {
  icu::UnicodeString text;
  std::istringstream hex(codePoints);
  std::string one;
  while (hex >> one)
    text.append(static_cast<UChar32>(std::stoul(one, nullptr, 16)));
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
  const icu::UnicodeString decomposed = nfd->normalize(text, error);
  std::string result;
  char digits[8];
  for (int32_t i = 0; i < decomposed.length(); ++i) {
    std::snprintf(digits, sizeof digits, "%04X", decomposed.charAt(i));
    result += (result.empty() ? "" : " ") + std::string(digits);
  }
  return result;
}

bool covers(const KnownDifference& row, const std::string& key, const std::string* ours,
            const Dump& theirs) {
  if (row.kind == 'U' || row.kind == 'N') {
    if (key[0] != 'E' || !ours) return false;
    const std::string read = readByReference(theirs, *ours);
    if (row.kind == 'U') return read == key.substr(2);
    return !theirs.count(key) && !read.empty() && nfdOf(key.substr(2)) == nfdOf(read);
  }
  const std::string value = key.substr(2);
  return key[0] == row.kind && value.size() == row.first.size() && value >= row.first &&
         value <= row.last;
}

class CodePageReference : public testing::TestWithParam<Reference> {};

TEST_P(CodePageReference, MatchesTheOutsideReferenceButForKnownDifferences) {
  const Reference& reference = GetParam();
  const Dump ours = ourDump(reference);
  const Dump theirs = reference.source == Source::Icu ? icuDump(reference) : toolDump(reference);
  ASSERT_FALSE(theirs.empty());

  std::vector<KnownDifference> rows = knownDifferences();
  std::vector<std::string> unexplained;
  auto ourIt = ours.begin();
  auto theirIt = theirs.begin();
  const auto note = [&](const std::string& key, const std::string* a, const std::string* b) {
    for (KnownDifference& row : rows) {
      if (row.codePage == reference.codePage && covers(row, key, a, theirs)) {
        row.used = true;
        return;
      }
    }
    unexplained.push_back(key + ": ours " + (a ? *a : "-") + ", reference " + (b ? *b : "-"));
  };
  while (ourIt != ours.end() || theirIt != theirs.end()) {
    if (theirIt == theirs.end() || (ourIt != ours.end() && ourIt->first < theirIt->first)) {
      note(ourIt->first, &ourIt->second, nullptr);
      ++ourIt;
    } else if (ourIt == ours.end() || theirIt->first < ourIt->first) {
      note(theirIt->first, nullptr, &theirIt->second);
      ++theirIt;
    } else {
      if (ourIt->second != theirIt->second) note(ourIt->first, &ourIt->second, &theirIt->second);
      ++ourIt;
      ++theirIt;
    }
  }
  std::string report;
  for (size_t i = 0; i < unexplained.size() && i < 40; ++i)
    report += "\n  " + unexplained[i];
  EXPECT_TRUE(unexplained.empty()) << unexplained.size() << " differences:" << report;
  for (const KnownDifference& row : rows) {
    if (row.codePage == reference.codePage) {
      EXPECT_TRUE(row.used) << "listed but no longer differs: " << row.kind << " " << row.first
                            << "-" << row.last << row.reason;
    }
  }

  // A stateful page's encodings are read back to the character they came from.
  if (reference.encodingsOnly) {
    const auto decoder = Converter::create(reference.codePage, kUtf16LE);
    ASSERT_TRUE(decoder);
    for (const auto& [key, bytes] : ours) {
      if (readsBackOtherwise(reference.codePage, key.substr(2))) continue;
      std::string raw;
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16)));
      std::string units;
      ASSERT_TRUE(decoder->convert(raw.data(), raw.size(), units));
      EXPECT_EQ(hexUnits(units), key.substr(2)) << "read back";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, CodePageReference, testing::ValuesIn(kReferences),
                         [](const testing::TestParamInfo<Reference>& page) {
                           return "cp" + std::to_string(page.param.codePage);
                         });

TEST(CodePageReference, EveryConvertedPageIsComparedOrListedAsWithoutReference) {
  for (const CodePageConverter& entry : codePageConverters()) {
    if (entry.library == Library::None) continue;
    SCOPED_TRACE(entry.codePage);
    int listed = 0;
    for (const Reference& reference : kReferences)
      listed += reference.codePage == entry.codePage;
    for (uint32_t codePage : kWithoutReference)
      listed += codePage == entry.codePage;
    EXPECT_EQ(listed, 1);
  }
}

} // namespace
} // namespace charset
