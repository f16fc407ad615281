#pragma once

// SymmetricAlgorithm2: the frame every block cipher of the component shares. It holds the key
// text and the 32 bytes of key material derived from it, and it encrypts and decrypts whole
// buffers: encryption pads the data to 16-byte blocks (the caller's buffer is never touched)
// and decryption removes that padding again, refusing data whose padding is not intact.
//
// Every operation sets up the cipher's key schedule afresh from the current key material, so
// the key can change between calls. Failures come back as empty results or false, with a
// message in the log when one is set; nothing throws.

#include <cstdint>
#include <memory>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/zip/cipher/cipher_block_buffer.h"
#include "tessaryxml/zip/cipher/crypt_header.h"

namespace tessaryxml {

class SymmetricAlgorithm2 {
public:
  enum class Direction { Encrypt, Decrypt };

  SymmetricAlgorithm2(const SymmetricAlgorithm2&) = delete;
  SymmetricAlgorithm2& operator=(const SymmetricAlgorithm2&) = delete;
  virtual ~SymmetricAlgorithm2();

  virtual bool setModeEcb() { return false; }
  virtual bool setModeCbc() { return false; }
  virtual bool reservedA() { return false; }
  virtual bool reservedB() { return false; }
  // Answers the key length the cipher will use.
  virtual int setKeyLength(int bits) {
    (void)bits;
    return 128;
  }
  // A new buffer, owned by the caller: the padded input encrypted (1 to 16 bytes longer, a
  // multiple of 16), or empty for an empty input and on failure.
  virtual std::unique_ptr<DataBuffer> encryptBuffer(const DataBuffer& in);
  // A new buffer: the input decrypted and unpadded. Empty for an empty input, an input that
  // is not whole blocks, or one whose padding did not survive (a wrong key, damaged data).
  virtual std::unique_ptr<DataBuffer> decryptBuffer(const DataBuffer& in);
  // The whole capacity of the input; the output is resized to it, its length set to the
  // input's. An input of length 0 clears the output.
  virtual bool encryptToBlockBuffer(const CipherBlockBuffer& in, CipherBlockBuffer& out);
  virtual bool decryptToBlockBuffer(const CipherBlockBuffer& in, CipherBlockBuffer& out);
  // As above into an output already large enough (false, unchanged, when it is not). An
  // input of length 0 leaves the output as it is.
  virtual bool encryptIntoBlockBuffer(const CipherBlockBuffer& in, CipherBlockBuffer& out);
  virtual bool decryptIntoBlockBuffer(const CipherBlockBuffer& in, CipherBlockBuffer& out);
  virtual void writeHeader(CryptHeader& header) { (void)header; }
  virtual void readHeader(const CryptHeader& header) { (void)header; }

  // A null text does nothing; with keepMaterial the key stays as it is. Otherwise the text
  // (up to its NUL) becomes the key text and the key material is derived from it.
  void setKeyText(const char* text, bool keepMaterial);
  // Key material = MD5(text) followed by MD5 of the text's Base64 form: always 32 bytes.
  void deriveKeyFromText(const DataBuffer& text);

  // Callers with key bytes of their own empty the key text and replace the key material.
  DataBuffer& keyText() { return keyText_; }
  DataBuffer& keyMaterial() { return keyMaterial_; }
  const DataBuffer& keyMaterial() const { return keyMaterial_; }

  void setLog(LogBase* log) { log_ = log; }
  LogBase* log() const { return log_; }

protected:
  // Only the ciphers are made; the frame holds the key material of the default key text
  // "quembor" from the start.
  SymmetricAlgorithm2();

  // The key: the first keyBytes bytes of the material, zero where the material is shorter.
  void copyKey(unsigned char* key, uint32_t keyBytes) const;
  // A cipher's whole work over n bytes, n a multiple of its block size, in the current mode;
  // in and out may be the same. When last is not null, the final 16 bytes of input are read
  // from it instead of from in + n - 16 (a padded tail the caller's buffer does not hold).
  // Sets up the key schedule first. The base has no cipher.
  virtual bool runBlocks(Direction direction, const unsigned char* in, unsigned char* out,
                         uint32_t n, const unsigned char* last);
  // Bytes per block of the cipher: data to decrypt must be whole blocks.
  virtual uint32_t blockSize() const { return 16; }
  virtual int paddingScheme() const { return 0; }

  // The frame's two halves into a caller's buffer. encryptPadded: the padded input encrypted
  // into out. decryptWhole: the input (whole blocks) decrypted into out, which gets `spare`
  // bytes of room beyond it, then unpadded when asked. On failure out is emptied.
  bool encryptPadded(const DataBuffer& in, DataBuffer& out);
  bool decryptWhole(const DataBuffer& in, DataBuffer& out, bool unpad, uint32_t spare);

  void logError(const char* text) const;
  void logInfo(const char* text) const;

private:
  bool runBlockBuffer(Direction direction, const CipherBlockBuffer& in, CipherBlockBuffer& out,
                      bool resizing);

  LogBase* log_ = nullptr;
  DataBuffer keyText_;
  DataBuffer keyMaterial_;
};

} // namespace tessaryxml
