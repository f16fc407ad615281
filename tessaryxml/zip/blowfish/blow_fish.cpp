/*
 * Runs Blowfish over whole 8-byte blocks for the cipher frame in the base class. Each run expands
 * the key again into the one schedule the object owns, so two runs on the same object must not
 * overlap. The key length has to be set, directly or from a header, before the run.
 */
#include "tessaryxml/zip/blowfish/blow_fish.h"

#include "tessaryxml/zip/cipher/block_modes.h"
#include "tessaryxml/zip/cipher/byte_order.h"

namespace tessaryxml {

BlowFish::BlowFish() : tables_(std::make_unique<blowfish::KeySchedule>()) {}

// Returns the length really used: 500 gives 448, 100 gives 96 and 30 gives 40.
int BlowFish::setKeyLength(int bits) {
  const int capped = bits > 448 ? 448 : bits;
  const int rounded = capped - capped % 8;
  keyBits_ = rounded < 40 ? 40 : rounded;
  return keyBits_;
}

void BlowFish::writeHeader(CryptHeader& header) {
  CryptHeader fresh;
  fresh.setAlgorithm(CryptHeader::kAlgorithmBlowfish);
  fresh.setKeyLength(static_cast<uint32_t>(keyBits_));
  header = fresh;
}

void BlowFish::readHeader(const CryptHeader& header) {
  setKeyLength(header.keyLengthBits());
}

bool BlowFish::runBlocks(Direction direction, const unsigned char* in, unsigned char* out,
                         uint32_t n, const unsigned char* last) {
  // The longest key, 448 bits, takes 56 of these bytes; only the first keyBits_ / 8 enter the
  // schedule.
  unsigned char key[64];
  copyKey(key, sizeof key);
  blowfish::expandKey(key, static_cast<size_t>(keyBits_ / 8), *tables_);
  const blowfish::KeySchedule& ks = *tables_;
  const bool decrypt = direction == Direction::Decrypt;
  // Always ECB, so the final 16 bytes from last are two blocks like any others.
  crypt::runWithLast(
      [&](const unsigned char*, const unsigned char* from, unsigned char* to, size_t blocks) {
        // The count is in 16-byte units, so each unit holds two cipher blocks.
        for (size_t i = 0; i < 16 * blocks; i += 8) {
          uint32_t left = crypt::loadLittle32(from + i);
          uint32_t right = crypt::loadLittle32(from + i + 4);
          if (decrypt)
            blowfish::decrypt(ks, left, right);
          else
            blowfish::encrypt(ks, left, right);
          crypt::storeLittle32(to + i, left);
          crypt::storeLittle32(to + i + 4, right);
        }
      },
      decrypt, nullptr, in, out, n / 16, last);
  // A run of a whole number of 8-byte blocks short of 16: the last half block.
  if (n % 16 == 8) {
    // With n = 24 the call above handles bytes 0 to 15 and this step handles 16 to 23.
    uint32_t left = crypt::loadLittle32(in + n - 8), right = crypt::loadLittle32(in + n - 4);
    if (decrypt)
      blowfish::decrypt(ks, left, right);
    else
      blowfish::encrypt(ks, left, right);
    crypt::storeLittle32(out + n - 8, left);
    crypt::storeLittle32(out + n - 4, right);
  }
  return true;
}

bool BlowFish::decryptIntoRaw(const DataBuffer& in, DataBuffer& out) {
  if (in.getSize() == 0) return true;
  return decryptWhole(in, out, false, 0);
}

} // namespace tessaryxml
