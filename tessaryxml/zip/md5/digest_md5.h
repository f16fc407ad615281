#pragma once

// MD5 (RFC 1321). HmacMD5 carries the digest steps over a caller's context (plain MD5 despite
// its name: no key is mixed in); DigestMD5 digests a whole text or buffer at once.

#include <cstddef>
#include <cstdint>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

// 88 bytes: the state words, the message length in bits (low word first) and the input
// waiting for a whole 64-byte block.
struct MD5Context {
  uint32_t state[4];
  uint32_t bitCount[2];
  unsigned char block[64];
};

class HmacMD5 {
public:
  virtual ~HmacMD5() = default;

  void init(MD5Context& ctx) const;
  void update(MD5Context& ctx, const void* bytes, size_t count) const;
  // Writes the 16-byte digest and wipes the context.
  void final(MD5Context& ctx, unsigned char digest[16]) const;
};

class DigestMD5 {
public:
  virtual ~DigestMD5() = default;

  // The text's bytes up to its length (not its NUL).
  void digestText(const StringBuffer& text, unsigned char digest[16]) const;
  void digestBytes(const DataBuffer& data, unsigned char digest[16]) const;
};

// MD5 of any bytes in one call.
void md5Of(const void* bytes, size_t count, unsigned char digest[16]);

} // namespace tessaryxml
