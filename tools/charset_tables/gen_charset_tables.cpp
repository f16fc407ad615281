// Generates the component's single-byte code-page tables as C++ source: the decoding tables
// of iso-8859-1..9 and windows-1250..1258 (UTF-16 and UTF-8 forms), the encoding tables of
// windows-1250..1258 and Mac Cyrillic, and the Mac Arabic decoding table.
//
// Every value comes from glibc's converters, asked one byte at a time, except Mac Arabic,
// which glibc lacks and which is read from the dump of Python's mac_arabic codec beside this
// file. On top of those mappings the component deviates on purpose in the cells listed below
// (blanks for the C1 controls and undefined bytes, the first editions of iso-8859-7 and
// iso-8859-8, the first form of Mac Cyrillic, the Mac Arabic punctuation).
//
//   charset_tables_gen MAC_ARABIC_TXT OUT.cpp LIST.h           writes the source and the list
//   charset_tables_gen --check MAC_ARABIC_TXT OUT.cpp LIST.h   fails when either is not current
//
// LIST.h names the code pages the tables hold, so the array sizes and the component's choice of
// its own tables follow from what is generated.

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFF;   // glibc cannot decode the byte
constexpr uint32_t kNoCharacter = 0xFFFFFFFE; // the component writes nothing for the byte
constexpr uint32_t kBlank = 0x20;

using ByteMap = std::array<uint32_t, 256>;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "charset_tables_gen: " << message << "\n";
  std::exit(2);
}

// Each byte on its own, from the initial state, with the converter flushed: glibc holds some
// letters back to combine them with a following mark.
ByteMap decodeWithIconv(const char* name) {
  const iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) fail(std::string("iconv cannot open ") + name);
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[16];
    char* src = in;
    size_t srcLeft = 1;
    char* dst = reinterpret_cast<char*>(out);
    size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    const size_t written = sizeof out - dstLeft;
    if (!ok) {
      map[byte] = kUndefined;
    } else if (written == 2) {
      map[byte] = out[0] | (out[1] << 8);
    } else {
      fail(std::string(name) + " decodes a byte to other than one UTF-16 unit");
    }
  }
  iconv_close(cd);
  return map;
}

ByteMap readMacArabic(const std::string& path) {
  std::ifstream file(path);
  if (!file) fail("cannot read " + path);
  ByteMap map;
  for (int byte = 0; byte < 0x80; ++byte)
    map[byte] = static_cast<uint32_t>(byte);
  for (int byte = 0x80; byte < 0x100; ++byte)
    map[byte] = kUndefined;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    unsigned byte = 0;
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "0x%X 0x%X", &byte, &value) != 2 || byte < 0x80 || byte > 0xFF)
      fail("bad line in " + path + ": " + line);
    map[byte] = value;
  }
  for (int byte = 0x80; byte < 0x100; ++byte)
    if (map[byte] == kUndefined) fail(path + " lacks a byte");
  return map;
}

struct Cell {
  uint8_t byte;
  uint32_t value;
};

struct DecodeSource {
  uint32_t codePage;
  const char* iconvName;
  bool iso;                 // the C1 controls 0x80..0x9F decode to blanks
  std::vector<Cell> forced; // the component's own cells
};

// Undefined bytes decode to blanks, except where a cell says otherwise.
const DecodeSource kDecodeSources[] = {
    {28591, "ISO-8859-1", true, {}},
    {28592, "ISO-8859-2", true, {}},
    {28593, "ISO-8859-3", true, {}},
    {28594, "ISO-8859-4", true, {}},
    {28595, "ISO-8859-5", true, {}},
    {28596, "ISO-8859-6", true, {}},
    // The first edition: modifier-letter apostrophes, no euro, drachma or ypogegrammeni.
    {28597,
     "ISO-8859-7",
     true,
     {{0xA1, 0x02BD}, {0xA2, 0x02BC}, {0xA4, kBlank}, {0xA5, kBlank}, {0xAA, kBlank}}},
    // The first edition: overline, no direction marks; 0xA1 is no character at all.
    {28598,
     "ISO-8859-8",
     true,
     {{0xAF, 0x203E}, {0xFD, kBlank}, {0xFE, kBlank}, {0xA1, kNoCharacter}}},
    {28599, "ISO-8859-9", true, {}},
    {1250, "CP1250", false, {}},
    {1251, "CP1251", false, {}},
    {1252, "CP1252", false, {}},
    {1253, "CP1253", false, {}},
    {1254, "CP1254", false, {}},
    {1255, "CP1255", false, {{0xDF, kNoCharacter}}},
    {1256, "CP1256", false, {}},
    {1257, "CP1257", false, {}},
    {1258, "CP1258", false, {}},
};

struct EncodeSource {
  uint32_t codePage;
  const char* iconvName;
  std::vector<Cell> forced;
};

// Undefined bytes hold 0.
const EncodeSource kEncodeSources[] = {
    // The first form of Mac Cyrillic: cent sign, partial differential, currency sign.
    {10007, "MAC-CYRILLIC", {{0xA2, 0x00A2}, {0xB6, 0x2202}, {0xFF, 0x00A4}}},
    {1250, "CP1250", {}},
    {1251, "CP1251", {}},
    {1252, "CP1252", {}},
    {1253, "CP1253", {}},
    {1254, "CP1254", {}},
    {1255, "CP1255", {}},
    {1256, "CP1256", {}},
    {1257, "CP1257", {}},
    {1258, "CP1258", {}},
};

// The percent sign, comma and asterisk of the left-to-right set.
const std::vector<Cell> kMacArabicForced = {{0xA5, 0x0025}, {0xAC, 0x002C}, {0xC0, 0x066D}};

void force(ByteMap& map, const std::vector<Cell>& cells) {
  for (const Cell& cell : cells)
    map[cell.byte] = cell.value;
}

std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

void writeUnits(std::ostringstream& out, const ByteMap& map, int first) {
  for (int byte = first; byte < 256; ++byte) {
    const uint32_t value = map[byte] == kNoCharacter ? 0 : map[byte];
    out << ((byte - first) % 8 == 0 ? "    " : " ") << hex(value, 4) << ",";
    if ((byte - first) % 8 == 7) out << "\n";
  }
}

void writeUtf8Cells(std::ostringstream& out, const ByteMap& map) {
  for (int byte = 0x80; byte < 256; ++byte) {
    const uint32_t cp = map[byte];
    std::vector<uint32_t> bytes;
    if (cp == kNoCharacter) {
    } else if (cp < 0x80) {
      bytes = {cp};
    } else if (cp < 0x800) {
      bytes = {0xC0 | (cp >> 6), 0x80 | (cp & 0x3F)};
    } else {
      bytes = {0xE0 | (cp >> 12), 0x80 | ((cp >> 6) & 0x3F), 0x80 | (cp & 0x3F)};
    }
    out << ((byte - 0x80) % 3 == 0 ? "    " : " ") << "{" << bytes.size() << ", {";
    for (int i = 0; i < 3; ++i)
      out << (i ? ", " : "") << hex(i < static_cast<int>(bytes.size()) ? bytes[i] : 0, 2);
    out << "}},";
    if ((byte - 0x80) % 3 == 2 || byte == 255) out << "\n";
  }
}

std::string generate(const std::string& macArabicPath) {
  std::ostringstream out;
  out << "// Generated by tools/charset_tables/gen_charset_tables.cpp from glibc's converters and\n"
         "// tools/charset_tables/mac_arabic.txt. Do not edit: change the generator and run the\n"
         "// target regenerate_charset_tables.\n"
         "// clang-format off\n\n"
         "#include \"tessaryxml/charset/charset_table_data.h\"\n\n"
         "namespace tessaryxml {\n"
         "namespace {\n";

  for (const DecodeSource& source : kDecodeSources) {
    ByteMap map = decodeWithIconv(source.iconvName);
    if (source.iso)
      for (int byte = 0x80; byte < 0xA0; ++byte)
        map[byte] = kBlank;
    force(map, source.forced);
    for (uint32_t& value : map) {
      if (value == kUndefined) value = kBlank;
      if (value != kNoCharacter && value >= 0xD800 && value <= 0xDFFF) fail("surrogate in table");
    }
    for (int byte = 0; byte < 0x80; ++byte)
      if (map[byte] != static_cast<uint32_t>(byte)) fail("ASCII half is not the identity");
    out << "\n// " << source.iconvName << ", bytes 0x80..0xFF\n";
    out << "constexpr char16_t kDecode" << source.codePage << "[128] = {\n";
    writeUnits(out, map, 0x80);
    out << "};\n";
    out << "constexpr Utf8Cell kDecodeUtf8_" << source.codePage << "[128] = {\n";
    writeUtf8Cells(out, map);
    out << "};\n";
  }

  // The inverted pages of all encoding tables, each distinct page once; page 0 is all zeros.
  using Page = std::array<int, 256>;
  std::vector<Page> sharedPages(1);
  std::vector<std::string> pageUsers(1);
  std::map<Page, int> pageNumbers;
  for (const EncodeSource& source : kEncodeSources) {
    ByteMap map = decodeWithIconv(source.iconvName);
    force(map, source.forced);
    for (uint32_t& value : map)
      if (value == kUndefined) value = 0;
    // The first byte in ascending order answers for a unit that two bytes share.
    std::map<int, Page> pages; // by high byte of the unit
    for (int byte = 0x80; byte < 0x100; ++byte) {
      if (map[byte] == 0) continue;
      Page& page = pages.try_emplace(map[byte] >> 8).first->second;
      if (page[map[byte] & 0xFF] == 0) page[map[byte] & 0xFF] = byte;
    }
    std::array<int, 256> pageOf{};
    for (const auto& [high, page] : pages) {
      const auto [it, added] = pageNumbers.try_emplace(page, static_cast<int>(sharedPages.size()));
      if (added) {
        sharedPages.push_back(page);
        pageUsers.emplace_back();
      }
      pageOf[high] = it->second;
      pageUsers[it->second] += " " + std::to_string(source.codePage) + ":" + hex(high, 2);
    }
    out << "\n// " << source.iconvName << ", every byte\n";
    out << "constexpr char16_t kEncode" << source.codePage << "[256] = {\n";
    writeUnits(out, map, 0);
    out << "};\n";
    out << "constexpr uint8_t kPageOf" << source.codePage << "[256] = {\n";
    for (int high = 0; high < 256; ++high)
      out << (high % 16 == 0 ? "    " : " ") << pageOf[high] << ","
          << (high % 16 == 15 ? "\n" : "");
    out << "};\n";
  }
  if (sharedPages.size() > 256) fail("more inverted pages than a byte can number");
  out << "\n// The inverted pages, each with the code pages and unit high bytes that use it\n";
  out << "constexpr uint8_t kEncodePages[" << sharedPages.size() << "][256] = {\n";
  for (size_t number = 0; number < sharedPages.size(); ++number) {
    out << "    // " << number << (number ? ":" + pageUsers[number] : ": none") << "\n    {\n";
    for (int low = 0; low < 256; ++low)
      out << (low % 12 == 0 ? "        " : " ") << hex(sharedPages[number][low], 2) << ","
          << (low % 12 == 11 || low == 255 ? "\n" : "");
    out << "    },\n";
  }
  out << "};\n";

  out << "\n}  // namespace\n\n";
  out << "const SingleByteDecodeTable kDecodeTables[std::size(kTableDecodedPages)] = {\n";
  for (const DecodeSource& source : kDecodeSources)
    out << "    {" << source.codePage << ", kDecode" << source.codePage << ", kDecodeUtf8_"
        << source.codePage << "},\n";
  out << "};\n\n";
  out << "const SingleByteEncodeTable kEncodeTables[std::size(kTableEncodedPages)] = {\n";
  for (const EncodeSource& source : kEncodeSources)
    out << "    {" << source.codePage << ", kEncode" << source.codePage << ", kPageOf"
        << source.codePage << ", kEncodePages},\n";
  out << "};\n\n";

  ByteMap macArabic = readMacArabic(macArabicPath);
  force(macArabic, kMacArabicForced);
  out << "// Mac Arabic, bytes 0x80..0xFF\n";
  out << "const char16_t kMacArabicToUtf16[128] = {\n";
  writeUnits(out, macArabic, 0x80);
  out << "};\n\n";
  out << "}  // namespace tessaryxml\n";
  return out.str();
}

std::string generateList() {
  std::ostringstream out;
  out << "// Generated by tools/charset_tables/gen_charset_tables.cpp. Do not edit: change the\n"
         "// generator and run the target regenerate_charset_tables.\n"
         "// clang-format off\n"
         "#pragma once\n\n"
         "#include <cstdint>\n\n"
         "namespace tessaryxml {\n\n"
         "// The code pages of kDecodeTables, in their order.\n"
         "inline constexpr uint32_t kTableDecodedPages[] = {";
  for (size_t i = 0; i < std::size(kDecodeSources); ++i)
    out << (i ? ", " : "") << kDecodeSources[i].codePage;
  out << "};\n\n"
         "// The code pages of kEncodeTables, in their order.\n"
         "inline constexpr uint32_t kTableEncodedPages[] = {";
  for (size_t i = 0; i < std::size(kEncodeSources); ++i)
    out << (i ? ", " : "") << kEncodeSources[i].codePage;
  out << "};\n\n"
         "}  // namespace tessaryxml\n";
  return out.str();
}

int check(const std::string& generated, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream current;
  current << file.rdbuf();
  if (current.str() == generated) return 0;
  std::istringstream want(generated);
  std::istringstream have(current.str());
  std::string wantLine;
  std::string haveLine;
  for (int line = 1;; ++line) {
    const bool moreWant = static_cast<bool>(std::getline(want, wantLine));
    const bool moreHave = static_cast<bool>(std::getline(have, haveLine));
    if (!moreWant && !moreHave) break;
    if (!moreWant || !moreHave || wantLine != haveLine) {
      std::cerr << path << ":" << line << " is not what the generator writes\n"
                << "  generated: " << (moreWant ? wantLine : "(end of file)") << "\n"
                << "  committed: " << (moreHave ? haveLine : "(end of file)") << "\n";
      break;
    }
  }
  std::cerr << "Run the target regenerate_charset_tables and commit the result.\n";
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  const bool checking = argc == 5 && std::string(argv[1]) == "--check";
  if (argc != 4 && !checking) {
    std::cerr << "usage: charset_tables_gen [--check] MAC_ARABIC_TXT OUT.cpp LIST.h\n";
    return 2;
  }
  const std::string macArabic = argv[checking ? 2 : 1];
  const std::string path = argv[checking ? 3 : 2];
  const std::string listPath = argv[checking ? 4 : 3];
  const std::string generated = generate(macArabic);
  const std::string list = generateList();
  if (checking) return check(generated, path) | check(list, listPath);
  std::ofstream file(path, std::ios::binary);
  file << generated;
  std::ofstream listFile(listPath, std::ios::binary);
  listFile << list;
  return file.good() && listFile.good() ? 0 : 2;
}
