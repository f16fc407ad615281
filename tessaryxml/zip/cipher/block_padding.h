#pragma once

// The ciphers' 16-byte block padding. Adding padding follows the data buffer's schemes
// (0: n bytes of value n; 1: n - 1 random bytes and n; 2: n random bytes), so that what the
// ciphers write matches DataBuffer::padToBlock byte for byte. Removing it is checked: a tail
// that no padding of the scheme could have made - as decrypting under a wrong key gives -
// is refused instead of cutting the data at a random length.

#include <cstdint>

#include "tessaryxml/base/data_buffer.h"

namespace tessaryxml::crypt {

constexpr uint32_t kPadBlock = 16;

inline bool isPaddingScheme(int scheme) {
  return scheme >= 0 && scheme <= 2;
}

// The padded length of n bytes: the next multiple of 16 above n (n + 16 when n is one).
inline uint64_t paddedLength(uint32_t n) {
  return uint64_t(n) + (kPadBlock - n % kPadBlock);
}

// Writes the paddedLength(n) - n bytes of padding for n bytes of data at tail.
void writePadding(unsigned char* tail, uint32_t n, int scheme);

// Scheme 0: the last byte b is 1..16 and so are the b bytes it covers; scheme 1: the last
// byte is 1..16 and no more than the length; scheme 2 carries no length and is kept.
// False (buffer unchanged) when the tail is not such padding.
bool removePadding(DataBuffer& data, int scheme);

// Gives the buffer an owned, writable block of exactly n bytes in use; null on failure.
unsigned char* prepareOutput(DataBuffer& out, uint32_t n, uint32_t spare = 0);

} // namespace tessaryxml::crypt
