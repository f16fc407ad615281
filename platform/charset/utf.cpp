#include "platform/charset/utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little,
              "the UTF-16 fast paths write little-endian units");

// Text is mostly ASCII (markup, names, numbers), so each direction first takes runs of ASCII
// sixteen bytes or units at a time, with SSE2 where the processor has it (every x86-64 one),
// and falls back to one character at a time at the first that is not ASCII. The counting
// functions walk the input exactly as the converters do, so that an output made to their
// measure is filled to the byte, ill-formed input and all.

namespace charset {
namespace {

inline void putUnit(char*& out, uint32_t unit) {
  out[0] = static_cast<char>(unit & 0xFF);
  out[1] = static_cast<char>(unit >> 8);
  out += 2;
}

inline uint32_t unitAt(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// Bytes of ASCII at the start of [p, end), in steps of sixteen (a multiple of 16, or all).
inline size_t asciiBytes(const unsigned char* p, const unsigned char* end) {
  const unsigned char* const start = p;
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(v) != 0) break;
  }
#else
  for (; end - p >= 16; p += 16) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    if ((a | b) & 0x8080808080808080ull) break;
  }
#endif
  return static_cast<size_t>(p - start);
}

// Units of ASCII (below 0x80) at the start of the units, in steps of sixteen.
inline size_t asciiUnits(const unsigned char* p, size_t units) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; units - i >= 16; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i + 16));
    const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
  }
#else
  for (; units - i >= 16; i += 16) {
    uint64_t w[4];
    std::memcpy(w, p + 2 * i, 32);
    if ((w[0] | w[1] | w[2] | w[3]) & 0xFF80FF80FF80FF80ull) break;
  }
#endif
  return i;
}

// Of the next sixteen bytes (there are at least sixteen), how many lead in ASCII (16: all).
inline size_t asciiPrefix16(const unsigned char* p) {
#if defined(__SSE2__)
  const unsigned mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  return mask ? static_cast<size_t>(__builtin_ctz(mask)) : 16;
#else
  size_t n = 0;
  while (n < 16 && p[n] < 0x80)
    ++n;
  return n;
#endif
}

// Of the next sixteen units (there are at least sixteen), how many lead below 0x80.
inline size_t asciiUnitPrefix16(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  // One byte of the pack per unit: 0xFF where the unit is ASCII.
  const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                        _mm_cmpeq_epi16(_mm_and_si128(b, high), zero));
  const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFF;
  return other ? static_cast<size_t>(__builtin_ctz(other)) : 16;
#else
  size_t n = 0;
  while (n < 16 && unitAt(p + 2 * n) < 0x80)
    ++n;
  return n;
#endif
}

// Widens n ASCII bytes (a multiple of 16) to units.
inline void widenAscii(const unsigned char* p, size_t n, char* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, zero));
  }
#else
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = static_cast<char>(p[i]);
    out[2 * i + 1] = 0;
  }
#endif
}

// Narrows n ASCII units (a multiple of 16) to bytes.
inline void narrowAscii(const unsigned char* p, size_t n, char* out) {
#if defined(__SSE2__)
  for (size_t i = 0; i < n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#else
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>(p[2 * i]);
#endif
}

// The character of UTF-16 unit u at index i of units: its UTF-8 length, and in cp its value
// (U+FFFD for an unpaired surrogate); pair is set when it took the next unit too.
inline size_t utf8LengthOfUnit(const unsigned char* p, size_t i, size_t units, uint32_t u,
                               uint32_t& cp, bool& pair) {
  pair = false;
  cp = u;
  if (u < 0x80) return 1;
  if (u < 0x800) return 2;
  if (u >= 0xD800 && u <= 0xDFFF) {
    if (u <= 0xDBFF && i + 1 < units) {
      const uint32_t low = unitAt(p + 2 * i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        pair = true;
        return 4;
      }
    }
    cp = kReplacementCharacter;
  }
  return 3;
}

} // namespace

size_t utf8ToUtf16le(const char* in, size_t n, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* const end = p + n;
  char* const start = out;
  while (p < end) {
    const size_t ascii = asciiBytes(p, end);
    widenAscii(p, ascii, out);
    p += ascii;
    out += 2 * ascii;
    if (p == end) break;
    // The ASCII before the next other character: widened sixteen at a time into a block on
    // the stack, of which only those bytes' units are written (the output may end there).
    if (end - p >= 16) {
      const size_t prefix = asciiPrefix16(p);
      char units[32];
      widenAscii(p, 16, units);
      std::memcpy(out, units, 2 * prefix);
      p += prefix;
      out += 2 * prefix;
    } else {
      while (p < end && *p < 0x80)
        putUnit(out, *p++);
    }
    // Then the characters that are not ASCII, one by one.
    while (p < end && *p >= 0x80) {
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
  }
  return static_cast<size_t>(out - start);
}

size_t utf16BytesForUtf8(const char* in, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* const end = p + n;
  size_t bytes = 0;
  while (p < end) {
    const size_t ascii = asciiBytes(p, end);
    p += ascii;
    bytes += 2 * ascii;
    if (p == end) break;
    if (end - p >= 16) {
      const size_t prefix = asciiPrefix16(p);
      p += prefix;
      bytes += 2 * prefix;
    } else {
      for (; p < end && *p < 0x80; ++p)
        bytes += 2;
    }
    while (p < end && *p >= 0x80) {
      uint32_t cp;
      p += decodeUtf8Sequence(p, end, cp);
      bytes += cp >= 0x10000 ? 4 : 2;
    }
  }
  return bytes;
}

size_t utf16leToUtf8(const char* in, size_t n, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const size_t units = n / 2;
  char* const start = out;
  size_t i = 0;
  while (i < units) {
    const size_t ascii = asciiUnits(p + 2 * i, units - i);
    narrowAscii(p + 2 * i, ascii, out);
    i += ascii;
    out += ascii;
    if (i == units) break;
    // The ASCII before the next other unit: narrowed sixteen at a time into a block on the
    // stack, of which only those units' bytes are written (the output may end there).
    if (units - i >= 16) {
      const size_t prefix = asciiUnitPrefix16(p + 2 * i);
      char bytes[16];
      narrowAscii(p + 2 * i, 16, bytes);
      std::memcpy(out, bytes, prefix);
      i += prefix;
      out += prefix;
    } else {
      for (; i < units && unitAt(p + 2 * i) < 0x80; ++i)
        *out++ = static_cast<char>(p[2 * i]);
    }
    // Then the units that are not ASCII, one character at a time.
    while (i < units && unitAt(p + 2 * i) >= 0x80) {
      uint32_t cp;
      bool pair;
      switch (utf8LengthOfUnit(p, i, units, unitAt(p + 2 * i), cp, pair)) {
      case 2:
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        break;
      case 3:
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        break;
      default:
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        break;
      }
      i += pair ? 2 : 1;
    }
  }
  return static_cast<size_t>(out - start);
}

size_t utf8BytesForUtf16le(const char* in, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const size_t units = n / 2;
  size_t bytes = 0;
  size_t i = 0;
  while (i < units) {
    // Eight units at a time while none is a surrogate: each is one, two or three bytes.
#if defined(__SSE2__)
    // Each unit is three bytes, less one below 0x800 and one more below 0x80: the units below
    // each bound are counted in the lanes of a vector, summed before a lane could overflow.
    const __m128i below80 = _mm_set1_epi16(0x7F), below800 = _mm_set1_epi16(0x7FF);
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i zero = _mm_setzero_si128();
    __m128i below = zero;
    size_t counted = 0;
    const auto flush = [&] {
      const __m128i sums = _mm_madd_epi16(below, _mm_set1_epi16(1));
      alignas(16) int32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
      bytes += 3 * counted - static_cast<size_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
      below = zero;
      counted = 0;
    };
    for (; units - i >= 8; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate))) break;
      below = _mm_sub_epi16(below, _mm_cmpeq_epi16(_mm_subs_epu16(v, below80), zero));
      below = _mm_sub_epi16(below, _mm_cmpeq_epi16(_mm_subs_epu16(v, below800), zero));
      counted += 8;
      if (counted == 8 * 16384) flush(); // at most 2 a lane each time: below 32768
    }
    flush();
#else
    for (; units - i >= 8; i += 8) {
      uint64_t a, b;
      std::memcpy(&a, p + 2 * i, 8);
      std::memcpy(&b, p + 2 * i + 8, 8);
      size_t block = 8;
      bool surrogate = false;
      for (const uint64_t w : {a, b})
        for (int s = 0; s < 64; s += 16) {
          const uint32_t u = static_cast<uint32_t>(w >> s) & 0xFFFF;
          block += (u >= 0x80) + (u >= 0x800);
          surrogate |= (u & 0xF800) == 0xD800;
        }
      if (surrogate) break;
      bytes += block;
    }
#endif
    for (int k = 0; k < 8 && i < units; ++k, ++i) {
      uint32_t cp;
      bool pair;
      bytes += utf8LengthOfUnit(p, i, units, unitAt(p + 2 * i), cp, pair);
      if (pair) ++i;
    }
  }
  return bytes;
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
