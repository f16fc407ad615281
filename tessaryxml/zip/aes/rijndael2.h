#pragma once

// Rijndael2: AES (FIPS-197) in the cipher frame, with 128-, 192- and 256-bit keys (256 until
// told otherwise), ECB or CBC (CBC until told otherwise). Each CBC operation starts from the
// stored initialisation vector, so equal data under equal settings encrypts equally.

#include <cstdint>

#include "tessaryxml/zip/aes/aes_core.h"
#include "tessaryxml/zip/cipher/symmetric_algorithm.h"

namespace tessaryxml {

class Rijndael2 : public SymmetricAlgorithm2 {
public:
  Rijndael2() = default;

  bool setModeEcb() override;
  bool setModeCbc() override;
  // Above 192 gives 256, above 128 gives 192, anything else 128.
  int setKeyLength(int bits) override;
  std::unique_ptr<DataBuffer> decryptBuffer(const DataBuffer& in) override;
  // Algorithm 1 and the key length; mode 1 when the cipher is in ECB mode, else 0.
  void writeHeader(CryptHeader& header) override;
  void readHeader(const CryptHeader& header) override;

  void setIv(const unsigned char iv[16]);
  // The data buffer's block padding schemes 0, 1 or 2; false (unchanged) for others.
  bool setPaddingScheme(int scheme);
  int keyBits() const { return 128 + 64 * keySizeCode_; }
  bool isEcb() const { return mode_ == kEcb; }

  // Nothing for an empty input; otherwise the padded input encrypted into out.
  bool encryptInto(const DataBuffer& in, DataBuffer& out);
  // An empty input logs "No data to decrypt using Rijndael" and changes nothing; otherwise
  // the input decrypted into out and unpadded (decryptIntoRaw keeps the padding). False,
  // out empty, when the input is not whole blocks or the padding is not intact.
  bool decryptInto(const DataBuffer& in, DataBuffer& out);
  bool decryptIntoRaw(const DataBuffer& in, DataBuffer& out);

  // The block level: a key schedule for one direction from the key material, then runs of
  // whole blocks in the current mode. Encrypting needs an encryption schedule ("Rijndael not
  // initialized", "Bad direction for Rijndael encryption" otherwise); decrypting refuses the
  // same cases silently.
  void makeKey(Direction direction);
  bool blockEncrypt(const unsigned char* in, unsigned char* out, uint32_t n);
  bool blockDecrypt(const unsigned char* in, unsigned char* out, uint32_t n);

protected:
  bool runBlocks(Direction direction, const unsigned char* in, unsigned char* out, uint32_t n,
                 const unsigned char* last) override;
  int paddingScheme() const override { return paddingScheme_; }

private:
  static constexpr int kEcb = 0;
  static constexpr int kCbc = 1;

  bool decryptIntoChecked(const DataBuffer& in, DataBuffer& out, bool unpad);
  // The schedule is set up for the direction (encryption logs why not).
  bool ready(Direction direction) const;
  // n bytes of whole blocks in the current mode and schedule, the final block from last
  // when it is given.
  void run(Direction direction, const unsigned char* in, unsigned char* out, uint32_t n,
           const unsigned char* last);

  int paddingScheme_ = 0;
  int keySizeCode_ = 2;
  bool notInitialised_ = true;
  int mode_ = kCbc;
  Direction direction_ = Direction::Encrypt;
  unsigned char iv_[16] = {};
  aes::KeySchedule schedule_;
};

} // namespace tessaryxml
