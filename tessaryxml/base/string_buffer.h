#pragma once

// StringBuffer: the component's one text type, a growable, owned, NUL-terminated run of
// bytes. UTF-8 inside the document tree, the ANSI code page (UTF-8 here) for file names and
// messages; binary bytes may sit inside, and the text operations stop at the first 0 byte.
//
// Growth: a buffer grows by its growth step, and the step then becomes half the new capacity
// (at most 500000). Once the step has reached that cap a growth still adds at least half the
// current length, so appending n bytes costs O(n) in total for any size. Lengths beyond the
// 32-bit model, or memory that cannot be had, throw std::bad_alloc, which the component's
// member frames catch.

#include <cstdint>

#include "platform/com/bstr.h"
#include "tessaryxml/base/ext_ptr_array.h"
#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {

class StringBuffer : public TessaryObject {
public:
  StringBuffer();
  // A step of 0 means 200. The capacity starts at the step.
  explicit StringBuffer(int32_t step);
  // A copy of a NUL-terminated text; null gives an empty buffer of capacity 4.
  StringBuffer(const char* text);
  // A UTF-16 text converted to the ANSI code page; null gives an empty buffer.
  explicit StringBuffer(const char16_t* wide);
  // n bytes (0 bytes included); a step of 0 means 200.
  StringBuffer(const void* bytes, int32_t n, int32_t step);
  StringBuffer(const StringBuffer& other);
  StringBuffer& operator=(const StringBuffer& other);
  ~StringBuffer() override;

  const char* getString() const { return data_; }
  int32_t getSize() const { return length_; }
  int32_t capacity() const { return capacity_; }
  int32_t growthStep() const { return step_; }
  bool isEmpty() const { return length_ == 0; }

  void clear();
  void appendChar(char c) {
    if (length_ + 1 >= capacity_) growFor(1, 0, true);
    data_[length_++] = c;
    data_[length_] = 0;
  }
  // n more bytes at the end for the caller to fill before any other call: the length grows
  // by n and the text ends after them.
  char* extend(int32_t n) {
    if (int64_t{length_} + n >= capacity_) growFor(n, 0, true);
    char* at = data_ + length_;
    length_ += n;
    data_[length_] = 0;
    return at;
  }
  void append(const char* text);
  void appendBytes(const void* bytes, int32_t count);
  void appendBuffer(const StringBuffer& other);
  void appendInt(int32_t value);
  void appendWide(const char16_t* wide);
  void prependText(const char* text);
  void appendHexDump(const void* bytes, int32_t count);
  // The system's text for an error number (strerror), then the whole buffer is trimmed.
  void appendSystemMessage(int code);
  // appendSystemMessage of the calling thread's errno.
  void appendLastError();
  void ensureCapacity(int32_t extra);
  // Hands the block to the caller and restarts with an empty block of the growth step.
  CharBlock detachData(int32_t* outLength = nullptr);
  // The text may point into this buffer.
  void setString(const char* text);
  void assign(const StringBuffer& other);
  // Takes the other's text, block and all, without a copy; the other is left empty.
  void takeData(StringBuffer& other);

  int32_t replaceAll(const char* find, const char* replacement);
  bool replaceFirst(const char* find, const char* replacement);
  void replaceChar(char a, char b);
  void removeChar(char c);
  void removeCharFrom(char c, int32_t start);
  void removeRange(int32_t start, int32_t count);
  void chopEnd(int32_t count);
  void trim();
  void stripControlChars();
  void toLower();
  void xmlEscape();
  void xmlEscapeText();
  // Keeps what follows the last "/" or "\".
  void stripDirectory();

  char charAt(int32_t index) const;
  char lastChar() const { return length_ > 0 ? data_[length_ - 1] : 0; }
  bool equals(const char* text) const;
  bool equalsNoCase(const char* text) const;
  int compare(const char* text) const;
  bool contains(const char* text) const;
  bool containsNoCase(const char* text) const;

  // The bytes converted from the ANSI code page to UTF-16; empty (not null) for an empty
  // buffer.
  com::Bstr toBstr() const;

  // Cuts the text at every byte of the delimiter set; the pieces belong to the caller.
  void split(ExtPtrArray<StringBuffer>& out, const char* delimiters, bool quotes,
             bool escapes) const;

private:
  void init(int32_t capacity, int32_t step);
  // Makes room for n more bytes when length + n >= capacity; the new capacity is
  // length + step + n + pad, and a halving growth updates the step.
  void growFor(int64_t n, int64_t pad, bool halveStep);

  char* data_;
  int32_t capacity_;
  int32_t length_;
  int32_t step_;
};

// The decimal form of a number in a shared buffer that the calling thread's next call
// overwrites.
const char* intToText(int32_t value);

} // namespace tessaryxml
