#pragma once

// The Blowfish block cipher on two 32-bit halves: 16 rounds, a P-array of 18 words and four
// key-dependent S-boxes, all starting from the digits of pi. How a block's bytes become the
// halves is the caller's choice.

#include <cstddef>
#include <cstdint>

namespace tessaryxml::blowfish {

extern const uint32_t kInitialP[18];
extern const uint32_t kInitialS[4][256];

struct KeySchedule {
  uint32_t p[18];
  uint32_t s[4][256];
};

// Any key of 1 byte or more; its bytes are taken cyclically into the P-array, the first byte
// of each four highest. A key of 0 bytes leaves the initial tables.
void expandKey(const unsigned char* key, size_t keyBytes, KeySchedule& out);

void encrypt(const KeySchedule& ks, uint32_t& left, uint32_t& right);
void decrypt(const KeySchedule& ks, uint32_t& left, uint32_t& right);

} // namespace tessaryxml::blowfish
