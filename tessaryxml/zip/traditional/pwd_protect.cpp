/*
 * Encrypts and decrypts bytes in place with a key stream that depends on the password and on every
 * plain byte already passed through. The three keys are the shared state: initKeys derives them
 * from the password, and each later byte moves them on. makeHeader resets the keys itself, while
 * checkHeader starts from the current ones, so a reader calls initKeys first. Both leave the keys
 * twelve bytes further, and the data has to follow through the same object.
 */
#include "tessaryxml/zip/traditional/pwd_protect.h"

#include <sys/random.h>

#include <chrono>
#include <random>

#include "tessaryxml/zip/crc32/zip_crc.h"

namespace tessaryxml {
namespace {

// The header's ten filler bytes only have to be unpredictable: they come from the system's
// random source, with a clock-seeded generator should that source fail.
void randomBytes(unsigned char* out, size_t n) {
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop continues behind those already
  // filled.
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  if (got == n) return;
  std::minstd_rand gen(
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (; got < n; ++got)
    out[got] = static_cast<unsigned char>(gen() >> 6);
}

} // namespace

void PwdProtect::initKeys() {
  keys_[0] = 0x12345678u;
  keys_[1] = 0x23456789u;
  keys_[2] = 0x34567890u;
  const auto* p = reinterpret_cast<const unsigned char*>(password_.getString());
  for (int32_t i = 0; i < password_.getSize(); ++i)
    updateKeys(p[i]);
}

// The order matters: the second key takes the new first key's low byte, and the third takes the
// new second key's top byte.
void PwdProtect::updateKeys(unsigned char byte) {
  keys_[0] = ZipCRC::step(keys_[0], byte);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
  keys_[2] = ZipCRC::step(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
}

void PwdProtect::encrypt(unsigned char* bytes, int64_t n) {
  if (!bytes) return;
  for (int64_t i = 0; i < n; ++i) {
    // The stream byte comes from the keys before this plain byte changes them; updating first
    // would break decryption.
    const unsigned char k = streamByte();
    updateKeys(bytes[i]);
    bytes[i] ^= k;
  }
}

void PwdProtect::decrypt(unsigned char* bytes, int64_t n) {
  if (!bytes) return;
  for (int64_t i = 0; i < n; ++i) {
    bytes[i] ^= streamByte();
    // The byte is plain by now, so the keys follow the same path as in encrypt.
    updateKeys(bytes[i]);
  }
}

void PwdProtect::makeHeader(uint32_t crc, unsigned char out[kHeaderSize]) {
  initKeys();
  randomBytes(out, kHeaderSize - 2);
  out[10] = static_cast<unsigned char>(crc >> 16);
  out[11] = static_cast<unsigned char>(crc >> 24);
  encrypt(out, kHeaderSize);
}

bool PwdProtect::checkHeader(const unsigned char header[kHeaderSize], uint32_t crc,
                             uint32_t dosTime, bool hasDataDescriptor) {
  unsigned char copy[kHeaderSize];
  for (int i = 0; i < kHeaderSize; ++i)
    copy[i] = header[i];
  decrypt(copy, kHeaderSize);
  const unsigned char expected =
      static_cast<unsigned char>(hasDataDescriptor ? (dosTime >> 8) : (crc >> 24));
  return copy[kHeaderSize - 1] == expected;
}

} // namespace tessaryxml
