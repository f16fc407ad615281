#include "platform/charset/utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the UTF-16 fast paths write little-endian units");

namespace charset {
namespace {

inline void putUnit(char*& out, uint32_t unit) {
  out[0] = static_cast<char>(unit & 0xFF);
  out[1] = static_cast<char>(unit >> 8);
  out += 2;
}

} // namespace

size_t utf8ToUtf16le(const char* in, size_t n, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* const end = p + n;
  char* const start = out;
  while (p < end) {
    // Runs of ASCII go eight bytes at a time.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<char>(p[i]);
        out[2 * i + 1] = 0;
      }
      p += 8;
      out += 16;
    }
    if (p == end) break;
    if (*p < 0x80) {
      putUnit(out, *p++);
      continue;
    }
    uint32_t cp;
    p += decodeUtf8Sequence(p, end, cp);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      putUnit(out, 0xD800 + (cp >> 10));
      putUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      putUnit(out, cp);
    }
  }
  return static_cast<size_t>(out - start);
}

size_t utf16leToUtf8(const char* in, size_t n, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const size_t units = n / 2;
  char* const start = out;
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
    if (u < 0x80) {
      *out++ = static_cast<char>(u);
      continue;
    }
    if (u < 0x800) {
      *out++ = static_cast<char>(0xC0 | (u >> 6));
      *out++ = static_cast<char>(0x80 | (u & 0x3F));
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      const bool paired = u <= 0xDBFF && i + 1 < units;
      const uint32_t low = paired ? (p[2 * i + 2] | (p[2 * i + 3] << 8)) : 0;
      if (paired && low >= 0xDC00 && low <= 0xDFFF) {
        const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        ++i;
        continue;
      }
      u = kReplacementCharacter;
    }
    *out++ = static_cast<char>(0xE0 | (u >> 12));
    *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  }
  return static_cast<size_t>(out - start);
}

void appendUtf8AsUtf16le(const char* in, size_t n, std::string& out) {
  const size_t old = out.size();
  out.resize(old + maxUtf16BytesForUtf8(n));
  out.resize(old + utf8ToUtf16le(in, n, out.data() + old));
}

void appendUtf16leAsUtf8(const char* in, size_t n, std::string& out) {
  const size_t old = out.size();
  out.resize(old + maxUtf8BytesForUtf16(n));
  out.resize(old + utf16leToUtf8(in, n, out.data() + old));
}

} // namespace charset
