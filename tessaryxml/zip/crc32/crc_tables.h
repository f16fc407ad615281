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

// Sixteen bytes into the register. Only the first four meet the register, so only they are
// taken apart in registers; the other twelve index their tables straight from memory, which
// costs one load each instead of a shift and a widening.
inline uint32_t sixteenBytes(uint32_t reg, const unsigned char* p) {
  const auto& t = kTables.t;
  const uint32_t a = load32(p) ^ reg;
  return (t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF]) ^ (t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]) ^
         (t[11][p[4]] ^ t[10][p[5]]) ^ (t[9][p[6]] ^ t[8][p[7]]) ^ (t[7][p[8]] ^ t[6][p[9]]) ^
         (t[5][p[10]] ^ t[4][p[11]]) ^ (t[3][p[12]] ^ t[2][p[13]]) ^ (t[1][p[14]] ^ t[0][p[15]]);
}

} // namespace tessaryxml::crc_detail
