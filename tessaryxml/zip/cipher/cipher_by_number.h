#pragma once

// Byte ranges and whole files encrypted under a key text with a cipher chosen by number.
//
// Two numberings are in use and must not be confused:
//   number   these functions             header algorithm byte (CryptHeader)
//   1        AES                         AES
//   2        Twofish                     Blowfish
//   3        Blowfish (any but 1, 2)     Twofish
//
// The cipher gets the key length asked for, CBC mode where it has one, and the key derived
// from the text. The data is padded to 16-byte blocks before the cipher's own padding, so it
// carries two layers: n bytes encrypt to 16 * (n / 16 + 2) bytes. Decryption checks and
// removes both, so a wrong key text or damaged data almost always fails instead of giving
// garbage (with two layers the odds of a wrong key passing are small, but not nil).

#include <cstdint>
#include <memory>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/zip/cipher/symmetric_algorithm.h"

namespace tessaryxml {

// 1 AES, 2 Twofish, any other number Blowfish.
std::unique_ptr<SymmetricAlgorithm2> makeCipherByNumber(int algorithm);

// A count of 0 empties out and answers true; a null key text or null bytes answer false.
bool encryptBytes(int algorithm, int keyBits, const char* keyText, const void* bytes,
                  uint32_t count, DataBuffer& out);
// False (out unchanged) when the padding of the decrypted bytes is not intact. That refuses
// almost every wrong key but not all: the format carries no integrity check, so now and then
// a wrong key gives padding that looks right, and its garbage is answered as data.
bool decryptBytes(int algorithm, int keyBits, const char* keyText, const void* bytes,
                  uint32_t count, DataBuffer& out);

// The input file is read whole and the output file replaced as a whole, never left half
// written. An empty input is encrypted to no file at all (true, nothing written) and
// decrypted to an empty output file. Failures are logged.
bool encryptFile(int algorithm, int keyBits, const char* keyText, const char* inputFileName,
                 const char* outputFileName, LogBase* log);
bool decryptFile(int algorithm, int keyBits, const char* keyText, const char* inputFileName,
                 const char* outputFileName, LogBase* log);

} // namespace tessaryxml
