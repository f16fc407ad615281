/*
 * Converts between UTF-16 and UTF-8 in a single forward pass, replacing malformed input with
 * U+FFFD and carrying on. Both directions go through a full code point, so surrogate pairs and
 * four-byte sequences map onto each other. Lengths are explicit, and utf16Length() supplies one
 * for NUL-terminated text, giving 0 for null.
 */
#include "tessaryxml/xml/ansi_text.h"

namespace tessaryxml {

void appendUtf8FromUtf16(std::string& out, const char16_t* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    // The bound is tested before the next unit is read. The pair D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600, written below as F0 9F 98 80.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

std::u16string utf16FromUtf8(const char* text, size_t n) {
  std::u16string out;
  // One unit per byte is the most the loop can produce, as even a four-byte sequence gives only
  // two units.
  out.reserve(n);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    size_t extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    // C0 and C1 are left out because they could only start overlong forms, and nothing above F4
    // can stay within U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= extra && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
      c = (c << 6) | (s[i + k] & 0x3F);
    // k stays at or below extra when the text ends or a continuation byte is missing. The value
    // tests reject overlong forms (E0 80 80 gives 0, below 0x800), encoded surrogates and values
    // past U+10FFFF. Only one byte is skipped, so ED A0 80 becomes three U+FFFD.
    if (k <= extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return out;
}

size_t utf16Length(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n])
      ++n;
  return n;
}

} // namespace tessaryxml
