#pragma once

// Word loads and stores in a fixed byte order, whatever the host's; compilers turn each into
// one move (and a byte swap where needed).

#include <cstdint>

namespace tessaryxml::crypt {

inline uint32_t loadLittle32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeLittle32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t loadBig32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void storeBig32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

constexpr uint32_t rotl32(uint32_t x, int n) {
  return n == 0 ? x : (x << n) | (x >> (32 - n));
}

constexpr uint32_t rotr32(uint32_t x, int n) {
  return n == 0 ? x : (x >> n) | (x << (32 - n));
}

} // namespace tessaryxml::crypt
