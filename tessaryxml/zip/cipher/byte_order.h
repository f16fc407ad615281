#pragma once

// Word loads and stores in a fixed byte order, whatever the host's: one move, and a byte
// swap where the host's order differs. Byte by byte, the compiler does not always see the
// word in a cipher's unrolled rounds, and assembles it a byte at a time.

#include <bit>
#include <cstdint>
#include <cstring>

namespace tessaryxml::crypt {

inline uint32_t fromLittle(uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
  return v;
}

inline uint32_t fromBig(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(v);
  return v;
}

inline uint32_t loadLittle32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return fromLittle(v);
}

inline void storeLittle32(unsigned char* p, uint32_t v) {
  v = fromLittle(v);
  std::memcpy(p, &v, 4);
}

inline uint32_t loadBig32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return fromBig(v);
}

inline void storeBig32(unsigned char* p, uint32_t v) {
  v = fromBig(v);
  std::memcpy(p, &v, 4);
}

constexpr uint32_t rotl32(uint32_t x, int n) {
  return n == 0 ? x : (x << n) | (x >> (32 - n));
}

constexpr uint32_t rotr32(uint32_t x, int n) {
  return n == 0 ? x : (x >> n) | (x << (32 - n));
}

} // namespace tessaryxml::crypt
