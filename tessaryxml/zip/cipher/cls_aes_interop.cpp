#include "tessaryxml/zip/cipher/cls_aes_interop.h"

#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/crypt_header.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

const unsigned char kZeroBlock[16] = {};

} // namespace

ClsAesInterop::ClsAesInterop() {
  keyBytes_.setData(kZeroBlock, sizeof kZeroBlock);
  iv_.setData(kZeroBlock, sizeof kZeroBlock);
}

ClsAesInterop::~ClsAesInterop() = default;

void ClsAesInterop::setPassword(const char* text) {
  keyText_.setString(text ? text : "");
  deriveKey();
}

void ClsAesInterop::deriveKey() {
  if (keyText_.isEmpty()) return;
  Rijndael2 aes;
  aes.setKeyText(keyText_.getString(), keepMaterial_ != 0);
  keyBytes_.assign(aes.keyMaterial());
}

void ClsAesInterop::giveKeyBytes(SymmetricAlgorithm2& cipher) const {
  cipher.keyText().clear();
  cipher.keyMaterial().assign(keyBytes_);
}

void ClsAesInterop::prepareAes(Rijndael2& aes) const {
  aes.setKeyLength(keyLength_);
  giveKeyBytes(aes);
  aes.setPaddingScheme(paddingScheme_);
  if (ecb_)
    aes.setModeEcb();
  else
    aes.setModeCbc();
  aes.setIv(iv_.data());
}

bool ClsAesInterop::encryptData(const DataBuffer& in, DataBuffer& out) {
  if (in.getSize() == 0) return true;
  Rijndael2 aes;
  prepareAes(aes);
  aes.setLog(&log_);
  return aes.encryptInto(in, out);
}

bool ClsAesInterop::decryptData(const DataBuffer& in, DataBuffer& out) {
  if (in.getSize() == 0) return true;
  if (&in == &out) {
    // The header path reads the input where it lies while it fills the output.
    DataBuffer copy;
    return copy.assign(in) && decryptData(copy, out);
  }
  if (CryptHeader::startsWithMagic(in.data(), in.getSize())) return decryptWithHeader(in, out);
  Rijndael2 aes;
  prepareAes(aes);
  if (aes.decryptInto(in, out)) return true;
  log_.logError("Failed to decrypt: wrong password or damaged data");
  out.clear();
  return false;
}

// The header's key length, CBC where the cipher has it, the object's key bytes; the padding
// stays for the original length to cut.
template <class Cipher>
bool ClsAesInterop::decryptPart(Cipher& cipher, const CryptHeader& header, const DataBuffer& sealed,
                                DataBuffer& out) const {
  cipher.setKeyLength(header.keyLengthBits());
  cipher.setModeCbc();
  giveKeyBytes(cipher);
  return cipher.decryptIntoRaw(sealed, out);
}

bool ClsAesInterop::decryptWithHeader(const DataBuffer& in, DataBuffer& out) {
  out.clear();
  CryptHeader header;
  if (!header.parse(in.data(), in.getSize())) {
    log_.logError("Encrypted data is shorter than its header");
    return false;
  }
  // The encrypted part is used where it lies, not copied.
  DataBuffer sealed;
  sealed.borrow(in.data() + CryptHeader::kSize, in.getSize() - CryptHeader::kSize);
  bool decrypted = false;
  switch (header.algorithm()) {
  case CryptHeader::kAlgorithmAes: {
    // A new Rijndael2 has the zero vector and padding scheme 0 the header calls for.
    Rijndael2 aes;
    decrypted = decryptPart(aes, header, sealed, out);
    break;
  }
  case CryptHeader::kAlgorithmBlowfish: {
    BlowFish blowfish;
    decrypted = decryptPart(blowfish, header, sealed, out);
    break;
  }
  case CryptHeader::kAlgorithmTwofish: {
    TwoFish twofish;
    decrypted = decryptPart(twofish, header, sealed, out);
    break;
  }
  default:
    log_.logError("Unknown encryption algorithm in header");
    log_.logDataInt("algorithm", header.algorithm());
    return false;
  }
  if (!decrypted) {
    log_.logError("Failed to decrypt the data after the header");
    out.clear();
    return false;
  }
  // The original length cuts off the padding; one beyond the data means a damaged header.
  const uint32_t sealedLength = sealed.getSize();
  if (header.originalLength() > sealedLength) {
    log_.logError("Original length in header exceeds the encrypted data");
    log_.logDataInt("originalLength", static_cast<int32_t>(header.originalLength()));
    out.clear();
    return false;
  }
  out.setLength(header.originalLength());
  return true;
}

} // namespace tessaryxml
