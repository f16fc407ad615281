#pragma once

// The Twofish block cipher on 16-byte blocks with 128-, 192- and 256-bit keys: 16 rounds,
// key-dependent S-boxes expanded in full at key set-up, ECB and CBC over runs of whole
// blocks. Every run may work in place (in == out).

#include <cstddef>
#include <cstdint>

namespace tessaryxml::twofish {

struct KeySchedule {
  uint32_t subkeys[40];
  // The g function's four lookups, the MDS matrix folded in.
  uint32_t sbox[4][256];
};

// 16, 24 or 32 key bytes, read as Twofish's little-endian words; false for other counts.
bool expandKey(const unsigned char* key, int keyBytes, KeySchedule& out);

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);
void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);

} // namespace tessaryxml::twofish
