// Twofish as its authors define it. The fixed permutations q0 and q1 are built from their
// 4-bit tables, and the MDS and RS products from the two field polynomials, all at compile
// time. Key set-up expands the key-dependent S-boxes through the whole q chain and the MDS
// matrix into four tables of 256 words, so each round's g function is four lookups.
// Rounds are unrolled in pairs, so the two halves never swap.

#include "tessaryxml/zip/twofish/twofish_core.h"

#include <array>

#include "tessaryxml/zip/cipher/block_modes.h"

namespace tessaryxml::twofish {
namespace {

using crypt::loadLittle32;
using crypt::rotl32;
using crypt::rotr32;

using Nibbles = std::array<uint8_t, 16>;

// The 4-bit tables t0..t3 of q0 and of q1.
constexpr Nibbles kQ0t[4] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
constexpr Nibbles kQ1t[4] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

constexpr uint8_t ror4(uint8_t x) {
  return static_cast<uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

constexpr std::array<uint8_t, 256> makeQ(const Nibbles (&t)[4]) {
  std::array<uint8_t, 256> q{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t a0 = static_cast<uint8_t>(x >> 4), b0 = static_cast<uint8_t>(x & 0xF);
    const uint8_t a1 = a0 ^ b0;
    const uint8_t b1 = static_cast<uint8_t>(a0 ^ ror4(b0) ^ ((8 * a0) & 0xF));
    const uint8_t a2 = t[0][a1], b2 = t[1][b1];
    const uint8_t a3 = a2 ^ b2;
    const uint8_t b3 = static_cast<uint8_t>(a2 ^ ror4(b2) ^ ((8 * a2) & 0xF));
    q[x] = static_cast<uint8_t>(t[3][b3] << 4 | t[2][a3]);
  }
  return q;
}

constexpr std::array<uint8_t, 256> q0 = makeQ(kQ0t);
constexpr std::array<uint8_t, 256> q1 = makeQ(kQ1t);

// Multiplication in GF(2^8) modulo the given polynomial (its x^8 bit included).
constexpr uint8_t gfMul(uint8_t a, uint8_t b, unsigned poly) {
  unsigned r = 0, x = a;
  while (b) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
    b >>= 1;
  }
  return static_cast<uint8_t>(r);
}

constexpr unsigned kMdsPoly = 0x169;
constexpr unsigned kRsPoly = 0x14D;

constexpr uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                {0x5B, 0xEF, 0xEF, 0x01},
                                {0xEF, 0x5B, 0x01, 0xEF},
                                {0xEF, 0x01, 0xEF, 0x5B}};
constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column j of the MDS matrix times each byte value, as a little-endian word.
constexpr std::array<std::array<uint32_t, 256>, 4> makeMdsColumns() {
  std::array<std::array<uint32_t, 256>, 4> m{};
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x)
      for (int i = 0; i < 4; ++i)
        m[j][x] |= uint32_t(gfMul(kMds[i][j], static_cast<uint8_t>(x), kMdsPoly)) << (8 * i);
  return m;
}

constexpr auto kMdsColumns = makeMdsColumns();

inline uint8_t byteOf(uint32_t w, int i) {
  return static_cast<uint8_t>(w >> (8 * i));
}

// The q chain of h for byte position j of the input, over the key words l[0..k-1].
inline uint8_t chain(int j, uint8_t y, const uint32_t* l, int k) {
  switch (j) {
  case 0:
    if (k == 4) y = q1[y] ^ byteOf(l[3], 0);
    if (k >= 3) y = q1[y] ^ byteOf(l[2], 0);
    return q1[q0[q0[y] ^ byteOf(l[1], 0)] ^ byteOf(l[0], 0)];
  case 1:
    if (k == 4) y = q0[y] ^ byteOf(l[3], 1);
    if (k >= 3) y = q1[y] ^ byteOf(l[2], 1);
    return q0[q0[q1[y] ^ byteOf(l[1], 1)] ^ byteOf(l[0], 1)];
  case 2:
    if (k == 4) y = q0[y] ^ byteOf(l[3], 2);
    if (k >= 3) y = q0[y] ^ byteOf(l[2], 2);
    return q1[q1[q0[y] ^ byteOf(l[1], 2)] ^ byteOf(l[0], 2)];
  default:
    if (k == 4) y = q1[y] ^ byteOf(l[3], 3);
    if (k >= 3) y = q0[y] ^ byteOf(l[2], 3);
    return q0[q1[q1[y] ^ byteOf(l[1], 3)] ^ byteOf(l[0], 3)];
  }
}

uint32_t h(uint32_t x, const uint32_t* l, int k) {
  uint32_t z = 0;
  for (int j = 0; j < 4; ++j)
    z ^= kMdsColumns[j][chain(j, byteOf(x, j), l, k)];
  return z;
}

// The RS matrix times eight key bytes: one word of the S-box key.
uint32_t rsWord(const unsigned char* m) {
  uint32_t s = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t acc = 0;
    for (int c = 0; c < 8; ++c)
      acc ^= gfMul(kRs[i][c], m[c], kRsPoly);
    s |= uint32_t(acc) << (8 * i);
  }
  return s;
}

// The four lookups are combined as two pairs, so that the result waits on two exclusive ors
// after the last lookup rather than three. An empty asm statement marks each pair as made,
// or the compiler would chain the four into one line again; it keeps the order of a
// round's sums the same way.
inline uint32_t pairDone(uint32_t v) {
#if defined(__GNUC__)
  asm("" : "+r"(v));
#endif
  return v;
}

inline uint32_t g0(const KeySchedule& ks, uint32_t x) {
  const uint32_t a = pairDone(ks.sbox[0][x & 0xff] ^ ks.sbox[1][(x >> 8) & 0xff]);
  const uint32_t b = pairDone(ks.sbox[2][(x >> 16) & 0xff] ^ ks.sbox[3][x >> 24]);
  return a ^ b;
}

// g of the word rotated left by 8, without the rotation.
inline uint32_t g1(const KeySchedule& ks, uint32_t x) {
  const uint32_t a = pairDone(ks.sbox[0][x >> 24] ^ ks.sbox[1][x & 0xff]);
  const uint32_t b = pairDone(ks.sbox[2][(x >> 8) & 0xff] ^ ks.sbox[3][(x >> 16) & 0xff]);
  return a ^ b;
}

// N blocks at once, each round issued for every block before the next: the rounds of one
// block wait on their table lookups, those of different blocks do not wait on each other.
// The loops are unrolled, so that the blocks' words stay in registers.
// Encrypting, t1 comes first: a round's eight loads are more than the processor starts in
// one cycle, so those issued first come back first. t1 is made ready before t0 that way
// (its input word also skipped the rotation that t0's took), both its sums with the round
// keys are taken while t0's loads are still out, and t0 then needs one addition each.
// Decrypting runs several blocks at once, where the order gains nothing.
template <size_t N>
inline __attribute__((always_inline)) void encryptLanes(const KeySchedule& ks,
                                                        crypt::Words16 (&b)[N]) {
  const uint32_t* k = ks.subkeys;
  uint32_t x0[N], x1[N], x2[N], x3[N];
#pragma GCC unroll 8
  for (size_t l = 0; l < N; ++l) {
    x0[l] = b[l].w[0] ^ k[0];
    x1[l] = b[l].w[1] ^ k[1];
    x2[l] = b[l].w[2] ^ k[2];
    x3[l] = b[l].w[3] ^ k[3];
  }
#pragma GCC unroll 8
  for (int r = 0; r < 16; r += 2) {
#pragma GCC unroll 8
    for (size_t l = 0; l < N; ++l) {
      const uint32_t t1 = pairDone(g1(ks, x1[l])), t0 = g0(ks, x0[l]);
      const uint32_t u = pairDone(t1 + k[8 + 2 * r]), v = pairDone(2 * t1 + k[9 + 2 * r]);
      x2[l] = rotr32(x2[l] ^ (t0 + u), 1);
      x3[l] = rotl32(x3[l], 1) ^ (t0 + v);
    }
#pragma GCC unroll 8
    for (size_t l = 0; l < N; ++l) {
      const uint32_t t1 = pairDone(g1(ks, x3[l])), t0 = g0(ks, x2[l]);
      const uint32_t u = pairDone(t1 + k[10 + 2 * r]), v = pairDone(2 * t1 + k[11 + 2 * r]);
      x0[l] = rotr32(x0[l] ^ (t0 + u), 1);
      x1[l] = rotl32(x1[l], 1) ^ (t0 + v);
    }
  }
#pragma GCC unroll 8
  for (size_t l = 0; l < N; ++l) {
    b[l].w[0] = x2[l] ^ k[4];
    b[l].w[1] = x3[l] ^ k[5];
    b[l].w[2] = x0[l] ^ k[6];
    b[l].w[3] = x1[l] ^ k[7];
  }
}

template <size_t N>
inline __attribute__((always_inline)) void decryptLanes(const KeySchedule& ks,
                                                        crypt::Words16 (&b)[N]) {
  const uint32_t* k = ks.subkeys;
  uint32_t x0[N], x1[N], x2[N], x3[N];
#pragma GCC unroll 8
  for (size_t l = 0; l < N; ++l) {
    x2[l] = b[l].w[0] ^ k[4];
    x3[l] = b[l].w[1] ^ k[5];
    x0[l] = b[l].w[2] ^ k[6];
    x1[l] = b[l].w[3] ^ k[7];
  }
#pragma GCC unroll 8
  for (int r = 14; r >= 0; r -= 2) {
#pragma GCC unroll 8
    for (size_t l = 0; l < N; ++l) {
      const uint32_t t0 = g0(ks, x2[l]), t1 = g1(ks, x3[l]);
      x0[l] = rotl32(x0[l], 1) ^ (t0 + t1 + k[10 + 2 * r]);
      x1[l] = rotr32(x1[l] ^ (t0 + 2 * t1 + k[11 + 2 * r]), 1);
    }
#pragma GCC unroll 8
    for (size_t l = 0; l < N; ++l) {
      const uint32_t t0 = g0(ks, x0[l]), t1 = g1(ks, x1[l]);
      x2[l] = rotl32(x2[l], 1) ^ (t0 + t1 + k[8 + 2 * r]);
      x3[l] = rotr32(x3[l] ^ (t0 + 2 * t1 + k[9 + 2 * r]), 1);
    }
  }
#pragma GCC unroll 8
  for (size_t l = 0; l < N; ++l) {
    b[l].w[0] = x0[l] ^ k[0];
    b[l].w[1] = x1[l] ^ k[1];
    b[l].w[2] = x2[l] ^ k[2];
    b[l].w[3] = x3[l] ^ k[3];
  }
}

} // namespace

bool expandKey(const unsigned char* key, int keyBytes, KeySchedule& out) {
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) return false;
  const int k = keyBytes / 8;
  uint32_t even[4], odd[4], sboxKey[4];
  for (int i = 0; i < k; ++i) {
    even[i] = loadLittle32(key + 8 * i);
    odd[i] = loadLittle32(key + 8 * i + 4);
    // The S-box key words run backwards: the last one is used first.
    sboxKey[k - 1 - i] = rsWord(key + 8 * i);
  }
  constexpr uint32_t rho = 0x01010101;
  for (int i = 0; i < 20; ++i) {
    const uint32_t a = h(2 * i * rho, even, k);
    const uint32_t b = rotl32(h((2 * i + 1) * rho, odd, k), 8);
    out.subkeys[2 * i] = a + b;
    out.subkeys[2 * i + 1] = rotl32(a + 2 * b, 9);
  }
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x)
      out.sbox[j][x] = kMdsColumns[j][chain(j, static_cast<uint8_t>(x), sboxKey, k)];
  return true;
}

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks) {
  crypt::runEcb([&ks](auto& lanes) { encryptLanes(ks, lanes); }, in, out, blocks);
}

void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks) {
  crypt::runEcb([&ks](auto& lanes) { decryptLanes(ks, lanes); }, in, out, blocks);
}

void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks) {
  crypt::runCbcEncrypt([&ks](auto& lanes) { encryptLanes(ks, lanes); }, iv, in, out, blocks);
}

void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks) {
  crypt::runCbcDecrypt([&ks](auto& lanes) { decryptLanes(ks, lanes); }, iv, in, out, blocks);
}

} // namespace tessaryxml::twofish
