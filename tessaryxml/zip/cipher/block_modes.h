#pragma once

// ECB and CBC over runs of whole 16-byte blocks, for the ciphers whose block is four
// little-endian words (AES, Twofish). The cipher is a callable on the four words, inlined.
// Every run may work in place (in == out): CBC decryption reads its ciphertext blocks before
// it writes the plaintext over them.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Runs that may go in parallel (ECB, CBC decryption) hand the cipher this many blocks at once;
// the cipher is called with an array of Words16 of either kLanes or 1 elements.
constexpr size_t kLanes = 4;

template <class Cipher>
inline void runEcb(Cipher cipher, const unsigned char* in, unsigned char* out, size_t blocks) {
  size_t i = 0;
  for (; i + kLanes <= blocks; i += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    Words16 b[kLanes];
    for (size_t l = 0; l < kLanes; ++l)
      b[l].load(in + 16 * l);
    cipher(b);
    for (size_t l = 0; l < kLanes; ++l)
      b[l].store(out + 16 * l);
  }
  for (; i < blocks; ++i, in += 16, out += 16) {
    Words16 b[1];
    b[0].load(in);
    cipher(b);
    b[0].store(out);
  }
}

template <class Cipher>
inline void runCbcEncrypt(Cipher cipher, const unsigned char iv[16], const unsigned char* in,
                          unsigned char* out, size_t blocks) {
  Words16 chain[1];
  chain[0].load(iv);
  for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    Words16 b;
    b.load(in);
    chain[0].mix(b);
    cipher(chain);
    chain[0].store(out);
  }
}

template <class Cipher>
inline void runCbcDecrypt(Cipher cipher, const unsigned char iv[16], const unsigned char* in,
                          unsigned char* out, size_t blocks) {
  Words16 chain;
  chain.load(iv);
  size_t i = 0;
  for (; i + kLanes <= blocks; i += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    Words16 sealed[kLanes], b[kLanes];
    for (size_t l = 0; l < kLanes; ++l) {
      sealed[l].load(in + 16 * l);
      b[l] = sealed[l];
    }
    cipher(b);
    b[0].mix(chain);
    for (size_t l = 1; l < kLanes; ++l)
      b[l].mix(sealed[l - 1]);
    for (size_t l = 0; l < kLanes; ++l)
      b[l].store(out + 16 * l);
    chain = sealed[kLanes - 1];
  }
  for (; i < blocks; ++i, in += 16, out += 16) {
    Words16 sealed, b[1];
    sealed.load(in);
    b[0] = sealed;
    cipher(b);
    b[0].mix(chain);
    b[0].store(out);
    chain = sealed;
  }
}

// A run whose final block may come from last instead of in + 16 * (blocks - 1), for the
// runs of the ciphers' frame: run(chain, in, out, blocks) is called for the body and then
// for that block, with the CBC chain carried across (the ciphertext block before it, read
// before an in-place decryption overwrites it). ECB runs ignore the chain; iv may be null.
template <class Run>
inline void runWithLast(Run run, bool decrypt, const unsigned char iv[16], const unsigned char* in,
                        unsigned char* out, size_t blocks, const unsigned char* last) {
  if (!last || blocks == 0) {
    run(iv, in, out, blocks);
    return;
  }
  const size_t body = 16 * (blocks - 1);
  unsigned char chain[16] = {};
  if (body > 0 && decrypt)
    std::memcpy(chain, in + body - 16, 16);
  else if (iv)
    std::memcpy(chain, iv, 16);
  run(iv, in, out, blocks - 1);
  if (body > 0 && !decrypt) std::memcpy(chain, out + body - 16, 16);
  run(chain, last, out + body, 1);
}

} // namespace tessaryxml::crypt
