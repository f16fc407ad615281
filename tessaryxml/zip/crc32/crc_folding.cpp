// The folding paths of ZipCRC. The CRC of a message is its polynomial times x^32 modulo the
// generator, so a 128-bit block of the message may be replaced by its product with
// x^D mod P, added into the block D bits further on, without changing the CRC. Four blocks
// are carried side by side, each folded 512 bits forward over the next 64 bytes with
// carry-less multiplication; at the end they are folded into one block, whose CRC from an
// empty register Barrett's reduction finds, the byte tables going on over the bytes left.
// Runs of 16 to 63 bytes fold one block into the next. Bits are reflected throughout, as the
// zip CRC takes them, which is why each constant is the remainder's bits reversed and
// shifted left by one.
//
// The wide path does the same with 256-bit vectors, two blocks to a vector: four vectors
// side by side, folded 1024 bits forward over each 128 bytes, then into one vector and its
// two halves into one block, which the 128-bit path takes from there; runs of 64 to 127
// bytes fold their first vector onto their second. Each path is compiled for its
// instructions alone (a target attribute per function) and runs only where the processor has
// them.
#include "tessaryxml/zip/crc32/crc_tables.h"
#include "tessaryxml/zip/crc32/zip_crc.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "tessaryxml/zip/cpu_features.h"
#define HW_CRC_FOLDING 1
#endif

namespace tessaryxml {
namespace {

#ifdef HW_CRC_FOLDING

// x^k modulo the generator x^32 + 0x04C11DB7, reflected and shifted as a fold constant.
constexpr uint64_t foldConstant(int k) {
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
struct FoldPair {
  long long early, late;
  constexpr explicit FoldPair(int d)
      : early(static_cast<long long>(foldConstant(d + 32))),
        late(static_cast<long long>(foldConstant(d - 32))) {}
};

// The quotient x^64 / P, for Barrett's reduction, reflected over its 33 bits as the fold
// constants are.
constexpr uint64_t barrettQuotient() {
  unsigned __int128 rest = static_cast<unsigned __int128>(1) << 64;
  uint64_t q = 0;
  for (int d = 64; d >= 32; --d)
    if ((rest >> d) & 1) {
      rest ^= static_cast<unsigned __int128>(0x104C11DB7ull) << (d - 32);
      q |= uint64_t{1} << (d - 32);
    }
  uint64_t reflected = 0;
  for (int i = 0; i <= 32; ++i)
    reflected |= ((q >> i) & 1) << (32 - i);
  return reflected;
}

struct FoldConstants {
  FoldPair by1024{1024}, by512{512}, by384{384}, by256{256}, by128{128};
  long long by64 = static_cast<long long>(foldConstant(64));
  // The generator reflected over its 33 bits, and the quotient.
  long long generator = 0x1DB710641ll;
  long long quotient = static_cast<long long>(barrettQuotient());
};

constexpr FoldConstants kFoldConstants{};

constexpr const FoldConstants& foldConstants() {
  return kFoldConstants;
}

#define HW_PCLMUL __attribute__((target("pclmul,sse2")))
#define HW_INLINE __attribute__((always_inline))
#define HW_VPCLMUL __attribute__((target("avx2,vpclmulqdq,pclmul")))

HW_PCLMUL HW_INLINE inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

HW_PCLMUL HW_INLINE inline __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

HW_PCLMUL HW_INLINE inline __m128i constants128(const FoldPair& k) {
  return _mm_set_epi64x(k.late, k.early);
}

// One block x standing for everything before p: the 16-byte blocks left are folded in, and
// the block's CRC from an empty register, run on over the last bytes, is the register.
HW_PCLMUL HW_INLINE inline uint32_t finish(__m128i x, const unsigned char* p, size_t n) {
  const __m128i k128 = constants128(foldConstants().by128);
  for (; n >= 16; p += 16, n -= 16)
    x = _mm_xor_si128(fold(x, k128), load(p));
  // The block's CRC from an empty register: its first half folded into its second (128 to 96
  // bits), the first 32 bits of that into the rest (to 64), and Barrett's reduction to 32.
  const FoldConstants& c = foldConstants();
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, k128, 0x10), _mm_srli_si128(x, 8));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_cvtsi64_si128(c.by64), 0x00),
                    _mm_srli_si128(x, 4));
  const __m128i barrett = _mm_set_epi64x(c.quotient, c.generator);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  uint32_t reg = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x, q), 4)));
  while (n--)
    reg = crc_detail::byteStep(reg, *p++);
  return reg;
}

// n is at least 64.
HW_PCLMUL HW_INLINE inline uint32_t foldBlocks(uint32_t reg, const unsigned char* p, size_t n) {
  const FoldConstants& c = foldConstants();
  const __m128i k512 = constants128(c.by512);
  const __m128i k128 = constants128(c.by128);
  // The register meets the first four bytes.
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load(p));
    x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
  }
  // The four blocks folded onto the last at once, each by its own distance.
  const __m128i x =
      _mm_xor_si128(_mm_xor_si128(fold(x0, constants128(c.by384)), fold(x1, constants128(c.by256))),
                    _mm_xor_si128(fold(x2, k128), x3));
  return finish(x, p, n);
}

// n is at least 16: a short run, block after block.
HW_PCLMUL HW_INLINE inline uint32_t foldShort(uint32_t reg, const unsigned char* p, size_t n) {
  const __m128i x = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  return finish(x, p + 16, n - 16);
}

HW_VPCLMUL HW_INLINE inline __m256i fold(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                          _mm256_clmulepi64_epi128(x, k, 0x11));
}

HW_VPCLMUL HW_INLINE inline __m256i load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

HW_VPCLMUL HW_INLINE inline __m256i constants256(const FoldPair& k) {
  return _mm256_set_epi64x(k.late, k.early, k.late, k.early);
}

// n is at least 128.
HW_VPCLMUL uint32_t foldWide(uint32_t reg, const unsigned char* p, size_t n) {
  const FoldConstants& c = foldConstants();
  const __m256i k1024 = constants256(c.by1024);
  const __m256i k256 = constants256(c.by256);
  __m256i x0 = _mm256_xor_si256(load256(p), _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, int(reg)));
  __m256i x1 = load256(p + 32), x2 = load256(p + 64), x3 = load256(p + 96);
  for (p += 128, n -= 128; n >= 128; p += 128, n -= 128) {
    x0 = _mm256_xor_si256(fold(x0, k1024), load256(p));
    x1 = _mm256_xor_si256(fold(x1, k1024), load256(p + 32));
    x2 = _mm256_xor_si256(fold(x2, k1024), load256(p + 64));
    x3 = _mm256_xor_si256(fold(x3, k1024), load256(p + 96));
  }
  __m256i x = _mm256_xor_si256(fold(x0, k256), x1);
  x = _mm256_xor_si256(fold(x, k256), x2);
  x = _mm256_xor_si256(fold(x, k256), x3);
  // The vector's first block folded into its second.
  const __m128i k128 = _mm_set_epi64x(c.by128.late, c.by128.early);
  const __m128i first = _mm256_castsi256_si128(x), second = _mm256_extracti128_si256(x, 1);
  const __m128i one = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(first, k128, 0x00),
                                                  _mm_clmulepi64_si128(first, k128, 0x11)),
                                    second);
  return finish(one, p, n);
}

// n is at least 64: the first two blocks folded onto the next two in one vector, then the
// first of those onto the second.
HW_VPCLMUL HW_INLINE inline uint32_t foldTwoVectors(uint32_t reg, const unsigned char* p,
                                                    size_t n) {
  const FoldConstants& c = foldConstants();
  const __m256i x = _mm256_xor_si256(
      load256(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
  const __m256i y = _mm256_xor_si256(fold(x, constants256(c.by256)), load256(p + 32));
  const __m128i one = _mm_xor_si128(fold(_mm256_castsi256_si128(y), constants128(c.by128)),
                                    _mm256_extracti128_si256(y, 1));
  return finish(one, p + 64, n - 64);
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

bool ZipCRC::wideFoldingAvailable() {
#ifdef HW_CRC_FOLDING
  __builtin_cpu_init();
  return foldingAvailable() && __builtin_cpu_supports("avx2") &&
         cpu::has(cpu::Leaf7Ecx::VectorCarrylessMultiply);
#else
  return false;
#endif
}

#ifdef HW_CRC_FOLDING
// Compiled for the instructions it uses, so that the whole path is one call.
HW_PCLMUL
#endif
uint32_t ZipCRC::updateByFolding(uint32_t reg, const unsigned char* p, size_t n) {
#ifdef HW_CRC_FOLDING
  if (n >= 64) return foldBlocks(reg, p, n);
  if (n >= 16) return foldShort(reg, p, n);
#endif
  return updateByTables(reg, p, n);
}

#ifdef HW_CRC_FOLDING
// Compiled for the wide instructions, so that the shorter runs' folding is inlined here too.
HW_VPCLMUL
#endif
uint32_t ZipCRC::updateByWideFolding(uint32_t reg, const unsigned char* p, size_t n) {
#ifdef HW_CRC_FOLDING
  if (n >= 128) return foldWide(reg, p, n);
  if (n >= 64) return foldTwoVectors(reg, p, n);
  if (n >= 16) return foldShort(reg, p, n);
#endif
  return updateByTables(reg, p, n);
}

} // namespace tessaryxml
