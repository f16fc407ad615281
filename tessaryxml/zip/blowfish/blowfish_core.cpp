// Blowfish as its author defines it. The round function adds and XORs four S-box lookups;
// rounds are unrolled in pairs so the halves never swap. The key schedule encrypts a zero
// block 521 times, replacing P-array and then S-box words with the running result.

#include "tessaryxml/zip/blowfish/blowfish_core.h"

#include <cstring>

namespace tessaryxml::blowfish {
namespace {

inline uint32_t f(const KeySchedule& ks, uint32_t x) {
  return ((ks.s[0][x >> 24] + ks.s[1][(x >> 16) & 0xff]) ^ ks.s[2][(x >> 8) & 0xff]) +
         ks.s[3][x & 0xff];
}

} // namespace

void encrypt(const KeySchedule& ks, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; i += 2) {
    l ^= ks.p[i];
    r ^= f(ks, l);
    r ^= ks.p[i + 1];
    l ^= f(ks, r);
  }
  l ^= ks.p[16];
  r ^= ks.p[17];
  left = r;
  right = l;
}

void decrypt(const KeySchedule& ks, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 17; i > 1; i -= 2) {
    l ^= ks.p[i];
    r ^= f(ks, l);
    r ^= ks.p[i - 1];
    l ^= f(ks, r);
  }
  l ^= ks.p[1];
  r ^= ks.p[0];
  left = r;
  right = l;
}

void expandKey(const unsigned char* key, size_t keyBytes, KeySchedule& out) {
  std::memcpy(out.p, kInitialP, sizeof out.p);
  std::memcpy(out.s, kInitialS, sizeof out.s);
  if (keyBytes == 0) return;
  size_t k = 0;
  for (uint32_t& word : out.p) {
    uint32_t data = 0;
    for (int i = 0; i < 4; ++i) {
      data = (data << 8) | key[k];
      k = (k + 1) % keyBytes;
    }
    word ^= data;
  }
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    encrypt(out, l, r);
    out.p[i] = l;
    out.p[i + 1] = r;
  }
  for (auto& box : out.s) {
    for (int i = 0; i < 256; i += 2) {
      encrypt(out, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

} // namespace tessaryxml::blowfish
