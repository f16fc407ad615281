#include "tessaryxml/zip/crc32/zip_crc.h"

#include <atomic>

#include "tessaryxml/zip/crc32/crc_tables.h"

namespace tessaryxml {
namespace {

using crc_detail::kTables;

// The table path's long runs: four streams of kStream bytes side by side, whose registers
// are joined at the end of each run of 4 * kStream.
constexpr size_t kStream = 256;

// The register moved over kStream zero bytes, by its four bytes: the move is linear, so it is
// the sum of what each byte of the register becomes, built from the moves of single bits.
struct StreamShift {
  uint32_t byByte[4][256] = {};
  constexpr StreamShift() {
    uint32_t ofBit[32] = {};
    for (int bit = 0; bit < 32; ++bit) {
      uint32_t reg = uint32_t{1} << bit;
      for (size_t i = 0; i < kStream; ++i)
        reg = (reg >> 8) ^ kTables.t[0][reg & 0xFF];
      ofBit[bit] = reg;
    }
    for (int k = 0; k < 4; ++k)
      for (uint32_t v = 0; v < 256; ++v) {
        uint32_t moved = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (v >> bit & 1) moved ^= ofBit[8 * k + bit];
        byByte[k][v] = moved;
      }
  }
  uint32_t operator()(uint32_t reg) const {
    return byByte[0][reg & 0xFF] ^ byByte[1][(reg >> 8) & 0xFF] ^ byByte[2][(reg >> 16) & 0xFF] ^
           byByte[3][reg >> 24];
  }
};

constexpr StreamShift kStreamShift{};

// Eight bytes into a register, by the tables of a byte followed by 7..0 zero bytes. As in
// sixteenBytes, the four the register does not reach index their tables from memory.
inline uint32_t eightBytes(uint32_t reg, const unsigned char* p) {
  const auto& t = kTables.t;
  const uint32_t a = crc_detail::load32(p) ^ reg;
  return (t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF]) ^ (t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24]) ^
         (t[3][p[4]] ^ t[2][p[5]]) ^ (t[1][p[6]] ^ t[0][p[7]]);
}

} // namespace

const uint32_t* ZipCRC::table() {
  return kTables.t[0];
}

uint32_t ZipCRC::step(uint32_t reg, unsigned char byte) {
  return crc_detail::byteStep(reg, byte);
}

uint32_t ZipCRC::updateByTables(uint32_t reg, const unsigned char* p, size_t n) {
  constexpr size_t kRun = 4 * kStream;
  // Long runs as four streams, each eight bytes at a time: four chains of lookups that do not
  // wait for each other. The first stream goes on from the register, the others from zero;
  // moving each register over the streams after it and adding them joins them.
  for (; n >= kRun; n -= kRun, p += kRun) {
    // On long inputs the processor's own prefetching falls behind four streams at once: ask
    // for the run after next while this one is taken.
    if (n >= 3 * kRun)
      for (size_t at = 0; at < kRun; at += 64)
        __builtin_prefetch(p + 2 * kRun + at);
    uint32_t r0 = reg, r1 = 0, r2 = 0, r3 = 0;
    for (size_t i = 0; i < kStream; i += 8) {
      r0 = eightBytes(r0, p + i);
      r1 = eightBytes(r1, p + kStream + i);
      r2 = eightBytes(r2, p + 2 * kStream + i);
      r3 = eightBytes(r3, p + 3 * kStream + i);
    }
    reg = kStreamShift(kStreamShift(kStreamShift(r0) ^ r1) ^ r2) ^ r3;
  }
  for (; n >= 16; n -= 16, p += 16)
    reg = crc_detail::sixteenBytes(reg, p);
  while (n--)
    reg = crc_detail::byteStep(reg, *p++);
  return reg;
}

namespace {

using UpdatePath = uint32_t (*)(uint32_t, const unsigned char*, size_t);

uint32_t choosePath(uint32_t reg, const unsigned char* p, size_t n);

// The path for this processor: the first update asks the processor and puts its path here.
// Constant-initialised, so that updates made while other statics are built find it too; any
// thread may store, as every one stores the same path.
std::atomic<UpdatePath> chosenPath{&choosePath};

uint32_t choosePath(uint32_t reg, const unsigned char* p, size_t n) {
  const UpdatePath path = ZipCRC::wideFoldingAvailable() ? &ZipCRC::updateByWideFolding
                          : ZipCRC::foldingAvailable()   ? &ZipCRC::updateByFolding
                                                         : &ZipCRC::updateByTables;
  chosenPath.store(path, std::memory_order_relaxed);
  return path(reg, p, n);
}

} // namespace

uint32_t ZipCRC::updateRegister(uint32_t reg, const unsigned char* p, size_t n) {
  return chosenPath.load(std::memory_order_relaxed)(reg, p, n);
}

} // namespace tessaryxml
