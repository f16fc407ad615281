#pragma once

// The writer's output: one growable block that doubles when full, so writing a document is
// a run of memcpy calls into it. The finished bytes are appended to the caller's StringBuffer
// in one piece.

#include <cstdlib>
#include <cstring>
#include <new>

#include "tessaryxml/base/large_pages.h"

namespace tessaryxml {

class OutBuffer {
public:
  OutBuffer() = default;
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;
  ~OutBuffer() { std::free(data_); }

  const char* data() const { return data_; }
  char* mutableData() { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return cap_; }
  // Empty again, keeping the memory for the next text.
  void clear() { size_ = 0; }
  // Bytes past n dropped.
  void truncate(size_t n) {
    if (n < size_) size_ = n;
  }
  // Empty, with its memory given back.
  void freeMemory() {
    std::free(data_);
    data_ = nullptr;
    size_ = cap_ = 0;
  }
  char last() const { return size_ ? data_[size_ - 1] : 0; }

  void reserve(size_t extra) {
    if (cap_ - size_ < extra) grow(extra);
  }
  void append(const char* bytes, size_t n) {
    reserve(n);
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
  }
  template <size_t N> void appendLiteral(const char (&text)[N]) { append(text, N - 1); }
  void appendChar(char c) {
    reserve(1);
    data_[size_++] = c;
  }
  // n more bytes in use, to be written by the caller through the pointer answered.
  char* extend(size_t n) {
    reserve(n);
    char* at = data_ + size_;
    size_ += n;
    return at;
  }

private:
  void grow(size_t extra) {
    size_t cap = cap_ ? cap_ * 2 : 4096;
    while (cap - size_ < extra)
      cap *= 2;
    char* p = static_cast<char*>(std::realloc(data_, cap));
    if (!p) throw std::bad_alloc();
    data_ = p;
    cap_ = cap;
    adviseLargePages(p, cap);
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
};

} // namespace tessaryxml
