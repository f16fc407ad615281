/*
 * Allocates, empties and sets the used length of the zeroed block, keeping length within capacity.
 */
#include "tessaryxml/zip/cipher/cipher_block_buffer.h"

#include <cstdlib>

namespace tessaryxml {

bool CipherBlockBuffer::resize(uint32_t n) {
  clear();
  // Computed in 64 bits so that the rounding cannot wrap: 17 gives 32, while 0xFFFFFFF1 gives 2^32
  // and is refused below.
  const uint64_t rounded = (uint64_t(n) + 15) & ~uint64_t(15);
  if (rounded == 0) return true;
  if (rounded > UINT32_MAX) return false;
  data_.reset(static_cast<unsigned char*>(std::calloc(rounded, 1)));
  if (!data_) return false;
  capacity_ = static_cast<uint32_t>(rounded);
  return true;
}

void CipherBlockBuffer::clear() {
  data_.reset();
  length_ = 0;
  capacity_ = 0;
}

bool CipherBlockBuffer::setLength(uint32_t n) {
  if (n > capacity_) return false;
  length_ = n;
  return true;
}

} // namespace tessaryxml
