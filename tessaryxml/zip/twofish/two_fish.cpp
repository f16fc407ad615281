/*
 * Connects the Twofish core to the shared cipher frame. The object keeps the mode, the key length
 * and the vector; runBlocks turns them into a fresh key schedule and a byte vector on each call,
 * so a changed setting takes effect with the next operation and no chain state is carried over.
 * writeHeader and readHeader carry mode and key length between a writer and a reader, but not the
 * vector.
 */
#include "tessaryxml/zip/twofish/two_fish.h"

#include <memory>

#include "tessaryxml/zip/cipher/block_modes.h"
#include "tessaryxml/zip/cipher/byte_order.h"
#include "tessaryxml/zip/twofish/twofish_core.h"

namespace tessaryxml {

TwoFish::TwoFish() : iv_{0x0F1E2D3C, 0x4B5A6978, 0x8796A5B4, 0xC3D2E1F0} {}

bool TwoFish::setModeEcb() {
  mode_ = kEcb;
  return true;
}

bool TwoFish::setModeCbc() {
  mode_ = kCbc;
  return true;
}

int TwoFish::setKeyLength(int bits) {
  // 160 gives 192 and 1000 gives 256; the result is therefore one of the three sizes expandKey
  // accepts.
  keyBits_ = bits > 192 ? 256 : bits > 128 ? 192 : 128;
  return keyBits_;
}

void TwoFish::writeHeader(CryptHeader& header) {
  // Starting from a fresh header drops whatever the caller's header held before.
  CryptHeader fresh;
  fresh.setAlgorithm(CryptHeader::kAlgorithmTwofish);
  // A header must say ECB when the data is ECB, or reading it back would choose CBC.
  fresh.setMode(isEcb() ? 1 : 0);
  fresh.setKeyLength(static_cast<uint32_t>(keyBits_));
  header = fresh;
}

void TwoFish::readHeader(const CryptHeader& header) {
  setKeyLength(header.keyLengthBits());
  if (header.mode() == 1)
    setModeEcb();
  else
    setModeCbc();
}

bool TwoFish::runBlocks(Direction direction, const unsigned char* in, unsigned char* out,
                        uint32_t n, const unsigned char* last) {
  unsigned char key[64];
  copyKey(key, sizeof key);
  // The schedule is some 4 KB: on the heap rather than the caller's stack.
  auto schedule = std::make_unique<twofish::KeySchedule>();
  // expandKey reads just the first keyBits_ / 8 bytes: 24 of the buffer for a 192-bit key.
  if (!twofish::expandKey(key, keyBits_ / 8, *schedule)) return false;
  unsigned char iv[16];
  for (int i = 0; i < 4; ++i)
    crypt::storeLittle32(iv + 4 * i, iv_[i]);
  const bool decrypt = direction == Direction::Decrypt;
  const twofish::KeySchedule& ks = *schedule;
  crypt::runWithLast(
      [&](const unsigned char* chain, const unsigned char* from, unsigned char* to, size_t blocks) {
        // ECB ignores the chain argument; CBC needs it as the block to mix in first.
        if (mode_ == kEcb)
          decrypt ? twofish::decryptEcb(ks, from, to, blocks)
                  : twofish::encryptEcb(ks, from, to, blocks);
        else
          decrypt ? twofish::decryptCbc(ks, chain, from, to, blocks)
                  : twofish::encryptCbc(ks, chain, from, to, blocks);
      },
      decrypt, iv, in, out, n / 16, last);
  return true;
}

bool TwoFish::decryptIntoRaw(const DataBuffer& in, DataBuffer& out) {
  // Returns before out is touched, so an empty input leaves the caller's earlier content in place.
  if (in.getSize() == 0) return true;
  return decryptWhole(in, out, false, 0);
}

} // namespace tessaryxml
