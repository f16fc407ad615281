/*
 * Turns the chosen mode, key length and padding scheme into calls on the AES block code.
 * Whole-buffer work goes to the base class, and runBlocks is the override it is given for the
 * cipher itself: it builds a key schedule for the direction, checks it and calls run. The
 * block-level calls skip the first step, so makeKey must come before them. All paths share one
 * schedule, which serves one direction at a time.
 */
#include "tessaryxml/zip/aes/rijndael2.h"

#include <cstring>

#include "tessaryxml/zip/cipher/block_modes.h"
#include "tessaryxml/zip/cipher/block_padding.h"

namespace tessaryxml {
namespace {

constexpr char kNoData[] = "No data to decrypt using Rijndael";

} // namespace

bool Rijndael2::setModeEcb() {
  mode_ = kEcb;
  return true;
}

bool Rijndael2::setModeCbc() {
  mode_ = kCbc;
  return true;
}

int Rijndael2::setKeyLength(int bits) {
  // 129 gives code 1, so keyBits() is 128 + 64 = 192. A schedule already built keeps its old key
  // size until the next makeKey.
  keySizeCode_ = bits > 192 ? 2 : bits > 128 ? 1 : 0;
  return keyBits();
}

void Rijndael2::setIv(const unsigned char iv[16]) {
  // run reads the vector at each call, so a new one takes effect without another makeKey.
  std::memcpy(iv_, iv, sizeof iv_);
}

bool Rijndael2::setPaddingScheme(int scheme) {
  if (!crypt::isPaddingScheme(scheme)) return false;
  paddingScheme_ = scheme;
  return true;
}

void Rijndael2::writeHeader(CryptHeader& header) {
  // Starting from a fresh header drops whatever the caller's held, including fields not set here.
  CryptHeader fresh;
  fresh.setAlgorithm(CryptHeader::kAlgorithmAes);
  // A header must say ECB when the data is ECB, or reading it back would choose CBC.
  fresh.setMode(isEcb() ? 1 : 0);
  fresh.setKeyLength(static_cast<uint32_t>(keyBits()));
  header = fresh;
}

void Rijndael2::readHeader(const CryptHeader& header) {
  setKeyLength(header.keyLengthBits());
  // Any mode but 1 selects CBC.
  if (header.mode() == 1)
    setModeEcb();
  else
    setModeCbc();
}

void Rijndael2::makeKey(Direction direction) {
  // Room for the longest key; at 192 bits only the first 24 bytes go into the schedule.
  unsigned char key[32];
  const int keyBytes = keyBits() / 8;
  copyKey(key, sizeof key);
  if (direction == Direction::Encrypt)
    aes::expandEncryptKey(key, keyBytes, schedule_);
  else
    aes::expandDecryptKey(key, keyBytes, schedule_);
  // Building for one direction replaces the other's schedule, so ready() compares against this.
  direction_ = direction;
  notInitialised_ = false;
}

bool Rijndael2::ready(Direction direction) const {
  if (direction == Direction::Decrypt) return !notInitialised_ && direction_ == Direction::Decrypt;
  if (notInitialised_) {
    logError("Rijndael not initialized");
    return false;
  }
  if (direction_ != Direction::Encrypt) {
    logError("Bad direction for Rijndael encryption");
    return false;
  }
  return true;
}

bool Rijndael2::blockEncrypt(const unsigned char* in, unsigned char* out, uint32_t n) {
  if (!ready(Direction::Encrypt)) return false;
  run(Direction::Encrypt, in, out, n, nullptr);
  return true;
}

bool Rijndael2::blockDecrypt(const unsigned char* in, unsigned char* out, uint32_t n) {
  if (!ready(Direction::Decrypt)) return false;
  run(Direction::Decrypt, in, out, n, nullptr);
  return true;
}

void Rijndael2::run(Direction direction, const unsigned char* in, unsigned char* out, uint32_t n,
                    const unsigned char* last) {
  const bool decrypt = direction == Direction::Decrypt;
  // The lambda chains from the block it is handed, not from iv_, so a run done in pieces can carry
  // on; ECB ignores it. n / 16 drops a partial block: 40 bytes run as two blocks.
  crypt::runWithLast(
      [&](const unsigned char* chain, const unsigned char* from, unsigned char* to, size_t blocks) {
        if (mode_ == kEcb)
          decrypt ? aes::decryptEcb(schedule_, from, to, blocks)
                  : aes::encryptEcb(schedule_, from, to, blocks);
        else
          decrypt ? aes::decryptCbc(schedule_, chain, from, to, blocks)
                  : aes::encryptCbc(schedule_, chain, from, to, blocks);
      },
      decrypt, iv_, in, out, n / 16, last);
}

bool Rijndael2::runBlocks(Direction direction, const unsigned char* in, unsigned char* out,
                          uint32_t n, const unsigned char* last) {
  // Rebuilt on every run, so changes to the key or its length since the last one count.
  makeKey(direction);
  if (!ready(direction)) return false;
  run(direction, in, out, n, last);
  return true;
}

std::unique_ptr<DataBuffer> Rijndael2::decryptBuffer(const DataBuffer& in) {
  if (in.getSize() == 0) logInfo(kNoData);
  return SymmetricAlgorithm2::decryptBuffer(in);
}

bool Rijndael2::encryptInto(const DataBuffer& in, DataBuffer& out) {
  // Returns before padding, so empty input gives no padding block and out keeps its contents.
  if (in.getSize() == 0) return true;
  return encryptPadded(in, out);
}

bool Rijndael2::decryptIntoChecked(const DataBuffer& in, DataBuffer& out, bool unpad) {
  if (in.getSize() == 0) {
    logInfo(kNoData);
    return true;
  }
  // The output gets 32 bytes of room beyond the data.
  return decryptWhole(in, out, unpad, 32);
}

bool Rijndael2::decryptInto(const DataBuffer& in, DataBuffer& out) {
  return decryptIntoChecked(in, out, true);
}

bool Rijndael2::decryptIntoRaw(const DataBuffer& in, DataBuffer& out) {
  return decryptIntoChecked(in, out, false);
}

} // namespace tessaryxml
