#pragma once
// The system converter's own UTF-8 and UTF-16 codec. UTF-16 travels as little-endian byte
// pairs (the component keeps it in byte buffers at any alignment). Both directions are
// lenient: an ill-formed UTF-8 sequence (a maximal subpart of one, as Unicode recommends) and
// an unpaired surrogate each become U+FFFD, so neither direction ever fails.

#include <cstddef>
#include <string>

namespace charset {

// Room the outputs need at most: one UTF-16 unit (two bytes) per UTF-8 byte, three UTF-8
// bytes per UTF-16 unit.
constexpr size_t maxUtf16BytesForUtf8(size_t utf8Bytes) {
  return utf8Bytes * 2;
}
constexpr size_t maxUtf8BytesForUtf16(size_t utf16Bytes) {
  return utf16Bytes / 2 * 3;
}

// Writes the UTF-16LE form of n bytes of UTF-8 at out, which has room for
// maxUtf16BytesForUtf8(n) bytes; returns the bytes written.
size_t utf8ToUtf16le(const char* in, size_t n, char* out);

// Writes the UTF-8 form of n bytes of UTF-16LE (an odd last byte is ignored) at out, which has
// room for maxUtf8BytesForUtf16(n) bytes; returns the bytes written.
size_t utf16leToUtf8(const char* in, size_t n, char* out);

// The same, appending to a string.
void appendUtf8AsUtf16le(const char* in, size_t n, std::string& out);
void appendUtf16leAsUtf8(const char* in, size_t n, std::string& out);

} // namespace charset
