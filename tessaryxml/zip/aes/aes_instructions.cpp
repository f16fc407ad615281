// The AES instruction path. One instruction does a whole round of one block, but it takes
// several cycles to give its result while a new one can start every cycle or two, so the
// runs that allow it (ECB, CBC decryption) keep eight blocks in flight, each round issued
// for all eight before the next; where the processor has the vector AES instructions, the
// wide build does the same on 256-bit registers of two blocks each, sixteen blocks in
// flight. CBC encryption chains every block to the one before and runs one block at a
// time; the next block's plaintext and first round key go into the last round's key, so the
// chain waits on nothing but the rounds. Every run loads its blocks before it stores any, so
// in == out works, and CBC decryption keeps the ciphertext it still needs in registers.
//
// The project builds for the baseline x86-64, so only these functions are compiled for the
// AES instructions (a target attribute each) and they run only after available() or
// wideAvailable() said yes. Every loop over lanes and rounds is unrolled, so that blocks and
// round keys stay in registers.

#include "tessaryxml/zip/aes/aes_instructions.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include "tessaryxml/zip/cpu_features.h"

#define HW_AES_TARGET __attribute__((target("aes,sse2")))
#define HW_AES_INLINE inline __attribute__((always_inline, target("aes,sse2")))
#define HW_VAES_TARGET __attribute__((target("vaes,avx2,aes")))
#define HW_VAES_INLINE inline __attribute__((always_inline, target("vaes,avx2,aes")))

namespace tessaryxml::aes::instructions {
namespace {

constexpr size_t kInFlight = 8;
constexpr size_t kWideInFlight = 8; // registers of two blocks

HW_AES_INLINE __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

HW_AES_INLINE void store(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The round keys as vectors: the schedule's words are little-endian, as the key bytes are.
template <int kRounds> struct RoundKeys {
  __m128i k[kRounds + 1];
  HW_AES_INLINE explicit RoundKeys(const KeySchedule& ks) {
#pragma GCC unroll 16
    for (int r = 0; r <= kRounds; ++r)
      k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ks.words + 4 * r));
  }
};

template <int kRounds, bool kDecrypt, size_t N>
HW_AES_INLINE void lanes(const RoundKeys<kRounds>& rk, __m128i (&b)[N]) {
#pragma GCC unroll 16
  for (size_t l = 0; l < N; ++l)
    b[l] = _mm_xor_si128(b[l], rk.k[0]);
#pragma GCC unroll 16
  for (int r = 1; r < kRounds; ++r)
#pragma GCC unroll 16
    for (size_t l = 0; l < N; ++l)
      b[l] = kDecrypt ? _mm_aesdec_si128(b[l], rk.k[r]) : _mm_aesenc_si128(b[l], rk.k[r]);
#pragma GCC unroll 16
  for (size_t l = 0; l < N; ++l)
    b[l] = kDecrypt ? _mm_aesdeclast_si128(b[l], rk.k[kRounds])
                    : _mm_aesenclast_si128(b[l], rk.k[kRounds]);
}

template <int kRounds, bool kDecrypt>
HW_AES_TARGET void ecb(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                       size_t blocks) {
  const RoundKeys<kRounds> rk(ks);
  for (; blocks >= kInFlight; blocks -= kInFlight, in += 16 * kInFlight, out += 16 * kInFlight) {
    __m128i b[kInFlight];
#pragma GCC unroll 16
    for (size_t l = 0; l < kInFlight; ++l)
      b[l] = load(in + 16 * l);
    lanes<kRounds, kDecrypt>(rk, b);
#pragma GCC unroll 16
    for (size_t l = 0; l < kInFlight; ++l)
      store(out + 16 * l, b[l]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b[1] = {load(in)};
    lanes<kRounds, kDecrypt>(rk, b);
    store(out, b[0]);
  }
}

template <int kRounds>
HW_AES_TARGET void cbcEncrypt(const KeySchedule& ks, const unsigned char iv[16],
                              const unsigned char* in, unsigned char* out, size_t blocks) {
  if (blocks == 0) return;
  const RoundKeys<kRounds> rk(ks);
  // state: the next block's input to the rounds, plaintext, chain and first key together.
  __m128i state = _mm_xor_si128(_mm_xor_si128(load(iv), load(in)), rk.k[0]);
  for (; blocks > 1; --blocks, in += 16, out += 16) {
#pragma GCC unroll 16
    for (int r = 1; r < kRounds; ++r)
      state = _mm_aesenc_si128(state, rk.k[r]);
    const __m128i next = _mm_xor_si128(load(in + 16), rk.k[0]);
    // The last round with the next plaintext folded into its key: the ciphertext block
    // exclusive-or the next block's plaintext and first key, the next input as it stands.
    state = _mm_aesenclast_si128(state, _mm_xor_si128(rk.k[kRounds], next));
    store(out, _mm_xor_si128(state, next));
  }
#pragma GCC unroll 16
  for (int r = 1; r < kRounds; ++r)
    state = _mm_aesenc_si128(state, rk.k[r]);
  store(out, _mm_aesenclast_si128(state, rk.k[kRounds]));
}

template <int kRounds>
HW_AES_TARGET void cbcDecrypt(const KeySchedule& ks, const unsigned char iv[16],
                              const unsigned char* in, unsigned char* out, size_t blocks) {
  const RoundKeys<kRounds> rk(ks);
  __m128i chain = load(iv);
  for (; blocks >= kInFlight; blocks -= kInFlight, in += 16 * kInFlight, out += 16 * kInFlight) {
    __m128i sealed[kInFlight], b[kInFlight];
#pragma GCC unroll 16
    for (size_t l = 0; l < kInFlight; ++l)
      b[l] = sealed[l] = load(in + 16 * l);
    lanes<kRounds, true>(rk, b);
    store(out, _mm_xor_si128(b[0], chain));
#pragma GCC unroll 16
    for (size_t l = 1; l < kInFlight; ++l)
      store(out + 16 * l, _mm_xor_si128(b[l], sealed[l - 1]));
    chain = sealed[kInFlight - 1];
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i sealed = load(in);
    __m128i b[1] = {sealed};
    lanes<kRounds, true>(rk, b);
    store(out, _mm_xor_si128(b[0], chain));
    chain = sealed;
  }
}

// The wide build: each round key in both halves of a 256-bit register.
template <int kRounds> struct WideRoundKeys {
  __m256i k[kRounds + 1];
  HW_VAES_INLINE explicit WideRoundKeys(const KeySchedule& ks) {
#pragma GCC unroll 16
    for (int r = 0; r <= kRounds; ++r)
      k[r] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(ks.words + 4 * r)));
  }
};

HW_VAES_INLINE __m256i load2(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

HW_VAES_INLINE void store2(unsigned char* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

template <int kRounds, bool kDecrypt>
HW_VAES_INLINE void wideLanes(const WideRoundKeys<kRounds>& rk, __m256i (&b)[kWideInFlight]) {
#pragma GCC unroll 16
  for (size_t l = 0; l < kWideInFlight; ++l)
    b[l] = _mm256_xor_si256(b[l], rk.k[0]);
#pragma GCC unroll 16
  for (int r = 1; r < kRounds; ++r)
#pragma GCC unroll 16
    for (size_t l = 0; l < kWideInFlight; ++l)
      b[l] = kDecrypt ? _mm256_aesdec_epi128(b[l], rk.k[r]) : _mm256_aesenc_epi128(b[l], rk.k[r]);
#pragma GCC unroll 16
  for (size_t l = 0; l < kWideInFlight; ++l)
    b[l] = kDecrypt ? _mm256_aesdeclast_epi128(b[l], rk.k[kRounds])
                    : _mm256_aesenclast_epi128(b[l], rk.k[kRounds]);
}

constexpr size_t kWideBlocks = 2 * kWideInFlight;

// Whole groups of sixteen blocks; the caller's 128-bit build takes what is left.
template <int kRounds, bool kDecrypt>
HW_VAES_TARGET void ecbWide(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                            size_t groups) {
  const WideRoundKeys<kRounds> rk(ks);
  for (; groups > 0; --groups, in += 16 * kWideBlocks, out += 16 * kWideBlocks) {
    __m256i b[kWideInFlight];
#pragma GCC unroll 16
    for (size_t l = 0; l < kWideInFlight; ++l)
      b[l] = load2(in + 32 * l);
    wideLanes<kRounds, kDecrypt>(rk, b);
#pragma GCC unroll 16
    for (size_t l = 0; l < kWideInFlight; ++l)
      store2(out + 32 * l, b[l]);
  }
}

// Whole groups of sixteen blocks from the chain block before them, which becomes the last
// ciphertext block, the chain for what follows.
template <int kRounds>
HW_VAES_TARGET void cbcDecryptWide(const KeySchedule& ks, unsigned char* chainBytes,
                                   const unsigned char* in, unsigned char* out, size_t groups) {
  const WideRoundKeys<kRounds> rk(ks);
  __m128i chain = load(chainBytes);
  for (; groups > 0; --groups, in += 16 * kWideBlocks, out += 16 * kWideBlocks) {
    // Each register's two blocks are chained to the two ciphertext blocks before them: one
    // load sixteen bytes earlier, but for the first pair, whose earlier block is the chain.
    __m256i b[kWideInFlight], before[kWideInFlight];
    before[0] = _mm256_inserti128_si256(_mm256_castsi128_si256(chain), load(in), 1);
#pragma GCC unroll 16
    for (size_t l = 1; l < kWideInFlight; ++l)
      before[l] = load2(in + 32 * l - 16);
#pragma GCC unroll 16
    for (size_t l = 0; l < kWideInFlight; ++l)
      b[l] = load2(in + 32 * l);
    chain = load(in + 16 * (kWideBlocks - 1));
    wideLanes<kRounds, true>(rk, b);
#pragma GCC unroll 16
    for (size_t l = 0; l < kWideInFlight; ++l)
      store2(out + 32 * l, _mm256_xor_si256(b[l], before[l]));
  }
  store(chainBytes, chain);
}

template <int R> struct EcbEncrypt {
  static void run(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t n) {
    ecb<R, false>(ks, in, out, n);
  }
};
template <int R> struct EcbDecrypt {
  static void run(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t n) {
    ecb<R, true>(ks, in, out, n);
  }
};
template <int R> struct CbcEncrypt {
  static void run(const KeySchedule& ks, const unsigned char* iv, const unsigned char* in,
                  unsigned char* out, size_t n) {
    cbcEncrypt<R>(ks, iv, in, out, n);
  }
};
template <int R> struct CbcDecrypt {
  static void run(const KeySchedule& ks, const unsigned char* iv, const unsigned char* in,
                  unsigned char* out, size_t n) {
    cbcDecrypt<R>(ks, iv, in, out, n);
  }
};
template <int R> struct EcbWide {
  static void run(const KeySchedule& ks, bool decrypt, const unsigned char* in, unsigned char* out,
                  size_t groups) {
    decrypt ? ecbWide<R, true>(ks, in, out, groups) : ecbWide<R, false>(ks, in, out, groups);
  }
};
template <int R> struct CbcDecryptWide {
  static void run(const KeySchedule& ks, unsigned char* chain, const unsigned char* in,
                  unsigned char* out, size_t groups) {
    cbcDecryptWide<R>(ks, chain, in, out, groups);
  }
};

// Calls the build of fn for the schedule's round count (10, 12 or 14), fully unrolled each.
template <template <int> class Fn, class... Args>
void byRounds(const KeySchedule& ks, Args... args) {
  if (ks.rounds == 10)
    Fn<10>::run(ks, args...);
  else if (ks.rounds == 12)
    Fn<12>::run(ks, args...);
  else
    Fn<14>::run(ks, args...);
}

} // namespace

bool available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes") != 0;
}

bool wideAvailable() {
  __builtin_cpu_init();
  return available() && __builtin_cpu_supports("avx2") && cpu::has(cpu::Leaf7Ecx::VectorAes);
}

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks) {
  byRounds<EcbEncrypt>(ks, in, out, blocks);
}

void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks) {
  byRounds<EcbDecrypt>(ks, in, out, blocks);
}

void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks) {
  byRounds<CbcEncrypt>(ks, iv, in, out, blocks);
}

void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks) {
  byRounds<CbcDecrypt>(ks, iv, in, out, blocks);
}

void encryptEcbWide(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                    size_t blocks) {
  const size_t groups = blocks / kWideBlocks, done = 16 * kWideBlocks * groups;
  byRounds<EcbWide>(ks, false, in, out, groups);
  instructions::encryptEcb(ks, in + done, out + done, blocks % kWideBlocks);
}

void decryptEcbWide(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                    size_t blocks) {
  const size_t groups = blocks / kWideBlocks, done = 16 * kWideBlocks * groups;
  byRounds<EcbWide>(ks, true, in, out, groups);
  instructions::decryptEcb(ks, in + done, out + done, blocks % kWideBlocks);
}

void decryptCbcWide(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                    unsigned char* out, size_t blocks) {
  const size_t groups = blocks / kWideBlocks, done = 16 * kWideBlocks * groups;
  unsigned char chain[16];
  for (int i = 0; i < 16; ++i)
    chain[i] = iv[i];
  byRounds<CbcDecryptWide>(ks, chain, in, out, groups);
  instructions::decryptCbc(ks, chain, in + done, out + done, blocks % kWideBlocks);
}

} // namespace tessaryxml::aes::instructions

#else

namespace tessaryxml::aes::instructions {

bool available() {
  return false;
}

bool wideAvailable() {
  return false;
}

// Never called: available() and wideAvailable() say no.
void encryptEcb(const KeySchedule&, const unsigned char*, unsigned char*, size_t) {
  __builtin_trap();
}
void decryptEcb(const KeySchedule&, const unsigned char*, unsigned char*, size_t) {
  __builtin_trap();
}
void encryptCbc(const KeySchedule&, const unsigned char*, const unsigned char*, unsigned char*,
                size_t) {
  __builtin_trap();
}
void decryptCbc(const KeySchedule&, const unsigned char*, const unsigned char*, unsigned char*,
                size_t) {
  __builtin_trap();
}
void encryptEcbWide(const KeySchedule&, const unsigned char*, unsigned char*, size_t) {
  __builtin_trap();
}
void decryptEcbWide(const KeySchedule&, const unsigned char*, unsigned char*, size_t) {
  __builtin_trap();
}
void decryptCbcWide(const KeySchedule&, const unsigned char*, const unsigned char*, unsigned char*,
                    size_t) {
  __builtin_trap();
}

} // namespace tessaryxml::aes::instructions

#endif
