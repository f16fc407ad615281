#include "tessaryxml/zip/crc32/zip_crc.h"

#include <cstring>

namespace tessaryxml {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;
// Below this many bytes the folding path's set-up costs more than it saves.
constexpr size_t kFoldingMinimum = 256;

uint32_t reverseBits(uint32_t v, int width) {
  uint32_t r = 0;
  for (int i = 0; i < width; ++i) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

// Table 0 is the classic byte table; table k gives the effect of a byte followed by k zero
// bytes, so sixteen bytes are folded into the register with sixteen independent lookups.
struct CrcTables {
  uint32_t t[16][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = reverseBits(i, 8) << 24;
      for (int round = 0; round < 8; ++round)
        v = (v & 0x80000000u) ? (v << 1) ^ kPolynomial : (v << 1);
      t[0][i] = reverseBits(v, 32);
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 16; ++k)
        t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const CrcTables& tables() {
  static const CrcTables built;
  return built;
}

inline uint32_t load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

} // namespace

ZipCRC::ZipCRC() {
  (void)tables();
  (void)foldingAvailable();
  (void)wideFoldingAvailable();
}

const uint32_t* ZipCRC::table() {
  return tables().t[0];
}

uint32_t ZipCRC::step(uint32_t reg, unsigned char byte) {
  return (reg >> 8) ^ tables().t[0][(reg ^ byte) & 0xFF];
}

uint32_t ZipCRC::updateByTables(uint32_t reg, const unsigned char* p, size_t n) {
  const auto& t = tables().t;
  for (; n >= 16; n -= 16, p += 16) {
    // The register meets the first four bytes (little-endian loads).
    const uint32_t a = load32(p) ^ reg, b = load32(p + 4), c = load32(p + 8), d = load32(p + 12);
    reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
  }
  while (n--)
    reg = (reg >> 8) ^ t[0][(reg ^ *p++) & 0xFF];
  return reg;
}

void ZipCRC::update(const void* bytes, size_t n) {
  if (!bytes) return;
  const auto* p = static_cast<const unsigned char*>(bytes);
  static const bool folding = foldingAvailable();
  static const bool wide = wideFoldingAvailable();
  if (n < kFoldingMinimum || !folding)
    reg_ = updateByTables(reg_, p, n);
  else
    reg_ = wide ? updateByWideFolding(reg_, p, n) : updateByFolding(reg_, p, n);
}

} // namespace tessaryxml
