#pragma once

// The tables of ZipCRC's table path, built by the compiler, and the steps both paths take
// with them. Table 0 is the classic byte table of the reflected polynomial; table k gives the
// effect of a byte followed by k zero bytes, so that sixteen bytes meet the register through
// sixteen lookups that do not wait for each other.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessaryxml::crc_detail {

struct CrcTables {
  uint32_t t[16][256] = {};
  constexpr CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int round = 0; round < 8; ++round)
        v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : (v >> 1);
      t[0][i] = v;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 16; ++k)
        t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

inline constexpr CrcTables kTables{};

inline uint32_t load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint32_t byteStep(uint32_t reg, unsigned char byte) {
  return (reg >> 8) ^ kTables.t[0][(reg ^ byte) & 0xFF];
}

// Sixteen bytes into the register (little-endian loads: the register meets the first four).
inline uint32_t sixteenBytes(uint32_t reg, const unsigned char* p) {
  const auto& t = kTables.t;
  const uint32_t a = load32(p) ^ reg, b = load32(p + 4), c = load32(p + 8), d = load32(p + 12);
  return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
         t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
         t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
         t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
}

} // namespace tessaryxml::crc_detail
