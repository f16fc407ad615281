#include "tessaryxml/xml/xml_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/charset/utf.h"
#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/charset/charset_sanitize.h"
#include "tessaryxml/xml/document_encoding.h"

namespace tessaryxml {
namespace {

bool isXmlSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c == 0xE0)
      extra = 2, lo = 0xA0;
    else if (c == 0xED)
      extra = 2, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
      extra = 2;
    else if (c == 0xF0)
      extra = 3, lo = 0x90;
    else if (c == 0xF4)
      extra = 3, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3)
      extra = 3;
    else
      return false;
    if (n - i <= extra) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (size_t k = 2; k <= extra; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += extra + 1;
  }
  return true;
}

// The encoding named in the declaration, lower-cased; empty when there is none. The
// declaration's white space and quotes may be of any kind. Like any text search here it
// ends at a 0 byte, which is looked for only before the declaration found: the search stops
// there, at the start of almost every document, rather than reading it all.
std::string declaredEncoding(const unsigned char* bytes, size_t n) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  const char* end = text + n;
  const char* decl = nullptr;
  for (const char* p = text; p + 5 <= end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!p || p + 5 > end) break;
    if (p[1] == '?' && strncasecmp(p + 2, "xml", 3) == 0) {
      decl = p;
      break;
    }
  }
  if (!decl || std::memchr(text, 0, static_cast<size_t>(decl - text))) return {};
  const void* gt = std::memchr(decl, '>', static_cast<size_t>(end - decl));
  const char* stop = gt ? static_cast<const char*>(gt) : end;
  if (const void* zero = std::memchr(decl, 0, static_cast<size_t>(stop - decl)))
    stop = static_cast<const char*>(zero);
  std::string squeezed;
  for (const char* p = decl; p < stop; ++p)
    if (!isXmlSpace(static_cast<unsigned char>(*p)))
      squeezed += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  const size_t at = squeezed.find("encoding=");
  if (at == std::string::npos) return {};
  const size_t open = at + 9;
  if (open >= squeezed.size() || (squeezed[open] != '"' && squeezed[open] != '\'')) return {};
  const size_t close = squeezed.find(squeezed[open], open + 1);
  if (close == std::string::npos) return {};
  return squeezed.substr(open + 1, close - open - 1);
}

// The encoding an EBCDIC document declares. The pages of the family differ in where they put
// the quotes (the Turkish pages) and the small letters (the Japanese ones), so the declaration
// is read through one page of each layout until one of them gives a whole one.
std::string ebcdicDeclaredEncoding(const unsigned char* bytes, size_t n, LogBase* log) {
  const void* gt = std::memchr(bytes, 0x6E, std::min<size_t>(n, 4096)); // ">"
  if (!gt) return {};
  const auto length = static_cast<uint32_t>(static_cast<const unsigned char*>(gt) - bytes + 1);
  for (const char* layout : {"ibm037", "ibm1026", "ibm290"}) {
    CharsetConvert convert(log);
    DataBuffer declaration;
    if (!convert.setFromCharset(layout, log) || !convert.setToCharset("utf-8", log) ||
        !convert.convert(bytes, length, declaration, log))
      continue;
    std::string name = declaredEncoding(declaration.data(), declaration.getSize());
    if (!name.empty()) return name;
  }
  return {};
}

// Converts all n bytes from the named charset; bytes the page leaves undefined are blanked
// and the conversion tried once more.
bool convertFrom(const std::string& name, const unsigned char* bytes, uint32_t count,
                 CharsetConvert& convert, DataBuffer& out, LogBase* log) {
  if (convert.convert(bytes, count, out, log)) return true;
  std::string copy(reinterpret_cast<const char*>(bytes), count);
  sanitizeBytesForCodePage(reinterpret_cast<uint8_t*>(copy.data()), count, name.c_str(), ' ');
  out.clear();
  return convert.convert(reinterpret_cast<const uint8_t*>(copy.data()), count, out, log);
}

// Converts n bytes to UTF-8 into out. skip is set to the bytes of a UTF-8 byte-order mark
// to leave out when no conversion was needed (converted is then false).
bool toUtf8(const unsigned char* bytes, size_t n, DataBuffer& out, bool& converted, size_t& skip,
            LogBase* log) {
  converted = false;
  skip = 0;
  if (n == 0) return false;
  if (n > 0xFFFFFFF0u) return false;
  const auto count = static_cast<uint32_t>(n);
  CharsetConvert convert(log);
  const FirstBytes first = recogniseByteForm(bytes, n);
  const unsigned char* text = bytes + first.mark;
  const auto textCount = static_cast<uint32_t>(count - first.mark);
  switch (first.form) {
  case ByteForm::Utf16LE:
    converted = true;
    convert.setToCharset("utf-8", log);
    return convert.fromUnicode(text, textCount, out, log);
  case ByteForm::Utf16BE:
    converted = true;
    convert.setFromCharset("unicodefffe", log);
    convert.setToCharset("utf-8", log);
    return convert.convert(text, textCount, out, log);
  case ByteForm::Ucs4LE:
  case ByteForm::Ucs4BE:
  case ByteForm::Ucs4Odd2:
  case ByteForm::Ucs4Odd3: {
    converted = true;
    std::string wide;
    if (!ucs4ToUtf16le(text, textCount, first.form, wide)) return false;
    convert.setToCharset("utf-8", log);
    return convert.fromUnicode(reinterpret_cast<const uint8_t*>(wide.data()),
                               static_cast<uint32_t>(wide.size()), out, log);
  }
  case ByteForm::Ebcdic: {
    // Without a name, or with one the converter does not know, the page is the family's
    // common one.
    std::string name = ebcdicDeclaredEncoding(bytes, n, log);
    converted = true;
    convert.setToCharset("utf-8", log);
    if (name.empty() || !convert.setFromCharset(name.c_str(), log)) {
      name = "ibm037";
      convert.setFromCharset(name.c_str(), log);
    }
    return convertFrom(name, bytes, count, convert, out, log);
  }
  case ByteForm::Ascii:
    break;
  }
  if (first.mark > 0) {
    skip = first.mark;
    return true;
  }
  const std::string name = declaredEncoding(bytes, n);
  if (name.empty() || strcasecmp(name.c_str(), "utf-8") == 0) return true;
  convert.setToCharset("utf-8", log);
  // A name the converter does not know: text that is valid UTF-8 is taken as it is.
  if (!convert.setFromCharset(name.c_str(), log) && isValidUtf8(bytes, n)) return true;
  converted = true;
  return convertFrom(name, bytes, count, convert, out, log);
}

bool parseRaw(const void* bytes, size_t count, ProgressMonitor* progress, LogBase* log,
              TreeNode** out) {
  ParseEngine engine(bytes, count);
  return parseXmlText(engine, log, progress, out);
}

// The buffer's bytes from start on, read where they lie: the reader takes the block over.
bool parseTaken(DataBuffer& data, size_t start, ProgressMonitor* progress, LogBase* log,
                TreeNode** out) {
  const size_t size = data.getSize();
  unsigned char* block = data.detachBlock();
  if (!block) return parseRaw(data.data() + start, size - start, progress, log, out);
  ParseEngine engine(TreeRegion::adoptText(block, size), start);
  return parseXmlText(engine, log, progress, out);
}

bool parseConverted(const DataBuffer& data, ProgressMonitor* progress, LogBase* log,
                    TreeNode** out) {
  DataBuffer utf8;
  bool converted;
  size_t skip;
  if (!toUtf8(data.data(), data.getSize(), utf8, converted, skip, log)) return false;
  if (converted) return parseRaw(utf8.data(), utf8.getSize(), progress, log, out);
  return parseRaw(data.data() + skip, data.getSize() - skip, progress, log, out);
}

// The tree now holds UTF-8, whatever the file declared.
void markUtf8(TreeNode* root) {
  if (!root) return;
  StringBuffer encoding;
  bool found = false;
  root->getEncoding(encoding, found);
  if (found && (encoding.equalsNoCase("utf-16") || encoding.equalsNoCase("ucs-2") ||
                encoding.equalsNoCase("unicode")))
    root->setEncoding("utf-8");
}

// A file's bytes, or their UTF-8 form, become the reader's own text without a copy.
bool parseLoadedFile(DataBuffer& data, LogBase* log, ProgressMonitor* progress, TreeNode** out) {
  DataBuffer utf8;
  bool converted;
  size_t skip;
  if (!toUtf8(data.data(), data.getSize(), utf8, converted, skip, log)) return false;
  if (converted) {
    data.clear();
    if (!parseTaken(utf8, 0, progress, log, out)) return false;
  } else if (!parseTaken(data, skip, progress, log, out)) {
    return false;
  }
  markUtf8(*out);
  return true;
}

} // namespace

bool convertToUtf8(DataBuffer& data, LogBase* log) {
  DataBuffer utf8;
  bool converted;
  size_t skip;
  if (!toUtf8(data.data(), data.getSize(), utf8, converted, skip, log)) return false;
  if (converted)
    data.takeFrom(utf8);
  else if (skip)
    data.removeFront(static_cast<uint32_t>(skip));
  return true;
}

bool parseDataBuffer(const DataBuffer& data, ProgressMonitor* progress, LogBase* log,
                     TreeNode** out) {
  if (!out) return false;
  *out = nullptr;
  if (parseConverted(data, progress, log, out)) return true;
  if (log) log->logError("Failed to convert XML data to utf-8 internal representation");
  return false;
}

bool parseUtf8Data(const DataBuffer& data, ProgressMonitor* progress, LogBase* log,
                   TreeNode** out) {
  return parseRaw(data.data(), data.getSize(), progress, log, out);
}

bool parseStringBuffer(const StringBuffer& text, LogBase* log, ProgressMonitor* progress,
                       TreeNode** out) {
  return parseRaw(text.getString(), static_cast<size_t>(text.getSize()), progress, log, out);
}

bool parseBytes(const void* bytes, size_t count, ProgressMonitor* progress, TreeNode** out) {
  return parseRaw(bytes, bytes ? count : 0, progress, nullptr, out);
}

bool parseUtf16leText(const char* units, size_t count, ProgressMonitor* progress, LogBase* log,
                      TreeNode** out) {
  if (!units) count = 0;
  const size_t size = charset::utf8BytesForUtf16le(units, count);
  TreeRegion* region = TreeRegion::createForText(size);
  ParseEngine engine(region, 0);
  charset::utf16leToUtf8(units, count, region->text());
  return parseXmlText(engine, log, progress, out);
}

bool parseXmlFile(const char* fileName, LogBase* log, ProgressMonitor* progress, TreeNode** out) {
  if (!out) return false;
  *out = nullptr;
  DataBuffer data;
  if (!data.loadFile(fileName, log)) return false;
  return parseLoadedFile(data, log, progress, out);
}

bool parseXmlFileWide(const char16_t* fileName, LogBase* log, ProgressMonitor* progress,
                      TreeNode** out) {
  if (!out) return false;
  *out = nullptr;
  DataBuffer data;
  if (!data.loadFile(fileName, nullptr)) {
    const StringBuffer ansi(fileName);
    if (!data.loadFile(ansi.getString(), log)) return false;
  }
  return parseLoadedFile(data, log, progress, out);
}

} // namespace tessaryxml
