#pragma once

// CipherBlockBuffer: a block of whole 16-byte blocks for callers that bring their own buffers
// to the ciphers. The capacity is always a multiple of 16; new blocks are zero-filled, so the
// unused tail of the last block is never uninitialised memory.

#include <cstdint>

#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {

class CipherBlockBuffer {
public:
  CipherBlockBuffer() = default;
  CipherBlockBuffer(const CipherBlockBuffer&) = delete;
  CipherBlockBuffer& operator=(const CipherBlockBuffer&) = delete;

  // Drops the old block for a zeroed one of n rounded up to 16; length 0. False (and empty)
  // when the memory cannot be had.
  bool resize(uint32_t n);
  void clear();

  unsigned char* data() { return data_.get(); }
  const unsigned char* data() const { return data_.get(); }
  uint32_t length() const { return length_; }
  uint32_t capacity() const { return capacity_; }
  // False beyond the capacity.
  bool setLength(uint32_t n);

private:
  ByteBlock data_;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
};

} // namespace tessaryxml
