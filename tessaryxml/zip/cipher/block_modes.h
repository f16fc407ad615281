#pragma once

// ECB and CBC over runs of whole 16-byte blocks, for the ciphers whose block is four
// little-endian words (AES, Twofish). The cipher is a callable on the four words, inlined.
// Every run may work in place (in == out): CBC decryption reads a ciphertext block before
// it writes the plaintext over it.

#include <cstddef>
#include <cstdint>

#include "tessaryxml/zip/cipher/byte_order.h"

namespace tessaryxml::crypt {

struct Words16 {
  uint32_t w[4];

  void load(const unsigned char* p) {
    for (int i = 0; i < 4; ++i)
      w[i] = loadLittle32(p + 4 * i);
  }
  void store(unsigned char* p) const {
    for (int i = 0; i < 4; ++i)
      storeLittle32(p + 4 * i, w[i]);
  }
  void mix(const Words16& other) {
    for (int i = 0; i < 4; ++i)
      w[i] ^= other.w[i];
  }
};

template <class Cipher>
inline void runEcb(Cipher cipher, const unsigned char* in, unsigned char* out, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    Words16 b;
    b.load(in);
    cipher(b);
    b.store(out);
  }
}

template <class Cipher>
inline void runCbcEncrypt(Cipher cipher, const unsigned char iv[16], const unsigned char* in,
                          unsigned char* out, size_t blocks) {
  Words16 chain;
  chain.load(iv);
  for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    Words16 b;
    b.load(in);
    chain.mix(b);
    cipher(chain);
    chain.store(out);
  }
}

template <class Cipher>
inline void runCbcDecrypt(Cipher cipher, const unsigned char iv[16], const unsigned char* in,
                          unsigned char* out, size_t blocks) {
  Words16 chain;
  chain.load(iv);
  for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    Words16 sealed;
    sealed.load(in);
    Words16 b = sealed;
    cipher(b);
    b.mix(chain);
    b.store(out);
    chain = sealed;
  }
}

} // namespace tessaryxml::crypt
