/*
 * Holds a growable run of bytes in a C-allocated block, or points at memory that belongs to
 * someone else. Appends, padding and ensureCapacity all grow through reallocate, which also turns
 * borrowed memory into an owned copy. Methods that replace the content call release first and then
 * set pointer, length, capacity and flag together. Both loadFile forms open the file and leave the
 * rest to loadOpened, which adopts a block of the file's size and reads into it. Failures are
 * reported by return value, not by exceptions of the buffer's own.
 */
#include "tessaryxml/base/data_buffer.h"

#include "tessaryxml/base/large_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/bstr.h"
#include "tessaryxml/base/native_path.h"

namespace tessaryxml {
namespace {

// The largest length the 32-bit fields can hold, kept in 64 bits so that sums are compared before
// they are narrowed.
constexpr uint64_t kMaxLength = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kAppendStep = 20000;
// File sizes are signed 32-bit in the component's model.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFF;

void logSystemError(LogBase* log, int code) {
  if (!log) return;
  StringBuffer text;
  text.appendSystemMessage(code);
  log->logError(text.getString());
}

void logFileItems(LogBase* log, const char* fileName) {
  if (!log) return;
  log->logData("filename", fileName);
  std::string dir(1199, '\0');
  if (getcwd(dir.data(), dir.size()))
    log->logData("current_dir", dir.c_str());
  else
    log->logData("current_dir", "");
}

// A pipe without a writer must not keep the caller waiting; its size reads as 0.
int openForLoading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

// A failed allocation is not reported: the buffer is then empty with capacity 0.
DataBuffer::DataBuffer(uint32_t capacity) {
  if (capacity == 0) return;
  data_ = static_cast<unsigned char*>(std::calloc(capacity, 1));
  if (data_) capacity_ = capacity;
}

DataBuffer::~DataBuffer() {
  release();
}

// Length, capacity and the borrowed flag keep their old values, so a caller that goes on using the
// buffer must set them itself.
void DataBuffer::release() {
  if (!borrowed_) std::free(data_);
  data_ = nullptr;
}

void DataBuffer::clear() {
  release();
  length_ = 0;
  capacity_ = 0;
}

// The memory must stay valid for as long as the buffer refers to it. Capacity equals length, so an
// append right after this finds no room and goes through reallocate.
void DataBuffer::borrow(const void* bytes, uint32_t n) {
  release();
  // Borrowed bytes are only ever read; the first growth copies them.
  data_ = static_cast<unsigned char*>(const_cast<void*>(bytes));
  borrowed_ = true;
  length_ = capacity_ = data_ ? n : 0;
}

// The block must not be the one already held, because release frees that one first.
void DataBuffer::adopt(void* block, uint32_t n) {
  release();
  data_ = static_cast<unsigned char*>(block);
  borrowed_ = false;
  length_ = capacity_ = data_ ? n : 0;
}

void DataBuffer::takeFrom(DataBuffer& other) {
  // Without this test release would free the very block that is to be kept.
  if (&other == this) return;
  release();
  data_ = other.data_;
  length_ = other.length_;
  capacity_ = other.capacity_;
  borrowed_ = other.borrowed_;
  // The other buffer must forget the block, or both destructors would free it.
  other.data_ = nullptr;
  other.length_ = other.capacity_ = 0;
  other.borrowed_ = false;
}

unsigned char* DataBuffer::detachBlock() {
  if (borrowed_ || !data_) return nullptr;
  unsigned char* block = data_;
  data_ = nullptr;
  length_ = capacity_ = 0;
  return block;
}

// The copy is made before release, so bytes may lie in this buffer's own block, and a failure
// leaves the old content in place.
bool DataBuffer::setData(const void* bytes, uint32_t n) {
  unsigned char* copy = nullptr;
  if (n > 0) {
    if (!bytes) return false;
    copy = static_cast<unsigned char*>(std::malloc(n));
    if (!copy) return false;
    std::memcpy(copy, bytes, n);
  }
  release();
  data_ = copy;
  borrowed_ = false;
  length_ = capacity_ = n;
  return true;
}

bool DataBuffer::assign(const DataBuffer& other) {
  if (&other == this) return true;
  unsigned char* copy = nullptr;
  if (other.capacity_ > 0) {
    // Spare room is reproduced too: the copy gets the other's capacity, though only its length in
    // bytes is filled.
    copy = static_cast<unsigned char*>(std::malloc(other.capacity_));
    if (!copy) return false;
    if (other.length_ > 0) std::memcpy(copy, other.data_, other.length_);
  }
  release();
  data_ = copy;
  borrowed_ = false;
  length_ = other.length_;
  capacity_ = other.capacity_;
  return true;
}

bool DataBuffer::reallocate(uint64_t newCapacity) {
  // A capacity below the length would cut off data, so it is refused.
  if (newCapacity > kMaxLength || newCapacity < length_) return false;
  // At least one byte is requested, because the allocator may answer null for size 0, which would
  // look like a failure.
  const size_t size = static_cast<size_t>(std::max<uint64_t>(newCapacity, 1));
  unsigned char* block;
  // Borrowed memory must not be passed to realloc, so it is copied into a new block and left
  // alone.
  if (borrowed_ || !data_) {
    block = static_cast<unsigned char*>(std::malloc(size));
    if (!block) return false;
    if (length_ > 0) std::memcpy(block, data_, length_);
  } else {
    block = static_cast<unsigned char*>(std::realloc(data_, size));
    // After a failed realloc the old block is still valid, and no field has been changed yet.
    if (!block) return false;
  }
  data_ = block;
  borrowed_ = false;
  capacity_ = static_cast<uint32_t>(newCapacity);
  return true;
}

bool DataBuffer::ensureCapacity(uint32_t n) {
  return capacity_ >= n || reallocate(n);
}

uint32_t DataBuffer::appendByteGrowing(unsigned char byte) {
  {
    // The larger of 20000 more bytes and half as much again: length 0 grows to 20000, length
    // 100000 to 150000. The half takes over above 40000.
    const uint64_t grown =
        std::max<uint64_t>(uint64_t(length_) + kAppendStep, uint64_t(length_) + length_ / 2);
    if (length_ == kMaxLength || !reallocate(std::min(grown, kMaxLength))) return length_;
  }
  data_[length_++] = byte;
  return length_;
}

uint32_t DataBuffer::append(const void* bytes, uint32_t n) {
  if (n == 0 || !bytes) return length_;
  const uint64_t needed = uint64_t(length_) + n;
  if (needed > kMaxLength) return length_;
  if (capacity_ < needed) {
    // A large piece gets just the room it needs, unless growth by half gives more: 50000 bytes
    // added to 100 ask for 50100, while 10 bytes added to 200000 ask for 300000.
    uint64_t grown = n >= kAppendStep ? needed : uint64_t(length_) + kAppendStep;
    grown = std::max(grown, uint64_t(length_) + length_ / 2);
    // The source may lie inside this buffer's own block.
    const bool inside = data_ && bytes >= data_ && bytes < data_ + length_;
    // reallocate may move the block, so the source is remembered as an offset and turned back into
    // a pointer afterwards.
    const size_t offset = inside ? static_cast<const unsigned char*>(bytes) - data_ : 0;
    if (!reallocate(std::min(grown, kMaxLength))) return length_;
    if (inside) bytes = data_ + offset;
  }
  std::memmove(data_ + length_, bytes, n);
  length_ += n;
  return length_;
}

void DataBuffer::removeFront(uint32_t n) {
  if (n == 0) return;
  if (n >= length_) {
    length_ = 0;
    return;
  }
  if (borrowed_) {
    // Borrowed memory is never written: look further into it instead.
    data_ += n;
    // The start has moved up by n, so the capacity shrinks by n to keep the end where it was.
    capacity_ -= n;
  } else {
    // An owned pointer must stay at the start of its block for free and realloc, so the bytes move
    // instead.
    std::memmove(data_, data_ + n, length_ - n);
  }
  length_ -= n;
}

bool DataBuffer::setLength(uint32_t n) {
  if (n > capacity_ || borrowed_) return false;
  // Raising the length exposes whatever the block holds there; nothing is cleared.
  length_ = n;
  return true;
}

// Takes over fd and closes it on every path. A null fileName only leaves out the file name and
// directory entries in the log.
bool DataBuffer::loadOpened(int fd, const char* fileName, LogBase* log) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    logSystemError(log, errno);
    close(fd);
    return false;
  }
  // Opening a directory for reading succeeds, so it has to be caught here.
  if (S_ISDIR(st.st_mode)) {
    logSystemError(log, EISDIR);
    if (fileName) logFileItems(log, fileName);
    close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    if (log) log->logError("File is too large to load (2 GiB or more)");
    if (fileName) logFileItems(log, fileName);
    close(fd);
    return false;
  }
  const auto size = static_cast<uint32_t>(st.st_size);
  if (size == 0) {
    close(fd);
    return true;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size));
  if (!block) {
    logSystemError(log, ENOMEM);
    close(fd);
    return false;
  }
  adviseLargePages(block, size);
  adopt(block, size);
  uint32_t got = 0;
  bool ok = true;
  while (got < size) {
    const ssize_t n = read(fd, block + got, size - got);
    // A signal interrupted the read before any byte arrived, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      logSystemError(log, errno);
      if (fileName) logFileItems(log, fileName);
      ok = false;
      break;
    }
    // The file ended before the size that fstat gave; the test after the loop reports it.
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  if (ok && got < size) {
    if (log) log->logError("Failed to read the entire file");
    ok = false;
  }
  close(fd);
  return ok;
}

bool DataBuffer::loadFile(const char* fileName, LogBase* log) {
  clear();
  // clear leaves this flag alone, and the paths that never reach adopt would otherwise keep it
  // set.
  borrowed_ = false;
  if (!fileName || !*fileName) {
    if (log) log->logError("Cannot load binary data file, filename is NULL or empty");
    return false;
  }
  const int fd = openForLoading(nativePath(fileName));
  if (fd < 0) {
    logSystemError(log, errno);
    logFileItems(log, fileName);
    return false;
  }
  return loadOpened(fd, fileName, log);
}

bool DataBuffer::loadFile(const char16_t* fileName, LogBase* log) {
  clear();
  borrowed_ = false;
  if (!fileName || !*fileName) {
    if (log) log->logError("Cannot load binary data file, filename is NULL or empty");
    return false;
  }
  const int fd = openForLoading(nativePath(com::toUtf8(fileName).c_str()));
  if (fd < 0) {
    logSystemError(log, errno);
    return false;
  }
  return loadOpened(fd, nullptr, log);
}

bool DataBuffer::padToBlock(int scheme) {
  if (scheme < 0 || scheme > 2) return true;
  // Between 1 and 16, never 0: length 20 gets 12 bytes, and length 32 gets a whole block of 16.
  const uint32_t n = 16 - (length_ % 16);
  if (uint64_t(length_) + n > kMaxLength) return false;
  if (!ensureCapacity(length_ + n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char b;
    if (scheme == 0 || (scheme == 1 && i == n - 1))
      b = static_cast<unsigned char>(n);
    else
      b = static_cast<unsigned char>(std::rand() & 0xFF);
    data_[length_ + i] = b;
  }
  length_ += n;
  return true;
}

void DataBuffer::unpadBlock(int scheme) {
  if ((scheme != 0 && scheme != 1) || length_ == 0) return;
  const uint32_t b = data_[length_ - 1];
  // Length 32 with a last byte of 12 goes back to 20; a last byte of 0 drops nothing.
  length_ = b >= length_ ? 0 : length_ - b;
}

} // namespace tessaryxml
