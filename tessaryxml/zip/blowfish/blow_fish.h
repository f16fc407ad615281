#pragma once

// BlowFish: Blowfish in the cipher frame, always in electronic-codebook mode, with keys of 40
// to 448 bits in steps of 8 (128 until told otherwise).
//
// A block's halves are read little-endian: bytes 0..3 are the left half and 4..7 the right,
// each with its first byte lowest. This component's Blowfish data therefore differs from
// implementations that read the halves big-endian; stored data depends on this order.

#include <cstdint>
#include <memory>

#include "tessaryxml/zip/blowfish/blowfish_core.h"
#include "tessaryxml/zip/cipher/symmetric_algorithm.h"

namespace tessaryxml {

class BlowFish : public SymmetricAlgorithm2 {
public:
  BlowFish();

  // Both answer true and change nothing: the cipher is always ECB.
  bool setModeEcb() override { return true; }
  bool setModeCbc() override { return true; }
  bool reservedA() override { return true; }
  bool reservedB() override { return true; }
  // min(bits, 448) rounded down to a multiple of 8, at least 40.
  int setKeyLength(int bits) override;
  // Algorithm 2 and the key length.
  void writeHeader(CryptHeader& header) override;
  // Takes the key length only.
  void readHeader(const CryptHeader& header) override;

  int keyBits() const { return keyBits_; }

  // Nothing for an empty input; otherwise the input (whole 8-byte blocks) decrypted into out
  // with its padding kept. False, out empty, when the input is not whole blocks.
  bool decryptIntoRaw(const DataBuffer& in, DataBuffer& out);

protected:
  bool runBlocks(Direction direction, const unsigned char* in, unsigned char* out, uint32_t n,
                 const unsigned char* last) override;
  uint32_t blockSize() const override { return 8; }

private:
  // The P-array and the S-boxes, set up afresh for every operation.
  std::unique_ptr<blowfish::KeySchedule> tables_;
  int keyBits_ = 128;
};

} // namespace tessaryxml
