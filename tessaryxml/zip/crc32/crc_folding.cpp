// The folding path of ZipCRC. The CRC of a message is its polynomial times x^32 modulo the
// generator, so a 128-bit block of the message may be replaced by its product with
// x^D mod P, added into the block D bits further on, without changing the CRC. Four blocks
// are carried side by side, each folded 512 bits forward over the next 64 bytes with
// carry-less multiplication; at the end they are folded into one block, whose CRC from an
// empty register the byte tables finish, with the bytes left over after it. Bits are
// reflected throughout, as the zip CRC takes them, which is why each constant is the
// remainder's bits reversed and shifted left by one.
#include "tessaryxml/zip/crc32/zip_crc.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define HW_CRC_FOLDING 1
#endif

namespace tessaryxml {
namespace {

#ifdef HW_CRC_FOLDING

// x^k modulo the generator x^32 + 0x04C11DB7, reflected and shifted as a fold constant.
uint64_t foldConstant(int k) {
  uint64_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  uint32_t reflected = 0;
  for (int i = 0; i < 32; ++i)
    reflected |= static_cast<uint32_t>((r >> i) & 1) << (31 - i);
  return static_cast<uint64_t>(reflected) << 1;
}

// For folding D bits forward: the block's first (earlier) half is multiplied by
// x^(D+32) mod P and its second half by x^(D-32) mod P.
struct FoldConstants {
  long long by512[2] = {static_cast<long long>(foldConstant(512 + 32)),
                        static_cast<long long>(foldConstant(512 - 32))};
  long long by128[2] = {static_cast<long long>(foldConstant(128 + 32)),
                        static_cast<long long>(foldConstant(128 - 32))};
};

const FoldConstants& foldConstants() {
  static const FoldConstants constants;
  return constants;
}

__attribute__((target("pclmul"))) inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul"))) inline __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// n is at least 64.
__attribute__((target("pclmul"))) uint32_t foldBlocks(uint32_t reg, const unsigned char* p,
                                                      size_t n) {
  const FoldConstants& c = foldConstants();
  const __m128i k512 = _mm_set_epi64x(c.by512[1], c.by512[0]);
  const __m128i k128 = _mm_set_epi64x(c.by128[1], c.by128[0]);
  // The register meets the first four bytes.
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load(p));
    x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
  }
  __m128i x = _mm_xor_si128(fold(x0, k128), x1);
  x = _mm_xor_si128(fold(x, k128), x2);
  x = _mm_xor_si128(fold(x, k128), x3);
  for (; n >= 16; p += 16, n -= 16)
    x = _mm_xor_si128(fold(x, k128), load(p));
  unsigned char block[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), x);
  return ZipCRC::updateByTables(ZipCRC::updateByTables(0, block, 16), p, n);
}

#endif

} // namespace

bool ZipCRC::foldingAvailable() {
#ifdef HW_CRC_FOLDING
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") != 0;
#else
  return false;
#endif
}

uint32_t ZipCRC::updateByFolding(uint32_t reg, const unsigned char* p, size_t n) {
#ifdef HW_CRC_FOLDING
  if (n >= 64) return foldBlocks(reg, p, n);
#endif
  return updateByTables(reg, p, n);
}

} // namespace tessaryxml
