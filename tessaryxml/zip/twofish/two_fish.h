#pragma once

// TwoFish: Twofish in the cipher frame, with 128-, 192- and 256-bit keys (256 until told
// otherwise), ECB or CBC (CBC until told otherwise). CBC starts every operation from the
// object's fixed initialisation vector.

#include <cstdint>

#include "tessaryxml/zip/cipher/symmetric_algorithm.h"

namespace tessaryxml {

class TwoFish : public SymmetricAlgorithm2 {
public:
  TwoFish();

  bool setModeEcb() override;
  bool setModeCbc() override;
  // Above 192 gives 256, above 128 gives 192, anything else 128.
  int setKeyLength(int bits) override;
  // Algorithm 3 and the key length; mode 1 when the cipher is in ECB mode, else 0.
  void writeHeader(CryptHeader& header) override;
  void readHeader(const CryptHeader& header) override;

  int keyBits() const { return keyBits_; }
  bool isEcb() const { return mode_ == kEcb; }
  // The initialisation vector's four words; the first covers bytes 0..3, low byte first.
  const uint32_t* iv() const { return iv_; }

  // Nothing for an empty input; otherwise the input (whole blocks) decrypted into out with
  // its padding kept. False, out empty, when the input is not whole blocks.
  bool decryptIntoRaw(const DataBuffer& in, DataBuffer& out);

protected:
  bool runBlocks(Direction direction, const unsigned char* in, unsigned char* out, uint32_t n,
                 const unsigned char* last) override;

private:
  static constexpr int kEcb = 1;
  static constexpr int kCbc = 2;

  int mode_ = kCbc;
  uint32_t iv_[4];
  int keyBits_ = 256;
};

} // namespace tessaryxml
