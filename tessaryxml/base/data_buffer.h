#pragma once

// DataBuffer: the component's binary byte buffer. It owns its block or borrows memory it
// never frees and never writes; the first growth of a borrowed buffer copies the bytes into
// an owned block. Lengths are 32-bit: every length computation is checked, and an operation
// that would pass 4 GiB, or that cannot get memory, changes nothing and reports failure.
//
// Appends grow by at least 20000 bytes and, once the buffer is large, by half its length,
// so building a buffer byte by byte costs O(n) in total.

#include <cstdint>

#include "platform/com/variant.h"
#include "tessaryxml/base/log_base.h"

namespace tessaryxml {

class DataBuffer {
public:
  DataBuffer() = default;
  // A zero-filled block of the given capacity, length 0.
  explicit DataBuffer(uint32_t capacity);
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;
  virtual ~DataBuffer();

  const unsigned char* data() const { return data_; }
  // Writable bytes; null while the buffer borrows its memory.
  unsigned char* mutableData() { return borrowed_ ? nullptr : data_; }
  uint32_t getSize() const { return length_; }
  uint32_t capacity() const { return capacity_; }
  bool isBorrowed() const { return borrowed_; }

  // Frees the block unless borrowed; length and capacity 0, the borrowed flag unchanged.
  void clear();
  // Refers to n bytes without owning them.
  void borrow(const void* bytes, uint32_t n);
  // Takes ownership of a block from the C allocator.
  void adopt(void* block, uint32_t n);
  // Hands the owned block (from the C allocator, getSize() bytes in use) to the caller and
  // leaves the buffer empty; null, with the buffer unchanged, when it borrows or holds none.
  unsigned char* detachBlock();
  // Moves the other's block, length, capacity and borrowed flag into this one.
  void takeFrom(DataBuffer& other);
  // An owned copy of exactly n bytes.
  bool setData(const void* bytes, uint32_t n);
  bool assign(const DataBuffer& other);

  // Reallocates to exactly n when the capacity is below n.
  bool ensureCapacity(uint32_t n);
  // Both answer the new length; on failure nothing is appended and the old length comes back.
  uint32_t appendByte(unsigned char byte) {
    if (length_ == capacity_) return appendByteGrowing(byte);
    data_[length_++] = byte;
    return length_;
  }
  uint32_t append(const void* bytes, uint32_t n);
  // Appends all n bytes, or nothing and false.
  bool appendAll(const void* bytes, uint32_t n) {
    const uint32_t before = length_;
    return n == 0 || append(bytes, n) - before == n;
  }
  void removeFront(uint32_t n);
  // Sets the length within the capacity (for bytes written through mutableData).
  bool setLength(uint32_t n);

  // Loads a whole file; files of 2 GiB and more are refused.
  bool loadFile(const char* fileName, LogBase* log);
  bool loadFile(const char16_t* fileName, LogBase* log);

  // A one-dimensional array of bytes (VT_ARRAY | VT_UI1, lower bound 0) holding a copy, or
  // VT_NULL for an empty buffer. False when the array cannot be made (out is then empty).
  bool toVariant(VARIANT* out) const;
  // Appends the bytes a VARIANT carries: a string's UTF-16 code units, an array's data, or
  // an object's default value (followed at most 8 objects deep); other types carry none.
  // False when the bytes cannot be taken (see appendSafeArray) or the objects go too deep.
  bool appendVariant(const VARIANT* v);
  // Each UTF-16 code unit as two bytes, low byte first.
  bool appendBstr(BSTR s);
  // The raw data of an array of plain values. Arrays of strings, VARIANTs and interface
  // pointers are refused: their raw bytes are addresses.
  bool appendSafeArray(SAFEARRAY* a);

  // Appends 1..16 bytes so the length becomes a multiple of 16: scheme 0 n bytes of value n,
  // scheme 1 n-1 random bytes and n, scheme 2 n random bytes; other schemes nothing.
  bool padToBlock(int scheme);
  // Schemes 0 and 1: drops as many bytes as the last byte says (all of them when it says
  // more than there are). Other schemes and an empty buffer: unchanged.
  void unpadBlock(int scheme);

private:
  uint32_t appendByteGrowing(unsigned char byte);
  void release();
  bool reallocate(uint64_t newCapacity);
  bool loadOpened(int fd, const char* fileName, LogBase* log);
  bool appendVariantAt(const VARIANT* v, int depth);

  bool borrowed_ = false;
  unsigned char* data_ = nullptr;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
};

} // namespace tessaryxml
