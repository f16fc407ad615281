// AES (FIPS-197) with the classic 32-bit table formulation: each round of the cipher is four
// lookups per column into tables that fold SubBytes, ShiftRows and MixColumns together, and
// decryption runs the equivalent inverse cipher over a schedule passed through InvMixColumns.
//
// State words hold one column each, row 0 in the low byte, so the words load straight from
// the block in little-endian order. The tables are computed at compile time from the field
// arithmetic that defines them (the S-box is the multiplicative inverse followed by the
// affine map), so no table is typed in by hand.

#include "tessaryxml/zip/aes/aes_core.h"

#include <array>
#include <atomic>
#include <cstring>

#include "tessaryxml/zip/aes/aes_instructions.h"
#include "tessaryxml/zip/cipher/block_modes.h"

namespace tessaryxml::aes {
namespace {

using crypt::loadLittle32;
using crypt::rotl32;

constexpr uint8_t xtime(uint8_t x) {
  return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

struct Tables {
  std::array<uint8_t, 256> sbox{};
  std::array<uint8_t, 256> inverseSbox{};
  std::array<std::array<uint32_t, 256>, 4> encrypt{};
  std::array<std::array<uint32_t, 256>, 4> decrypt{};
};

constexpr Tables makeTables() {
  Tables t;
  // Powers of the generator 3 give logarithms, and so inverses, in 255 steps.
  std::array<uint8_t, 256> power{};
  std::array<uint8_t, 256> log{};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = p;
    log[p] = static_cast<uint8_t>(i);
    p = static_cast<uint8_t>(p ^ xtime(p));
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
    uint8_t s = inv;
    for (int i = 1; i <= 4; ++i)
      s ^= static_cast<uint8_t>((inv << i) | (inv >> (8 - i)));
    s ^= 0x63;
    t.sbox[x] = s;
    t.inverseSbox[s] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.sbox[x];
    const uint32_t e =
        uint32_t(mul(s, 2)) | uint32_t(s) << 8 | uint32_t(s) << 16 | uint32_t(mul(s, 3)) << 24;
    const uint8_t v = t.inverseSbox[x];
    const uint32_t d = uint32_t(mul(v, 14)) | uint32_t(mul(v, 9)) << 8 |
                       uint32_t(mul(v, 13)) << 16 | uint32_t(mul(v, 11)) << 24;
    for (int k = 0; k < 4; ++k) {
      t.encrypt[k][x] = rotl32(e, 8 * k);
      t.decrypt[k][x] = rotl32(d, 8 * k);
    }
  }
  return t;
}

constexpr Tables kTables = makeTables();
constexpr auto& kSbox = kTables.sbox;
constexpr auto& kInverseSbox = kTables.inverseSbox;
constexpr auto& Te0 = kTables.encrypt[0];
constexpr auto& Te1 = kTables.encrypt[1];
constexpr auto& Te2 = kTables.encrypt[2];
constexpr auto& Te3 = kTables.encrypt[3];
constexpr auto& Td0 = kTables.decrypt[0];
constexpr auto& Td1 = kTables.decrypt[1];
constexpr auto& Td2 = kTables.decrypt[2];
constexpr auto& Td3 = kTables.decrypt[3];

inline uint32_t b0(uint32_t w) {
  return w & 0xff;
}
inline uint32_t b1(uint32_t w) {
  return (w >> 8) & 0xff;
}
inline uint32_t b2(uint32_t w) {
  return (w >> 16) & 0xff;
}
inline uint32_t b3(uint32_t w) {
  return w >> 24;
}

inline uint32_t subWord(uint32_t w) {
  return uint32_t(kSbox[b0(w)]) | uint32_t(kSbox[b1(w)]) << 8 | uint32_t(kSbox[b2(w)]) << 16 |
         uint32_t(kSbox[b3(w)]) << 24;
}

// N blocks at once: their rounds are independent, so the processor overlaps their lookups.
// The loops over blocks and columns are unrolled, so that the state stays in registers.
// Column j of a round takes row r from column j + r encrypting (ShiftRows) and from j - r
// decrypting (InvShiftRows); the tables hold the rest of the round.
template <bool kDecrypt, size_t N>
inline void cipherWords(const KeySchedule& ks, crypt::Words16 (&blocks)[N]) {
  const auto& T0 = kDecrypt ? Td0 : Te0;
  const auto& T1 = kDecrypt ? Td1 : Te1;
  const auto& T2 = kDecrypt ? Td2 : Te2;
  const auto& T3 = kDecrypt ? Td3 : Te3;
  const auto& S = kDecrypt ? kInverseSbox : kSbox;
  constexpr auto from = [](int column, int row) {
    return (kDecrypt ? column - row : column + row) & 3;
  };

  const uint32_t* rk = ks.words;
  uint32_t s[N][4];
#pragma GCC unroll 8
  for (size_t l = 0; l < N; ++l)
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i)
      s[l][i] = blocks[l].w[i] ^ rk[i];
  for (int r = 1; r < ks.rounds; ++r) {
    rk += 4;
#pragma GCC unroll 8
    for (size_t l = 0; l < N; ++l) {
      uint32_t t[4];
#pragma GCC unroll 8
      for (int j = 0; j < 4; ++j)
        t[j] = T0[b0(s[l][j])] ^ T1[b1(s[l][from(j, 1)])] ^ T2[b2(s[l][from(j, 2)])] ^
               T3[b3(s[l][from(j, 3)])] ^ rk[j];
#pragma GCC unroll 8
      for (int j = 0; j < 4; ++j)
        s[l][j] = t[j];
    }
  }
  rk += 4;
#pragma GCC unroll 8
  for (size_t l = 0; l < N; ++l)
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j)
      blocks[l].w[j] =
          (uint32_t(S[b0(s[l][j])]) | uint32_t(S[b1(s[l][from(j, 1)])]) << 8 |
           uint32_t(S[b2(s[l][from(j, 2)])]) << 16 | uint32_t(S[b3(s[l][from(j, 3)])]) << 24) ^
          rk[j];
}

bool supported(Build b) {
  switch (b) {
  case Build::Tables:
    return true;
  case Build::Instructions:
    return instructions::available();
  case Build::WideInstructions:
    return instructions::wideAvailable();
  }
  return false;
}

// Read by every cipher call, on every thread; a test or benchmark may choose another build.
std::atomic<Build>& chosen() {
  static std::atomic<Build> b{supported(Build::WideInstructions) ? Build::WideInstructions
                              : supported(Build::Instructions)   ? Build::Instructions
                                                                 : Build::Tables};
  return b;
}

bool useInstructions() {
  return chosen().load(std::memory_order_relaxed) != Build::Tables;
}

bool useWide() {
  return chosen().load(std::memory_order_relaxed) == Build::WideInstructions;
}

} // namespace

bool chooseBuild(Build b) {
  if (!supported(b)) return false;
  chosen().store(b, std::memory_order_relaxed);
  return true;
}

Build build() {
  return chosen().load(std::memory_order_relaxed);
}

bool expandEncryptKey(const unsigned char* key, int keyBytes, KeySchedule& out) {
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) return false;
  const int nk = keyBytes / 4;
  const int rounds = nk + 6;
  const int total = 4 * (rounds + 1);
  uint32_t* w = out.words;
  for (int i = 0; i < nk; ++i)
    w[i] = loadLittle32(key + 4 * i);
  uint32_t rcon = 1;
  for (int i = nk; i < total; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      // RotWord moves byte 1 to the front: in a little-endian word that is a right rotation.
      t = subWord(crypt::rotr32(t, 8)) ^ rcon;
      rcon = mul(static_cast<uint8_t>(rcon), 2);
    } else if (nk > 6 && i % nk == 4) {
      t = subWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  out.rounds = rounds;
  return true;
}

bool expandDecryptKey(const unsigned char* key, int keyBytes, KeySchedule& out) {
  KeySchedule enc;
  if (!expandEncryptKey(key, keyBytes, enc)) return false;
  const int rounds = enc.rounds;
  // Round keys in reverse order; the middle ones through InvMixColumns, which the decryption
  // tables give when fed the forward S-box of each byte.
  for (int r = 0; r <= rounds; ++r) {
    for (int c = 0; c < 4; ++c) {
      uint32_t k = enc.words[4 * (rounds - r) + c];
      if (r > 0 && r < rounds)
        k = Td0[kSbox[b0(k)]] ^ Td1[kSbox[b1(k)]] ^ Td2[kSbox[b2(k)]] ^ Td3[kSbox[b3(k)]];
      out.words[4 * r + c] = k;
    }
  }
  out.rounds = rounds;
  return true;
}

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks) {
  if (useWide()) return instructions::encryptEcbWide(ks, in, out, blocks);
  if (useInstructions()) return instructions::encryptEcb(ks, in, out, blocks);
  crypt::runEcb([&ks](auto& lanes) { cipherWords<false>(ks, lanes); }, in, out, blocks);
}

void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks) {
  if (useWide()) return instructions::decryptEcbWide(ks, in, out, blocks);
  if (useInstructions()) return instructions::decryptEcb(ks, in, out, blocks);
  crypt::runEcb([&ks](auto& lanes) { cipherWords<true>(ks, lanes); }, in, out, blocks);
}

void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks) {
  if (useInstructions()) return instructions::encryptCbc(ks, iv, in, out, blocks);
  crypt::runCbcEncrypt([&ks](auto& lanes) { cipherWords<false>(ks, lanes); }, iv, in, out, blocks);
}

void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks) {
  if (useWide()) return instructions::decryptCbcWide(ks, iv, in, out, blocks);
  if (useInstructions()) return instructions::decryptCbc(ks, iv, in, out, blocks);
  crypt::runCbcDecrypt([&ks](auto& lanes) { cipherWords<true>(ks, lanes); }, iv, in, out, blocks);
}

} // namespace tessaryxml::aes
