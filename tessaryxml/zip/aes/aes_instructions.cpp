// The AES instruction path. One instruction does a whole round of one block, but it takes
// several cycles to give its result while a new one can start every cycle or two, so the
// runs that allow it (ECB, CBC decryption) keep eight blocks in flight, each round issued
// for all eight before the next. CBC encryption chains every block to the one before and
// runs one block at a time. Every run loads its blocks before it stores any, so in == out
// works, and CBC decryption keeps the ciphertext it still needs for chaining in registers.
//
// The project builds for the baseline x86-64, so only these functions are compiled for the
// AES instructions (a target attribute each) and they run only after available() said yes.

#include "tessaryxml/zip/aes/aes_instructions.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#define HW_AES_TARGET __attribute__((target("aes,sse2")))
#define HW_AES_INLINE inline __attribute__((always_inline, target("aes,sse2")))

namespace tessaryxml::aes::instructions {
namespace {

constexpr size_t kInFlight = 8;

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
    for (int r = 0; r <= kRounds; ++r)
      k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ks.words + 4 * r));
  }
};

template <int kRounds, size_t N>
HW_AES_INLINE void encryptLanes(const RoundKeys<kRounds>& rk, __m128i (&b)[N]) {
  for (size_t l = 0; l < N; ++l)
    b[l] = _mm_xor_si128(b[l], rk.k[0]);
  for (int r = 1; r < kRounds; ++r)
    for (size_t l = 0; l < N; ++l)
      b[l] = _mm_aesenc_si128(b[l], rk.k[r]);
  for (size_t l = 0; l < N; ++l)
    b[l] = _mm_aesenclast_si128(b[l], rk.k[kRounds]);
}

template <int kRounds, size_t N>
HW_AES_INLINE void decryptLanes(const RoundKeys<kRounds>& rk, __m128i (&b)[N]) {
  for (size_t l = 0; l < N; ++l)
    b[l] = _mm_xor_si128(b[l], rk.k[0]);
  for (int r = 1; r < kRounds; ++r)
    for (size_t l = 0; l < N; ++l)
      b[l] = _mm_aesdec_si128(b[l], rk.k[r]);
  for (size_t l = 0; l < N; ++l)
    b[l] = _mm_aesdeclast_si128(b[l], rk.k[kRounds]);
}

template <int kRounds, bool kDecrypt>
HW_AES_TARGET void ecb(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                       size_t blocks) {
  const RoundKeys<kRounds> rk(ks);
  for (; blocks >= kInFlight; blocks -= kInFlight, in += 16 * kInFlight, out += 16 * kInFlight) {
    __m128i b[kInFlight];
    for (size_t l = 0; l < kInFlight; ++l)
      b[l] = load(in + 16 * l);
    kDecrypt ? decryptLanes(rk, b) : encryptLanes(rk, b);
    for (size_t l = 0; l < kInFlight; ++l)
      store(out + 16 * l, b[l]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b[1] = {load(in)};
    kDecrypt ? decryptLanes(rk, b) : encryptLanes(rk, b);
    store(out, b[0]);
  }
}

template <int kRounds>
HW_AES_TARGET void cbcEncrypt(const KeySchedule& ks, const unsigned char iv[16],
                              const unsigned char* in, unsigned char* out, size_t blocks) {
  const RoundKeys<kRounds> rk(ks);
  __m128i chain[1] = {load(iv)};
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    chain[0] = _mm_xor_si128(chain[0], load(in));
    encryptLanes(rk, chain);
    store(out, chain[0]);
  }
}

template <int kRounds>
HW_AES_TARGET void cbcDecrypt(const KeySchedule& ks, const unsigned char iv[16],
                              const unsigned char* in, unsigned char* out, size_t blocks) {
  const RoundKeys<kRounds> rk(ks);
  __m128i chain = load(iv);
  for (; blocks >= kInFlight; blocks -= kInFlight, in += 16 * kInFlight, out += 16 * kInFlight) {
    __m128i sealed[kInFlight], b[kInFlight];
    for (size_t l = 0; l < kInFlight; ++l)
      b[l] = sealed[l] = load(in + 16 * l);
    decryptLanes(rk, b);
    store(out, _mm_xor_si128(b[0], chain));
    for (size_t l = 1; l < kInFlight; ++l)
      store(out + 16 * l, _mm_xor_si128(b[l], sealed[l - 1]));
    chain = sealed[kInFlight - 1];
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i sealed = load(in);
    __m128i b[1] = {sealed};
    decryptLanes(rk, b);
    store(out, _mm_xor_si128(b[0], chain));
    chain = sealed;
  }
}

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

} // namespace

bool available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes") != 0;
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

} // namespace tessaryxml::aes::instructions

#else

namespace tessaryxml::aes::instructions {

bool available() {
  return false;
}

// Never called: available() says no.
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

} // namespace tessaryxml::aes::instructions

#endif
