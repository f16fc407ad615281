#pragma once
// The system converter's own UTF-8 and UTF-16 codec. UTF-16 travels as little-endian byte
// pairs (the component keeps it in byte buffers at any alignment). Both directions are
// lenient: an ill-formed UTF-8 sequence (a maximal subpart of one, as Unicode recommends) and
// an unpaired surrogate each become U+FFFD, so neither direction ever fails.

#include <cstddef>
#include <cstdint>
#include <string>

namespace charset {

namespace detail {

inline bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Second-byte ranges that keep a sequence shortest-form, below U+110000 and off the
// surrogates; every later byte is a plain continuation.
inline bool secondByteFits(unsigned char lead, unsigned char b) {
  switch (lead) {
  case 0xE0:
    return b >= 0xA0 && b <= 0xBF;
  case 0xED:
    return b >= 0x80 && b <= 0x9F;
  case 0xF0:
    return b >= 0x90 && b <= 0xBF;
  case 0xF4:
    return b >= 0x80 && b <= 0x8F;
  default:
    return isContinuation(b);
  }
}

} // namespace detail

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes the sequence that starts at p, below end, with a byte from 0x80 up: the scalar value,
// or U+FFFD for a maximal ill-formed subpart (a stray byte, or a sequence cut short, whose
// breaking byte then starts afresh). Returns the bytes taken, at least one.
inline size_t decodeUtf8Sequence(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
  const unsigned char lead = *p;
  size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    cp = kReplacementCharacter; // stray continuation, C0/C1 or F5..FF
    return 1;
  }
  size_t taken = 1;
  while (taken < length && p + taken < end &&
         (taken == 1 ? detail::secondByteFits(lead, p[1]) : detail::isContinuation(p[taken]))) {
    cp = (cp << 6) | (p[taken] & 0x3F);
    ++taken;
  }
  if (taken < length) cp = kReplacementCharacter;
  return taken;
}

// Room the outputs need at most: one UTF-16 unit (two bytes) per UTF-8 byte, three UTF-8
// bytes per UTF-16 unit.
constexpr size_t maxUtf16BytesForUtf8(size_t utf8Bytes) {
  return utf8Bytes * 2;
}
constexpr size_t maxUtf8BytesForUtf16(size_t utf16Bytes) {
  return utf16Bytes / 2 * 3;
}

// Writes the UTF-16LE form of n bytes of UTF-8 at out, which has room for
// maxUtf16BytesForUtf8(n) bytes (or exactly utf16BytesForUtf8(in, n)); returns the bytes
// written.
size_t utf8ToUtf16le(const char* in, size_t n, char* out);

// Writes the UTF-8 form of n bytes of UTF-16LE (an odd last byte is ignored) at out, which has
// room for maxUtf8BytesForUtf16(n) bytes (or exactly utf8BytesForUtf16le(in, n)); returns the
// bytes written.
size_t utf16leToUtf8(const char* in, size_t n, char* out);

// The exact sizes those two write, for an output made to measure.
size_t utf16BytesForUtf8(const char* in, size_t n);
size_t utf8BytesForUtf16le(const char* in, size_t n);

// The same, appending to a string.
void appendUtf8AsUtf16le(const char* in, size_t n, std::string& out);
void appendUtf16leAsUtf8(const char* in, size_t n, std::string& out);

} // namespace charset
