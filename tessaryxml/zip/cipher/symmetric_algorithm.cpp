/*
 * Runs whole buffers through a derived cipher's runBlocks and keeps the key that cipher draws on.
 * Byte buffers take the padded route: encryptBuffer calls encryptPadded, and decryptBuffer calls
 * decryptWhole, which strips the padding again. Block buffers go through runBlockBuffer, which
 * adds no padding and carries the data's length beside the blocks instead. deriveKeyFromText fills
 * the key material and copyKey hands out a key of the length asked for.
 */
#include "tessaryxml/zip/cipher/symmetric_algorithm.h"

#include <cstring>

#include "tessaryxml/base/content_coding.h"
#include "tessaryxml/zip/cipher/block_padding.h"
#include "tessaryxml/zip/md5/digest_md5.h"

namespace tessaryxml {

SymmetricAlgorithm2::SymmetricAlgorithm2() {
  setKeyText("quembor", false);
}

SymmetricAlgorithm2::~SymmetricAlgorithm2() = default;

void SymmetricAlgorithm2::setKeyText(const char* text, bool keepMaterial) {
  if (!text || keepMaterial) return;
  DataBuffer bytes;
  bytes.borrow(text, static_cast<uint32_t>(std::strlen(text)));
  deriveKeyFromText(bytes);
}

// Both members are cleared before the text is read, so the text must not be keyText_ or
// keyMaterial_ itself.
void SymmetricAlgorithm2::deriveKeyFromText(const DataBuffer& text) {
  keyMaterial_.clear();
  keyText_.clear();
  unsigned char material[32];
  md5Of(text.data(), text.getSize(), material);
  StringBuffer base64;
  ContentCoding().encodeBase64Line(text.data(), text.getSize(), base64);
  // The first digest fills bytes 0 to 15 and this one bytes 16 to 31. A 128-bit key is therefore
  // just MD5 of the text; longer keys reach into the second half.
  md5Of(base64.getString(), static_cast<size_t>(base64.getSize()), material + 16);
  keyText_.setData(text.data(), text.getSize());
  keyMaterial_.setData(material, sizeof material);
}

void SymmetricAlgorithm2::copyKey(unsigned char* key, uint32_t keyBytes) const {
  // Zeroing first defines the bytes the material cannot supply: a 56-byte key from 32 bytes of
  // material ends in 24 zeros.
  std::memset(key, 0, keyBytes);
  const uint32_t have = keyMaterial_.getSize();
  if (have > 0) std::memcpy(key, keyMaterial_.data(), have < keyBytes ? have : keyBytes);
}

bool SymmetricAlgorithm2::runBlocks(Direction, const unsigned char*, unsigned char*, uint32_t,
                                    const unsigned char*) {
  return false;
}

bool SymmetricAlgorithm2::encryptPadded(const DataBuffer& in, DataBuffer& out) {
  if (&in == &out) {
    // Making room in the output would drop a borrowed input: work from a copy.
    DataBuffer copy;
    return copy.assign(in) && encryptPadded(copy, out);
  }
  const uint32_t n = in.getSize();
  // Counted in 64 bits because padding can pass the 32-bit limit: 4294967280 bytes would need one
  // more block, 4294967296 in all.
  const uint64_t padded = crypt::paddedLength(n);
  if (padded > UINT32_MAX) {
    logError("Data too large to encrypt");
    out.clear();
    return false;
  }
  // The whole blocks are encrypted straight from the caller's buffer, which stays as it
  // was, borrowed or not; only the last block, the data's tail and its padding, is put
  // together apart.
  const uint32_t whole = n - n % crypt::kPadBlock;
  // With n = 20, whole is 16 and this block takes 4 data bytes and 12 of padding. With n = 16 no
  // data is left over and the block is padding only, so the output is 32 bytes.
  unsigned char last[crypt::kPadBlock];
  if (n > whole) std::memcpy(last, in.data() + whole, n - whole);
  crypt::writePadding(last + (n - whole), n, paddingScheme());
  unsigned char* bytes = crypt::prepareOutput(out, static_cast<uint32_t>(padded));
  if (!bytes) {
    logError("Out of memory for encryption");
    out.clear();
    return false;
  }
  // The input holds only n bytes, fewer than the padded count passed here; handing over the last
  // block keeps the cipher from reading past its end.
  if (!runBlocks(Direction::Encrypt, in.data(), bytes, static_cast<uint32_t>(padded), last)) {
    out.clear();
    return false;
  }
  return true;
}

bool SymmetricAlgorithm2::decryptWhole(const DataBuffer& in, DataBuffer& out, bool unpad,
                                       uint32_t spare) {
  if (&in == &out) {
    DataBuffer copy;
    return copy.assign(in) && decryptWhole(copy, out, unpad, spare);
  }
  const uint32_t n = in.getSize();
  if (n % blockSize() != 0) {
    logError("Encrypted data is not a whole number of blocks");
    out.clear();
    return false;
  }
  unsigned char* bytes = crypt::prepareOutput(out, n, spare);
  if (!bytes) {
    logError("Out of memory for decryption");
    out.clear();
    return false;
  }
  if (!runBlocks(Direction::Decrypt, in.data(), bytes, n, nullptr)) {
    out.clear();
    return false;
  }
  // The cipher itself runs under any key, so the padding is what reveals a wrong one. The bytes
  // already decrypted are dropped when it does not fit.
  if (unpad && !crypt::removePadding(out, paddingScheme())) {
    logError("Decrypted data has no valid padding: wrong key or damaged data");
    out.clear();
    return false;
  }
  return true;
}

std::unique_ptr<DataBuffer> SymmetricAlgorithm2::encryptBuffer(const DataBuffer& in) {
  auto out = std::make_unique<DataBuffer>();
  // The result can be ignored because a failure leaves the buffer empty. Skipping empty input
  // keeps it from becoming a block of pure padding.
  if (in.getSize() > 0) encryptPadded(in, *out);
  return out;
}

std::unique_ptr<DataBuffer> SymmetricAlgorithm2::decryptBuffer(const DataBuffer& in) {
  auto out = std::make_unique<DataBuffer>();
  if (in.getSize() > 0) decryptWhole(in, *out, true, 0);
  return out;
}

bool SymmetricAlgorithm2::runBlockBuffer(Direction direction, const CipherBlockBuffer& in,
                                         CipherBlockBuffer& out, bool resizing) {
  if (in.length() == 0) {
    if (resizing) out.clear();
    return true;
  }
  // Works on the capacity, not the length: with capacity 32 and length 20, all 32 bytes are run
  // and the output's length becomes 20.
  const uint32_t n = in.capacity();
  if (resizing) {
    // Resizing the output would disturb an input that is the same buffer. The variants that do not
    // resize accept one buffer for both.
    if (&in == &out) return false;
    if (!out.resize(n)) return false;
  } else if (out.capacity() < n) {
    logError("Output block buffer is too small");
    return false;
  }
  if (!runBlocks(direction, in.data(), out.data(), n, nullptr)) {
    out.setLength(0);
    return false;
  }
  out.setLength(in.length());
  return true;
}

bool SymmetricAlgorithm2::encryptToBlockBuffer(const CipherBlockBuffer& in,
                                               CipherBlockBuffer& out) {
  return runBlockBuffer(Direction::Encrypt, in, out, true);
}

bool SymmetricAlgorithm2::decryptToBlockBuffer(const CipherBlockBuffer& in,
                                               CipherBlockBuffer& out) {
  return runBlockBuffer(Direction::Decrypt, in, out, true);
}

bool SymmetricAlgorithm2::encryptIntoBlockBuffer(const CipherBlockBuffer& in,
                                                 CipherBlockBuffer& out) {
  return runBlockBuffer(Direction::Encrypt, in, out, false);
}

bool SymmetricAlgorithm2::decryptIntoBlockBuffer(const CipherBlockBuffer& in,
                                                 CipherBlockBuffer& out) {
  return runBlockBuffer(Direction::Decrypt, in, out, false);
}

void SymmetricAlgorithm2::logError(const char* text) const {
  if (log_) log_->logError(text);
}

void SymmetricAlgorithm2::logInfo(const char* text) const {
  if (log_) log_->logInfo(text);
}

} // namespace tessaryxml
