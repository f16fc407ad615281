#include "platform/charset/utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the UTF-16 fast paths write little-endian units");

namespace charset {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

inline void putUnit(char*& out, uint32_t unit) {
  out[0] = static_cast<char>(unit & 0xFF);
  out[1] = static_cast<char>(unit >> 8);
  out += 2;
}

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
    const unsigned char lead = *p;
    if (lead < 0x80) {
      putUnit(out, lead);
      ++p;
      continue;
    }
    int length;
    uint32_t cp;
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
      putUnit(out, kReplacement); // stray continuation, C0/C1 or F5..FF
      ++p;
      continue;
    }
    // Take continuation bytes while they fit; a sequence cut short is one U+FFFD and the
    // byte that broke it starts afresh.
    int taken = 1;
    while (taken < length && p + taken < end &&
           (taken == 1 ? secondByteFits(lead, p[1]) : isContinuation(p[taken]))) {
      cp = (cp << 6) | (p[taken] & 0x3F);
      ++taken;
    }
    p += taken;
    if (taken < length) {
      putUnit(out, kReplacement);
    } else if (cp >= 0x10000) {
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
      u = kReplacement;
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
