#pragma once

// StreamingBuffer: a fixed ring of bytes between two stages. held + free = capacity; the
// read and write positions wrap to 0 at the capacity.

#include <cstdint>

namespace tessaryxml {

class StreamingBuffer {
public:
  StreamingBuffer() = default;
  StreamingBuffer(const StreamingBuffer&) = delete;
  StreamingBuffer& operator=(const StreamingBuffer&) = delete;
  virtual ~StreamingBuffer();

  // Frees any block and zeroes every field; n above 0 allocates a block of n bytes.
  void init(int32_t n);
  // Stores min(n, free) bytes and answers how many.
  uint32_t write(const unsigned char* bytes, uint32_t n);
  // The held bytes as at most two spans (the second from the block's start).
  void peek(const unsigned char*& first, uint32_t& firstLength, const unsigned char*& second,
            uint32_t& secondLength) const;
  // Drops min(n, held) bytes from the front.
  void consume(uint32_t n);

  uint32_t capacity() const { return capacity_; }
  uint32_t freeBytes() const { return free_; }
  uint32_t heldBytes() const { return held_; }
  uint32_t readPosition() const { return readPos_; }
  uint32_t writePosition() const { return writePos_; }

private:
  unsigned char* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t free_ = 0;
  uint32_t writePos_ = 0;
  uint32_t held_ = 0;
  uint32_t readPos_ = 0;
};

} // namespace tessaryxml
