#include "tessaryxml/zip/blowfish/blow_fish.h"

#include "tessaryxml/zip/cipher/byte_order.h"

namespace tessaryxml {

BlowFish::BlowFish() : tables_(std::make_unique<blowfish::KeySchedule>()) {}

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
                         uint32_t n) {
  unsigned char key[64];
  copyKey(key, sizeof key);
  blowfish::expandKey(key, static_cast<size_t>(keyBits_ / 8), *tables_);
  const blowfish::KeySchedule& ks = *tables_;
  for (uint32_t i = 0; i + 8 <= n; i += 8) {
    uint32_t left = crypt::loadLittle32(in + i);
    uint32_t right = crypt::loadLittle32(in + i + 4);
    if (direction == Direction::Encrypt)
      blowfish::encrypt(ks, left, right);
    else
      blowfish::decrypt(ks, left, right);
    crypt::storeLittle32(out + i, left);
    crypt::storeLittle32(out + i + 4, right);
  }
  return true;
}

bool BlowFish::decryptIntoRaw(const DataBuffer& in, DataBuffer& out) {
  if (in.getSize() == 0) return true;
  return decryptWhole(in, out, false, 0);
}

} // namespace tessaryxml
