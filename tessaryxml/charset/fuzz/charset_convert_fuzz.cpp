// Conversions between charsets of bytes from anywhere: the first two bytes choose the source
// and target charsets, the rest is the text. Nothing may crash or read out of bounds, and
// valid UTF-8 must survive the trip through UTF-16 unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/charset/charset_help.h"
#include "tessaryxml/charset/charset_utf8_cache.h"

using namespace tessaryxml;

namespace {

// The last row: pages served by ICU, by tables generated from Perl's Encode, or by byte maps.
const char* const kCharsets[] = {
    "utf-8",          "utf-16",       "utf-16be",     "windows-1252",   "windows-1250",
    "iso-8859-5",     "iso-8859-8",   "koi8-r",       "shift_jis",      "euc-jp",
    "iso-2022-jp",    "big5",         "gb2312",       "gb18030",        "ks_c_5601-1987",
    "x-mac-cyrillic", "utf-7",        "us-ascii",     "windows-1258",   "x-mac-arabic",
    "iso-8859-6",     "windows-1255", "windows-1256", "iso-8859-7",     "ibm037",
    "hz-gb-2312",     "x-iscii-de",   "johab",        "x-mac-japanese", "x-chinese-eten",
};
constexpr size_t kCount = sizeof kCharsets / sizeof kCharsets[0];

bool isValidUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    size_t extra;
    uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07;
    } else {
      return false;
    }
    if (extra >= n - i) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char* from = kCharsets[data[0] % kCount];
  const char* to = kCharsets[data[1] % kCount];
  const uint8_t* text = data + 2;
  const auto count = static_cast<uint32_t>(size - 2);

  CharsetConvert convert;
  if (convert.setFromCharset(from, nullptr) && convert.setToCharset(to, nullptr)) {
    DataBuffer out;
    convert.convert(text, count, out, nullptr);
    DataBuffer units;
    convert.toUnicode(text, count, units, nullptr);
    DataBuffer encoded;
    convert.fromUnicode(units.data(), units.getSize(), encoded, nullptr);
    DataBuffer direct;
    convert.convertDirect(text, count, direct, nullptr);
    // The Big5 rewrite and the sanitizer take any bytes.
    convert.big5FullWidth(direct);
    DataBuffer blanked;
    blanked.append(text, count);
    sanitizeForCodePage(blanked, to);
    if (blanked.getSize() != count) std::abort();
  }

  // Valid UTF-8 goes to UTF-16 and back unchanged.
  if (isValidUtf8(text, count)) {
    CharsetConvert there;
    DataBuffer utf16;
    there.utf8ToUtf16(text, count, utf16);
    CharsetConvert back;
    DataBuffer utf8;
    if (back.setFromCharset("utf-16", nullptr) && back.setToCharset("utf-8", nullptr) &&
        back.convert(utf16.data(), utf16.getSize(), utf8, nullptr)) {
      if (utf8.getSize() != count || (count && std::memcmp(utf8.data(), text, count) != 0))
        std::abort();
    }
  }

  // UTF-8 (valid or not) to the target with each substitute mode.
  CharsetConvert sub;
  if (sub.setToCharset(to, nullptr)) {
    DataBuffer source;
    source.append(text, count);
    Utf8Cache cache;
    for (int mode = 0; mode < 3; ++mode) {
      DataBuffer out;
      sub.convertWithSubstitutes(source, out, mode, '?', cache);
    }
  }
  return 0;
}
