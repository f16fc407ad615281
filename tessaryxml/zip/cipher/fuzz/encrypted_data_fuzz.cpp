// Encrypted data from outside: the encrypted-data header reader, the cipher facade's
// decryption of any bytes (headered or not, with and without a password), and decryption by
// algorithm number. Checks that nothing comes back longer than it could be and that the
// header's original length is honoured.
#include <cstdint>
#include <cstdlib>

#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/cipher_by_number.h"
#include "tessaryxml/zip/cipher/cls_aes_interop.h"
#include "tessaryxml/zip/cipher/crypt_header.h"
#include "tessaryxml/zip/twofish/two_fish.h"

using namespace tessaryxml;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void readHeader(const uint8_t* data, uint32_t size) {
  CryptHeader header;
  if (!header.parse(data, size)) {
    check(size < CryptHeader::size());
    return;
  }
  Rijndael2 aes;
  TwoFish twofish;
  BlowFish blowfish;
  aes.readHeader(header);
  twofish.readHeader(header);
  blowfish.readHeader(header);
  check(aes.keyBits() == 128 || aes.keyBits() == 192 || aes.keyBits() == 256);
  check(twofish.keyBits() == 128 || twofish.keyBits() == 192 || twofish.keyBits() == 256);
  check(blowfish.keyBits() >= 40 && blowfish.keyBits() <= 448 && blowfish.keyBits() % 8 == 0);
}

void decryptFacade(const uint8_t* data, uint32_t size, const char* password) {
  ClsAesInterop interop;
  if (password) interop.setPassword(password);
  DataBuffer in;
  in.borrow(data, size);
  DataBuffer out;
  const bool ok = interop.decryptData(in, out);
  if (!ok) check(out.getSize() == 0);
  if (ok && CryptHeader::startsWithMagic(data, size)) {
    CryptHeader header;
    check(header.parse(data, size));
    check(out.getSize() == header.originalLength());
  } else {
    check(out.getSize() <= size);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<uint32_t>(size);
  readHeader(data, n);
  decryptFacade(data, n, nullptr);
  decryptFacade(data, n, "password");

  // The first two bytes choose the algorithm and the key length; the rest is the data.
  if (size >= 2) {
    DataBuffer out;
    if (decryptBytes(data[0] % 4, data[1] * 2, "key", data + 2, n - 2, out))
      check(out.getSize() <= n - 2);
  }
  return 0;
}
