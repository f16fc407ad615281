/*
 * Encrypts and decrypts byte ranges and files with a cipher built afresh for each call. Encryption
 * writes one layer of padding itself and lets the cipher add the second; decryption lets the
 * cipher remove its own layer and then strips the remaining one. The file functions share one
 * routine that loads the input, runs the byte function passed to it and writes the output last, so
 * a failed transformation leaves the output file untouched.
 */
#include "tessaryxml/zip/cipher/cipher_by_number.h"

#include <cstring>

#include "tessaryxml/base/file_sys.h"
#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/block_padding.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

// The result needs no null check, since makeCipherByNumber turns every number but 1 and 2 into
// Blowfish. Blowfish accepts setModeCbc but still encrypts each block by itself. The key text must
// not be null here; the callers test it first.
std::unique_ptr<SymmetricAlgorithm2> makeCipher(int algorithm, int keyBits, const char* keyText) {
  std::unique_ptr<SymmetricAlgorithm2> cipher = makeCipherByNumber(algorithm);
  cipher->setKeyLength(keyBits);
  cipher->setModeCbc();
  cipher->setKeyText(keyText, false);
  return cipher;
}

using Transform = bool (*)(int, int, const char*, const void*, uint32_t, DataBuffer&);

// An empty input gives an empty output file only when emptyGivesFile; otherwise no file is
// written at all.
bool transformFile(Transform transform, const char* failure, bool emptyGivesFile, int algorithm,
                   int keyBits, const char* keyText, const char* inputFileName,
                   const char* outputFileName, LogBase* log) {
  DataBuffer in;
  if (!in.loadFile(inputFileName, log)) return false;
  if (in.getSize() == 0 && !emptyGivesFile) return true;
  DataBuffer out;
  // Empty input skips the transformation, so out stays empty and an empty file is written.
  if (in.getSize() > 0 && !transform(algorithm, keyBits, keyText, in.data(), in.getSize(), out)) {
    if (log) {
      log->logError(failure);
      log->logData("filename", inputFileName);
    }
    return false;
  }
  return FileSys::writeFile(outputFileName, out.data(), out.getSize(), log);
}

} // namespace

std::unique_ptr<SymmetricAlgorithm2> makeCipherByNumber(int algorithm) {
  if (algorithm == 1) return std::make_unique<Rijndael2>();
  if (algorithm == 2) return std::make_unique<TwoFish>();
  return std::make_unique<BlowFish>();
}

bool encryptBytes(int algorithm, int keyBits, const char* keyText, const void* bytes,
                  uint32_t count, DataBuffer& out) {
  // The count is tested before the pointers, so an empty range succeeds even with a null key text
  // or null bytes.
  if (count == 0) {
    out.clear();
    return true;
  }
  if (!keyText || !bytes) return false;
  // 5 bytes become 16 here and 32 after the cipher's own padding; 16 bytes become 32 and then 48.
  const uint64_t padded = crypt::paddedLength(count);
  if (padded > UINT32_MAX) return false;
  DataBuffer inner;
  unsigned char* room = crypt::prepareOutput(inner, static_cast<uint32_t>(padded));
  if (!room) return false;
  std::memcpy(room, bytes, count);
  // Scheme 0 is fixed because decryptBytes removes this layer with scheme 0 as well.
  crypt::writePadding(room + count, count, 0);

  std::unique_ptr<DataBuffer> result =
      makeCipher(algorithm, keyBits, keyText)->encryptBuffer(inner);
  // Padded input is never empty, so an empty result can only mean that the cipher failed.
  if (!result || result->getSize() == 0) return false;
  out.takeFrom(*result);
  return true;
}

bool decryptBytes(int algorithm, int keyBits, const char* keyText, const void* bytes,
                  uint32_t count, DataBuffer& out) {
  if (count == 0) {
    out.clear();
    return true;
  }
  if (!keyText || !bytes) return false;
  DataBuffer sealed;
  // Borrowed, not copied: the caller's bytes must stay in place until decryption is done.
  sealed.borrow(bytes, count);
  std::unique_ptr<DataBuffer> result =
      makeCipher(algorithm, keyBits, keyText)->decryptBuffer(sealed);
  // Both layers of padding must be intact: the outer one leaves at least one whole block.
  if (!result || result->getSize() == 0 || !crypt::removePadding(*result, 0)) return false;
  // Reached only after both layers are removed, so a failure leaves the caller's out as it was.
  out.takeFrom(*result);
  return true;
}

bool encryptFile(int algorithm, int keyBits, const char* keyText, const char* inputFileName,
                 const char* outputFileName, LogBase* log) {
  return transformFile(&encryptBytes, "Failed to encrypt file data", false, algorithm, keyBits,
                       keyText, inputFileName, outputFileName, log);
}

bool decryptFile(int algorithm, int keyBits, const char* keyText, const char* inputFileName,
                 const char* outputFileName, LogBase* log) {
  // The true argument makes an empty input produce an empty output file, where encryptFile writes
  // none.
  return transformFile(&decryptBytes, "Failed to decrypt file data", true, algorithm, keyBits,
                       keyText, inputFileName, outputFileName, log);
}

} // namespace tessaryxml
