/*
 * Keeps bytes in a fixed block used as a ring: write adds at writePos_, peek shows what is held
 * without removing it, and consume frees it from readPos_. held_ + free_ stays equal to capacity_.
 */
#include "tessaryxml/zip/pipeline/streaming_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tessaryxml {

StreamingBuffer::~StreamingBuffer() {
  std::free(data_);
}

void StreamingBuffer::init(int32_t n) {
  std::free(data_);
  data_ = nullptr;
  capacity_ = free_ = writePos_ = held_ = readPos_ = 0;
  if (n <= 0) return;
  data_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n)));
  if (!data_) throw std::bad_alloc();
  capacity_ = free_ = static_cast<uint32_t>(n);
}

uint32_t StreamingBuffer::write(const unsigned char* bytes, uint32_t n) {
  const uint32_t k = std::min(n, free_);
  if (k == 0 || !bytes) return 0;
  // An empty ring starts again at the front, so the next bytes lie in one run.
  if (held_ == 0) {
    readPos_ = 0;
    writePos_ = 0;
  }
  // Up to the block's end first, the rest from its start (free space never overlaps held).
  const uint32_t head = std::min(k, capacity_ - writePos_);
  std::memcpy(data_ + writePos_, bytes, head);
  std::memcpy(data_, bytes + head, k - head);
  // With capacity 10, writePos_ 8 and k 5, 2 bytes go to the end and 3 to the start, leaving
  // writePos_ at 3.
  writePos_ = (writePos_ + k) % capacity_;
  held_ += k;
  free_ -= k;
  return k;
}

void StreamingBuffer::peek(const unsigned char*& first, uint32_t& firstLength,
                           const unsigned char*& second, uint32_t& secondLength) const {
  first = second = nullptr;
  firstLength = secondLength = 0;
  if (held_ == 0) return;
  first = data_ + readPos_;
  firstLength = std::min(held_, capacity_ - readPos_);
  if (firstLength < held_) {
    second = data_;
    secondLength = held_ - firstLength;
  }
}

void StreamingBuffer::consume(uint32_t n) {
  // The clamp also turns n into 0 for a ring without a block, so the modulo never divides by zero.
  n = std::min(n, held_);
  if (n == 0) return;
  readPos_ = (readPos_ + n) % capacity_;
  held_ -= n;
  free_ += n;
}

} // namespace tessaryxml
