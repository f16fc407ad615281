// Every converted code page through SaveXml and LoadXmlFile: a document holding every character
// the page can hold is saved in the page and read back as the same text, in normalization form
// C. What the page can hold is what the reader makes of each byte and byte pair, or, for the
// stateful pages, what the writer can write. The composing pages also get every letter with
// every mark the page holds. The EBCDIC pages' saved bytes are also read by an outside decoder
// (Python's codec, else ICU's own table), which must read what was saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <vector>

#include "platform/charset/code_pages.h"
#include "platform/charset/converter.h"
#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using namespace testing;

// Pages whose bytes mean nothing without the state before them, or whose characters take
// more than two bytes: their repertoire is what the writer can write.
bool writtenRepertoire(uint32_t codePage) {
  static const std::set<uint32_t> pages = {1200,  1201,  50220, 50221, 50222, 50225, 50227,
                                           50930, 50931, 50933, 50935, 50937, 50939, 52936,
                                           54936, 65000, 65001, 51932, 51950};
  return pages.count(codePage) || (codePage >= 57002 && codePage <= 57011);
}

// Python's name for the EBCDIC pages it knows; the others are read by ICU directly.
const char* pythonCodec(uint32_t codePage) {
  switch (codePage) {
  case 37:
    return "cp037";
  case 500:
    return "cp500";
  case 875:
    return "cp875";
  case 1026:
    return "cp1026";
  case 1140:
    return "cp1140";
  case 20273:
    return "cp273";
  case 20424:
    return "cp424";
  default:
    return nullptr;
  }
}

std::string utf8Of(char32_t cp) {
  std::u16string units;
  if (cp > 0xFFFF) {
    units = {static_cast<char16_t>(0xD7C0 + (cp >> 10)),
             static_cast<char16_t>(0xDC00 | (cp & 0x3FF))};
  } else {
    units = {static_cast<char16_t>(cp)};
  }
  return com::toUtf8(units);
}

// Leaves out the controls, which XML 1.0 cannot carry in content, and the white space, which
// the reader and writer lay out as markup around text.
bool xmlCarries(const std::u32string& text) {
  for (char32_t c : text)
    if (c <= 0x20 || c == 0xFFFD || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c < 0xE000))
      return false;
  return !text.empty();
}

std::u32string toUtf32(const std::string& utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::u32string out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    out.push_back(static_cast<char32_t>(text.char32At(i)));
  return out;
}

std::string nfc(const std::string& utf8) {
  UErrorCode error = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  icu::Normalizer2::getNFCInstance(error)->normalizeUTF8(0, utf8, sink, nullptr, error);
  return out;
}

// Every character (or sequence) the page can hold, in UTF-8 and in normalization form C: a
// character whose form C is another one (the angstrom sign, the compatibility ideographs)
// cannot come back as itself in that form.
std::vector<std::string> repertoire(uint32_t codePage) {
  std::set<std::string> items;
  if (writtenRepertoire(codePage)) {
    // What the writer writes and the reader reads back as the same character: not the
    // page's own shift controls written raw, nor what the writer writes as a look-alike.
    const auto writer = charset::Converter::create(charset::kUtf16LE, codePage);
    const auto reader = charset::Converter::create(codePage, charset::kUtf16LE);
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      const std::string unit{static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
      std::string bytes;
      std::string back;
      if (xmlCarries({cp}) && writer->convert(unit.data(), unit.size(), bytes) && !bytes.empty() &&
          reader->convert(bytes.data(), bytes.size(), back) && back == unit &&
          nfc(utf8Of(cp)) == utf8Of(cp))
        items.insert(utf8Of(cp));
    }
  } else {
    CharsetConvert reader;
    reader.setFromCharset(("windows-" + std::to_string(codePage)).c_str(), nullptr);
    reader.setToCharset("utf-8", nullptr);
    const auto read = [&](const std::string& bytes) {
      DataBuffer out;
      if (!reader.convert(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), out, nullptr))
        return false;
      const std::string text(reinterpret_cast<const char*>(out.data()), out.getSize());
      if (text.empty() || text.find("\xEF\xBF\xBD") != std::string::npos) return false;
      // A sequence that starts with a character the writer escapes (Apple's tables read some
      // bytes as a bracket with a private-use hint) cannot come back whole: the escape stands
      // between its parts.
      const std::u32string chars = toUtf32(text);
      const bool escapedStart =
          chars.size() > 1 && std::u32string(U"<>&\"'").find(chars[0]) != std::u32string::npos;
      if (xmlCarries(chars) && nfc(text) == text && !escapedStart) items.insert(text);
      return true;
    };
    for (int lead = 0; lead < 256; ++lead) {
      if (read(std::string(1, static_cast<char>(lead)))) continue;
      for (int trail = 0; trail < 256; ++trail)
        read(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  if (charset::composesOnDecode(codePage)) {
    // Every letter with every combining mark: what the writer must decompose to save.
    std::vector<std::string> letters;
    std::vector<std::string> marks;
    for (const std::string& item : items) {
      const std::u32string one = toUtf32(item);
      if (one.size() != 1) continue;
      if (u_getCombiningClass(static_cast<UChar32>(one[0])) != 0)
        marks.push_back(item);
      else if (u_isalpha(static_cast<UChar32>(one[0])))
        letters.push_back(item);
    }
    for (const std::string& letter : letters)
      for (const std::string& mark : marks)
        items.insert(nfc(letter + mark));
  }
  return {items.begin(), items.end()};
}

// The items in lines of at most 64, each after a "q": no blank, since the writer breaks long
// lines at blanks, and a letter that every page holds and no mark composes with.
constexpr char kSeparator = 'q';

std::vector<std::string> linesOf(const std::vector<std::string>& items) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < items.size(); i += 64) {
    std::string line;
    for (size_t k = i; k < std::min(items.size(), i + 64); ++k)
      line += kSeparator + items[k];
    lines.push_back(nfc(line));
  }
  return lines;
}

std::string hexOf(const std::string& utf8) {
  std::string text;
  char digits[12];
  for (char32_t c : toUtf32(utf8)) {
    std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(c));
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

// The items of a document's text, each without the markup after it.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts(1);
  bool markup = false;
  for (char c : text) {
    if (c == kSeparator) {
      parts.emplace_back();
      markup = false;
    } else if (c == '<' || markup) {
      markup = true;
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// True when the reference test lists the character's encoding on the page as a known
// difference from the outside reference.
bool knownDifference(uint32_t codePage, const std::string& item) {
  const std::u32string one = toUtf32(item);
  if (one.size() != 1) return false;
  char key[8];
  std::snprintf(key, sizeof key, "%04X", static_cast<unsigned>(one[0]));
  std::ifstream rows(CHARSET_REFERENCE_DIFFERENCES);
  std::string line;
  while (std::getline(rows, line)) {
    std::istringstream fields(line);
    uint32_t page = 0;
    std::string kind;
    std::string range;
    if (!(fields >> page >> kind >> range) || page != codePage || kind != "encode") continue;
    const size_t dash = range.find('-');
    const std::string first = range.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : range.substr(dash + 1);
    if (first.size() == 4 && first <= key && key <= last) return true;
  }
  return false;
}

// What an outside decoder makes of the bytes, in UTF-8.
std::string readOutside(uint32_t codePage, const std::string& path) {
  if (const char* codec = pythonCodec(codePage)) {
    std::string output;
    EXPECT_EQ(runCommand(std::string(CHARSET_PYTHON) +
                             " -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "
                             "\"rb\").read().decode(sys.argv[2]).encode(\"utf-8\"))' " +
                             path + " " + codec,
                         &output),
              0);
    return output;
  }
  const charset::CodePageConverter* entry = charset::converterFor(codePage);
  if (entry->library == charset::Library::Iconv) {
    // A page only glibc carries is read by its iconv directly.
    std::string output;
    EXPECT_EQ(runCommand(std::string("iconv -f ") + entry->name + " -t UTF-8 " + path, &output), 0);
    return output;
  }
  std::string bytes = readFile(path);
  UErrorCode error = U_ZERO_ERROR;
  UConverter* icu = ucnv_open(entry->name, &error);
  EXPECT_TRUE(U_SUCCESS(error)) << entry->name;
  std::u16string units(bytes.size() * 2 + 16, u'\0');
  const int32_t n =
      ucnv_toUChars(icu, reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  ucnv_close(icu);
  units.resize(static_cast<size_t>(std::max(n, 0)));
  return com::toUtf8(units);
}

bool writes(uint32_t codePage, const std::string& text) {
  const auto writer = charset::Converter::create(charset::kUtf8, codePage);
  std::string bytes;
  return writer->convert(text.data(), text.size(), bytes);
}

// The EBCDIC pages write "<" as 0x4C.
bool writesAsciiMarkup(uint32_t codePage) {
  const auto writer = charset::Converter::create(charset::kUtf8, codePage);
  std::string bytes;
  return writer->convert("<?", 2, bytes) && bytes.find("<?") != std::string::npos;
}

class CharsetRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(CharsetRoundTrip, EveryCharacterThePageHoldsSurvivesSaveAndLoad) {
  const uint32_t codePage = GetParam();
  const std::vector<std::string> items = repertoire(codePage);
  ASSERT_GT(items.size(), 20u);
  std::string unwritable;
  const auto writer = charset::Converter::create(charset::kUtf8, codePage);
  for (const std::string& item : items) {
    std::string bytes;
    if (!writer->convert(item.data(), item.size(), bytes)) unwritable += " " + hexOf(item);
  }
  EXPECT_EQ(unwritable, "") << "the reader makes these, the writer cannot write them";
  const std::vector<std::string> lines = linesOf(items);

  TempDir dir;
  const std::string path = dir.file("page.xml");
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->put_Encoding(bstr("windows-" + std::to_string(codePage)).get()), S_OK);
  for (const std::string& line : lines)
    newChild(xml.get(), "t", line);
  ASSERT_EQ(xml->SaveXml(bstr(path).get()), S_OK);
  // A page without the question mark cannot write the declaration whole.
  if (writes(codePage, "<?")) {
    EXPECT_EQ(logTextOf(xml.get()).find("dropped"), std::string::npos) << logTextOf(xml.get());
  }

  if (!writesAsciiMarkup(codePage)) {
    // Item by item: the outside decoder reads each as saved, but for the cells the reference
    // test lists as known differences.
    const std::vector<std::string> read = split(readOutside(codePage, path));
    const std::vector<std::string> saved = split(xmlOf(xml.get()));
    ASSERT_EQ(read.size(), saved.size());
    for (size_t i = 0; i < read.size(); ++i) {
      if (read[i] != saved[i]) {
        EXPECT_TRUE(knownDifference(codePage, saved[i]))
            << "read " << hexOf(read[i]) << ", saved " << hexOf(saved[i]);
      }
    }
  }
  ComPtr<ITessaryXml> loaded = newXml();
  LONG success = 0;
  ASSERT_EQ(loaded->LoadXmlFile(bstr(path).get(), &success), S_OK);
  ASSERT_EQ(success, 1) << logTextOf(loaded.get());
  const std::vector<std::string> tags = childTags(loaded.get());
  ASSERT_EQ(tags.size(), lines.size());
  LONG found = 0;
  ASSERT_EQ(loaded->FirstChild2(&found), S_OK);
  for (size_t i = 0; i < lines.size() && found; ++i) {
    const std::string& want = lines[i];
    const std::string got = contentOf(loaded.get());
    if (got != want) {
      const std::u32string a = toUtf32(got);
      const std::u32string b = toUtf32(want);
      const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
      ADD_FAILURE() << "line " << i << " differs at character " << (at.first - a.begin())
                    << ": read U+" << std::hex
                    << (at.first != a.end() ? static_cast<uint32_t>(*at.first) : 0) << ", saved U+"
                    << (at.second != b.end() ? static_cast<uint32_t>(*at.second) : 0);
    }
    ASSERT_EQ(loaded->NextSibling2(&found), S_OK);
  }
}

// asmo-449 (709) holds no Latin small letters and no question mark: no XML document can be
// written in it, and the README says so.
std::vector<uint32_t> convertedPages() {
  std::vector<uint32_t> pages;
  for (const charset::CodePageConverter& entry : charset::codePageConverters())
    if (entry.library != charset::Library::None && entry.codePage != 709)
      pages.push_back(entry.codePage);
  return pages;
}

INSTANTIATE_TEST_SUITE_P(EveryPage, CharsetRoundTrip, ::testing::ValuesIn(convertedPages()),
                         [](const ::testing::TestParamInfo<uint32_t>& page) {
                           return "cp" + std::to_string(page.param);
                         });

} // namespace
} // namespace tessaryxml
