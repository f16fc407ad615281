/*
 * Builds, parses and recognises the header in a raw byte array, reading and writing its 32-bit
 * fields as little-endian on every host.
 */
#include "tessaryxml/zip/cipher/crypt_header.h"

#include <cstring>

#include "tessaryxml/zip/cipher/byte_order.h"

namespace tessaryxml {
namespace {

// All eight bytes are written, but recognition compares only the seven letters.
constexpr char kMagic[8] = {'t', 'e', 's', 's', 'a', 'r', 'y', 0};

} // namespace

CryptHeader::CryptHeader() {
  std::memset(bytes_, 0, sizeof bytes_);
  std::memcpy(bytes_, kMagic, sizeof kMagic);
  bytes_[10] = 1;
}

bool CryptHeader::parse(const void* bytes, uint32_t count) {
  if (!bytes || count < kSize) return false;
  std::memcpy(bytes_, bytes, kSize);
  return true;
}

bool CryptHeader::startsWithMagic(const void* bytes, uint32_t count) {
  // The count is tested first so that memcmp cannot read past a short input.
  return bytes && count >= kMagicLength && std::memcmp(bytes, kMagic, kMagicLength) == 0;
}

uint32_t CryptHeader::field(int offset) const {
  return crypt::loadLittle32(bytes_ + offset);
}

void CryptHeader::setField(int offset, uint32_t value) {
  crypt::storeLittle32(bytes_ + offset, value);
}

} // namespace tessaryxml
