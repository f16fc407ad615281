#pragma once

// ClsAesInterop: whole buffers encrypted and decrypted with AES under a key derived from a
// password - AES-128 in CBC mode, a zero initialisation vector, the key the first 16 bytes of
// the derived key bytes (MD5 of the password), the data padded to 16-byte blocks with n bytes
// of value n, no header. Decryption also takes data that begins with the encrypted-data
// header (CryptHeader) and then uses the algorithm and key length the header names.
//
// One object serves one call: construction, setPassword, one encryption or decryption.

#include <cstdint>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/zip/cipher/cls_base.h"

namespace tessaryxml {

class CryptHeader;
class Rijndael2;
class SymmetricAlgorithm2;

class ClsAesInterop : public ClsBase {
public:
  ClsAesInterop();
  ~ClsAesInterop() override;

  // Stores the password (null counts as empty) and derives the key bytes from it.
  void setPassword(const char* text);
  // Nothing for an empty password: the key bytes stay as they were (16 zero bytes in a new
  // object). Otherwise the 32 bytes of key material a cipher derives from the text.
  void deriveKey();

  // An empty input leaves out unchanged; otherwise out holds the encryption. False (out
  // empty) only when the encryption fails.
  bool encryptData(const DataBuffer& in, DataBuffer& out);
  // An empty input leaves out unchanged. Otherwise out holds the decrypted data, and false
  // (out empty, the reason in the log) means the data could not be decrypted: a wrong
  // password, damaged data or a damaged header. The padding check behind that refuses
  // almost every wrong password but not all: the format carries no integrity check.
  bool decryptData(const DataBuffer& in, DataBuffer& out);

  const DataBuffer& keyBytes() const { return keyBytes_; }
  const StringBuffer& keyText() const { return keyText_; }

private:
  bool decryptWithHeader(const DataBuffer& in, DataBuffer& out);
  template <class Cipher>
  bool decryptPart(Cipher& cipher, const CryptHeader& header, const DataBuffer& sealed,
                   DataBuffer& out) const;
  // The cipher's key material becomes the object's key bytes; its key text is emptied.
  void giveKeyBytes(SymmetricAlgorithm2& cipher) const;
  void prepareAes(Rijndael2& aes) const;

  StringBuffer keyText_;
  DataBuffer keyBytes_;
  DataBuffer iv_;
  int32_t keyLength_ = 128;
  int32_t keepMaterial_ = 0;
  int32_t paddingScheme_ = 0;
  int32_t ecb_ = 0;
};

} // namespace tessaryxml
