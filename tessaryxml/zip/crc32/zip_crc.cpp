#include "tessaryxml/zip/crc32/zip_crc.h"

#include <cstring>

namespace tessaryxml {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

uint32_t reverseBits(uint32_t v, int width) {
  uint32_t r = 0;
  for (int i = 0; i < width; ++i) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

// Table 0 is the classic byte table; table k gives the effect of a byte followed by k zero
// bytes, so eight bytes are folded into the register with eight independent lookups.
struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = reverseBits(i, 8) << 24;
      for (int round = 0; round < 8; ++round)
        v = (v & 0x80000000u) ? (v << 1) ^ kPolynomial : (v << 1);
      t[0][i] = reverseBits(v, 32);
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const CrcTables& tables() {
  static const CrcTables built;
  return built;
}

} // namespace

ZipCRC::ZipCRC() { (void)tables(); }

const uint32_t* ZipCRC::table() { return tables().t[0]; }

uint32_t ZipCRC::step(uint32_t reg, unsigned char byte) {
  return (reg >> 8) ^ tables().t[0][(reg ^ byte) & 0xFF];
}

void ZipCRC::update(const void* bytes, size_t n) {
  if (!bytes) return;
  const auto& t = tables().t;
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint32_t reg = reg_;
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= reg; // the register meets the first four bytes (little-endian load)
    reg = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  while (n--) reg = (reg >> 8) ^ t[0][(reg ^ *p++) & 0xFF];
  reg_ = reg;
}

} // namespace tessaryxml
