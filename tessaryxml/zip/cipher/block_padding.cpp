#include "tessaryxml/zip/cipher/block_padding.h"

#include <cstdlib>

namespace tessaryxml::crypt {

void writePadding(unsigned char* tail, uint32_t n, int scheme) {
  const uint32_t count = static_cast<uint32_t>(paddedLength(n) - n);
  for (uint32_t i = 0; i < count; ++i) {
    if (scheme == 0 || (scheme == 1 && i == count - 1))
      tail[i] = static_cast<unsigned char>(count);
    else
      tail[i] = static_cast<unsigned char>(std::rand() & 0xFF);
  }
}

bool removePadding(DataBuffer& data, int scheme) {
  if (scheme == 2) return true;
  if (scheme != 0 && scheme != 1) return false;
  const uint32_t length = data.getSize();
  if (length == 0) return false;
  const unsigned char* bytes = data.data();
  const uint32_t b = bytes[length - 1];
  if (b == 0 || b > kPadBlock || b > length) return false;
  if (scheme == 0) {
    unsigned char differ = 0;
    for (uint32_t i = length - b; i < length; ++i)
      differ |= static_cast<unsigned char>(bytes[i] ^ b);
    if (differ != 0) return false;
  }
  if (data.isBorrowed()) {
    // A borrowed block cannot take a new length: keep an owned copy of the data part.
    DataBuffer copy;
    if (!copy.setData(bytes, length - b)) return false;
    data.takeFrom(copy);
    return true;
  }
  return data.setLength(length - b);
}

unsigned char* prepareOutput(DataBuffer& out, uint32_t n, uint32_t spare) {
  if (out.isBorrowed()) out.clear();
  // At least one byte, so that even an empty result has a block of its own.
  const uint64_t wanted = uint64_t(n) + spare > 0 ? uint64_t(n) + spare : 1;
  if (wanted > UINT32_MAX) return nullptr;
  if (!out.ensureCapacity(static_cast<uint32_t>(wanted)) || out.mutableData() == nullptr)
    return nullptr;
  out.setLength(n);
  return out.mutableData();
}

} // namespace tessaryxml::crypt
