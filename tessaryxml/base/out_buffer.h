#pragma once

// The writer's output: one growable block that doubles when full, so writing a document is
// a run of memcpy calls into it. The finished bytes are appended to the caller's StringBuffer
// in one chunk; or, given a sink, the block is handed to the sink whenever it fills and is
// then written again from its start, so that a large text never lies in memory whole.

#include <cstdlib>
#include <cstring>
#include <new>

#include "tessaryxml/base/large_pages.h"

namespace tessaryxml {

class OutBuffer {
public:
  // Where a buffer writing in chunks sends them.
  class Sink {
  public:
    // Takes bytes from the front of data: all of them when last, else all or all but an
    // unfinished end that comes again at the front of the next chunk. May change the bytes it
    // takes; answers how many it took.
    virtual size_t take(char* data, size_t size, bool last) = 0;

  protected:
    ~Sink() = default;
  };

  OutBuffer() = default;
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;
  ~OutBuffer() { std::free(data_); }

  const char* data() const { return data_; }
  char* mutableData() { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return cap_; }
  // Empty again, keeping the memory for the next text.
  void clear() {
    size_ = 0;
    lastSent_ = 0;
  }
  // Bytes past n dropped.
  void truncate(size_t n) {
    if (n < size_) size_ = n;
  }
  // Empty, with its memory given back.
  void freeMemory() {
    std::free(data_);
    data_ = nullptr;
    size_ = cap_ = 0;
    lastSent_ = 0;
  }
  // The last byte written, sent or not.
  char last() const { return size_ ? data_[size_ - 1] : lastSent_; }

  // From now on (until set to null) a full buffer goes to sink, and grows only for a single
  // reservation larger than it. flush() sends what is left.
  void setSink(Sink* sink) {
    // Room for more than an unfinished character, so that every full chunk sends something.
    if (sink) reserve(4096);
    sink_ = sink;
  }
  void flush() {
    if (sink_ && size_) send(true);
  }

  void reserve(size_t extra) {
    if (cap_ - size_ < extra) grow(extra);
  }
  // A reservation that only spares later growth: none beyond the capacity while writing in
  // chunks.
  void reserveHint(size_t extra) {
    if (!sink_ || extra <= cap_) reserve(extra);
  }
  void append(const char* bytes, size_t n) {
    if (cap_ - size_ < n) {
      appendBeyond(bytes, n);
      return;
    }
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
    if (sink_ && size_) {
      send(false);
      if (cap_ - size_ >= extra) return;
    }
    size_t cap = cap_ ? cap_ * 2 : 4096;
    while (cap - size_ < extra)
      cap *= 2;
    char* p = static_cast<char*>(std::realloc(data_, cap));
    if (!p) throw std::bad_alloc();
    data_ = p;
    cap_ = cap;
    adviseLargePages(p, cap);
  }

  // An append larger than the room left: while writing in chunks, a run of full chunks.
  [[gnu::noinline]] void appendBeyond(const char* bytes, size_t n) {
    if (sink_) {
      while (cap_ - size_ < n) {
        const size_t room = cap_ - size_;
        std::memcpy(data_ + size_, bytes, room);
        size_ = cap_;
        bytes += room;
        n -= room;
        send(false);
      }
    } else {
      grow(n);
    }
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
  }
  [[gnu::noinline]] void send(bool last) {
    lastSent_ = data_[size_ - 1];
    const size_t taken = sink_->take(data_, size_, last);
    std::memmove(data_, data_ + taken, size_ - taken);
    size_ -= taken;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
  Sink* sink_ = nullptr;
  char lastSent_ = 0;
};

} // namespace tessaryxml
