/*
 * Keeps text or raw bytes in one malloc block, with a 0 byte after the length_ bytes in use so
 * that C string functions can read it. The appends make room through growFor first, then copy,
 * then move length_ and the end byte; growFor may move the block, so pointers into it do not
 * outlast a growth. Methods that go by length_ keep embedded 0 bytes, while those that use strlen
 * or strstr see only the text before the first one. A size beyond int32_t or a failed allocation
 * throws std::bad_alloc.
 */
#include "tessaryxml/base/string_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <strings.h>

#include "platform/com/bstr.h"
#include "tessaryxml/base/text_match.h"

namespace tessaryxml {
namespace {

constexpr int32_t kDefaultStep = 200;
// Limit for the step when growFor raises it; a larger step given to a constructor stays as it is.
constexpr int32_t kMaxStep = 500000;
constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max();

// Zero is refused as well, because the callers write an end byte into the first place.
char* allocate(int64_t n) {
  if (n <= 0 || n > kMaxCapacity) throw std::bad_alloc();
  auto* p = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
  if (!p) throw std::bad_alloc();
  return p;
}

// The maximum itself is refused too, so that n + 1, with the end byte, still fits in an int32_t.
int32_t checkedLength(size_t n) {
  if (n >= static_cast<size_t>(kMaxCapacity)) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}

// Bounded search: the text's length is known, so no call rescans it from the start.
const char* findBytes(const char* text, size_t textLength, const char* find, size_t findLength) {
  if (findLength == 0 || findLength > textLength) return nullptr;
  // The last place where a match can start: with 10 bytes of text and 3 to find it is offset 7, so
  // the first memchr looks at 8 bytes and memcmp never reads past the end.
  const char* last = text + (textLength - findLength);
  for (const char* p = text; p <= last; ++p) {
    p = static_cast<const char*>(std::memchr(p, find[0], static_cast<size_t>(last - p) + 1));
    if (!p) return nullptr;
    if (std::memcmp(p + 1, find + 1, findLength - 1) == 0) return p;
  }
  return nullptr;
}

bool isTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

StringBuffer::StringBuffer() {
  init(kDefaultStep, kDefaultStep);
}

StringBuffer::StringBuffer(int32_t step) {
  const int32_t s = step > 0 ? step : kDefaultStep;
  init(s, s);
}

StringBuffer::StringBuffer(const char* text) {
  if (!text) {
    init(4, kDefaultStep);
    return;
  }
  const int32_t n = checkedLength(std::strlen(text));
  // An exact fit, so the first byte appended later makes the block grow.
  init(n + 1, kDefaultStep);
  std::memcpy(data_, text, n + 1);
  length_ = n;
}

StringBuffer::StringBuffer(const char16_t* wide) {
  if (!wide) {
    init(4, kDefaultStep);
    return;
  }
  // The ANSI code page is UTF-8.
  const std::string converted = com::toUtf8(wide);
  const int32_t n = checkedLength(converted.size());
  init(n + 1, kDefaultStep);
  std::memcpy(data_, converted.c_str(), n + 1);
  length_ = n;
}

StringBuffer::StringBuffer(const void* bytes, int32_t n, int32_t step) {
  if (!bytes || n < 0) n = 0;
  // Widened before the addition, since n + 1 would overflow for the largest int32_t.
  if (int64_t(n) + 1 > kMaxCapacity) throw std::bad_alloc();
  init(n + 1, step > 0 ? step : kDefaultStep);
  if (n > 0) std::memcpy(data_, bytes, n);
  length_ = n;
  data_[n] = 0;
}

StringBuffer::StringBuffer(const StringBuffer& other) : TessaryObject(other) {
  init(other.length_ + 1, other.step_);
  std::memcpy(data_, other.data_, other.length_ + 1);
  length_ = other.length_;
}

StringBuffer& StringBuffer::operator=(const StringBuffer& other) {
  // Without this test, clear would wipe the text before it is copied. The target keeps its own
  // step.
  if (this != &other) {
    clear();
    appendBytes(other.data_, other.length_);
  }
  return *this;
}

StringBuffer::~StringBuffer() {
  std::free(data_);
}

// For constructors only: an earlier data_ would be overwritten without being freed.
void StringBuffer::init(int32_t capacity, int32_t step) {
  data_ = allocate(capacity);
  data_[0] = 0;
  capacity_ = capacity;
  length_ = 0;
  step_ = step;
}

// Makes room for n more bytes and the end byte. A new buffer of 200 bytes with step 200 that gets
// 300 bytes with pad 1 grows to 0 + 200 + 300 + 1 = 501 bytes; with halveStep its step becomes
// 250.
void StringBuffer::growFor(int64_t n, int64_t pad, bool halveStep) {
  // Strictly less, which leaves one byte for the end byte.
  if (int64_t(length_) + n < capacity_) return;
  if (int64_t(length_) + n + 1 > kMaxCapacity) throw std::bad_alloc();
  // Past the capped step, grow by half the length so large buffers stay linear.
  const int64_t extra = std::max<int64_t>(step_, length_ / 2);
  const int64_t cap = std::min(int64_t(length_) + extra + n + pad, kMaxCapacity);
  auto* bigger = static_cast<char*>(std::realloc(data_, static_cast<size_t>(cap)));
  // A failed realloc leaves the old block alone, and no member has changed yet, so the buffer is
  // still usable after the throw.
  if (!bigger) throw std::bad_alloc();
  data_ = bigger;
  capacity_ = static_cast<int32_t>(cap);
  // The step can also fall: a buffer made from "abc" has 4 bytes and step 200, and one more byte
  // through append takes it to 205 bytes and step 102.
  if (halveStep && step_ < kMaxStep) step_ = std::min(capacity_ / 2, kMaxStep);
}

void StringBuffer::clear() {
  length_ = 0;
  data_[0] = 0;
}

void StringBuffer::append(const char* text) {
  if (!text || !*text) {
    data_[length_] = 0;
    return;
  }
  const int32_t n = checkedLength(std::strlen(text));
  growFor(n, 1, true);
  std::memcpy(data_ + length_, text, n);
  length_ += n;
  data_[length_] = 0;
}

void StringBuffer::appendBytes(const void* bytes, int32_t count) {
  if (!bytes || count <= 0) return;
  growFor(count, 0, true);
  std::memmove(data_ + length_, bytes, count);
  length_ += count;
  data_[length_] = 0;
}

void StringBuffer::appendBuffer(const StringBuffer& other) {
  appendBytes(other.data_, other.length_);
}

void StringBuffer::appendInt(int32_t value) {
  append(intToText(value));
}

void StringBuffer::appendWide(const char16_t* wide) {
  if (!wide) return;
  // The ANSI code page is UTF-8.
  const std::string converted = com::toUtf8(wide);
  append(converted.c_str());
}

void StringBuffer::prependText(const char* text) {
  if (!text || !*text) return;
  const int32_t n = checkedLength(std::strlen(text));
  // The text may lie inside this buffer: keep a copy while the bytes move.
  std::string copy(text, n);
  growFor(n, 1, false);
  // The extra byte carries the end byte along.
  std::memmove(data_ + n, data_, length_ + 1);
  std::memcpy(data_, copy.data(), n);
  length_ += n;
}

// Writes pairs of bytes with a space after each pair: 1A 2B 3C comes out as "1A2B 3C". Every 16th
// byte is followed by the space and then a line break.
void StringBuffer::appendHexDump(const void* bytes, int32_t count) {
  if (!bytes || count <= 0) return;
  static const char kHex[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (int32_t i = 0; i < count; ++i) {
    appendChar(kHex[p[i] >> 4]);
    appendChar(kHex[p[i] & 0x0F]);
    if ((i + 1) % 2 == 0) appendChar(' ');
    if ((i + 1) % 16 == 0) appendChar('\n');
  }
}

void StringBuffer::appendSystemMessage(int code) {
  char scratch[256];
  // This form of strerror_r may answer a fixed string and leave scratch unused, so only the
  // returned pointer is read.
  const char* text = strerror_r(code, scratch, sizeof scratch);
  if (!text || !*text) return;
  append(text);
  // Works on the whole buffer, so white space at the front of earlier text goes too.
  trim();
}

void StringBuffer::appendLastError() {
  appendSystemMessage(errno);
}

void StringBuffer::ensureCapacity(int32_t extra) {
  if (extra < 0) return;
  growFor(extra, 1, false);
}

void StringBuffer::takeData(StringBuffer& other) {
  if (&other == this) return;
  // Allocated before anything changes, so a throw leaves both buffers as they were. The other
  // buffer ends up empty but usable, with its step kept.
  char* fresh = allocate(other.step_);
  std::free(data_);
  data_ = other.data_;
  capacity_ = other.capacity_;
  length_ = other.length_;
  step_ = other.step_;
  other.data_ = fresh;
  other.data_[0] = 0;
  other.capacity_ = other.step_;
  other.length_ = 0;
}

CharBlock StringBuffer::detachData(int32_t* outLength) {
  // Comes first so that a failed allocation leaves the text in place.
  char* fresh = allocate(step_);
  CharBlock old(data_);
  if (outLength) *outLength = length_;
  data_ = fresh;
  data_[0] = 0;
  capacity_ = step_;
  length_ = 0;
  return old;
}

void StringBuffer::setString(const char* text) {
  // The text may point into this buffer, where clear would cut it to nothing.
  std::string copy(text ? text : "");
  clear();
  append(copy.c_str());
}

void StringBuffer::assign(const StringBuffer& other) {
  if (this == &other) {
    // Assigning copies only up to the first 0 byte, unlike operator=, so assigning a buffer to
    // itself shortens it the same way.
    length_ = static_cast<int32_t>(std::strlen(data_));
    return;
  }
  clear();
  append(other.data_);
}

// Builds the result in a new block while reading from the old one. Replacements are not searched
// again, so "a" to "aa" ends, and hits do not overlap: "aa" in "aaa" counts once. A null
// replacement deletes the hits.
int32_t StringBuffer::replaceAll(const char* find, const char* replacement) {
  if (!find || !*find) return 0;
  // The search covers the NUL-terminated text; what follows a 0 byte is kept as it is.
  const size_t findLength = std::strlen(find);
  const size_t textLength = std::strlen(data_);
  const char* first = findBytes(data_, textLength, find, findLength);
  if (!first) return 0;
  const int32_t oldLength = length_;
  char* fresh = allocate(step_);
  CharBlock old(data_);
  data_ = fresh;
  data_[0] = 0;
  capacity_ = step_;
  length_ = 0;
  const char* pos = old.get();
  const char* textEnd = old.get() + textLength;
  int32_t count = 0;
  for (const char* hit = first; hit;
       hit = findBytes(pos, static_cast<size_t>(textEnd - pos), find, findLength)) {
    appendBytes(pos, static_cast<int32_t>(hit - pos));
    append(replacement);
    pos = hit + findLength;
    ++count;
  }
  // Goes by the old length rather than the end of the searched text, which carries over the bytes
  // after an embedded 0.
  appendBytes(pos, static_cast<int32_t>(old.get() + oldLength - pos));
  return count;
}

bool StringBuffer::replaceFirst(const char* find, const char* replacement) {
  if (!find || !*find) return false;
  const char* hit = std::strstr(data_, find);
  if (!hit) return false;
  // Kept as an offset because growFor may move the block; the replacement is copied below for the
  // same reason.
  const int32_t at = static_cast<int32_t>(hit - data_);
  const int32_t findLength = checkedLength(std::strlen(find));
  const std::string repl(replacement ? replacement : "");
  const int32_t replLength = checkedLength(repl.size());
  if (replLength > findLength) growFor(replLength - findLength, 1, false);
  // The tail moves before the replacement is written, or a longer one would overwrite it. For "b"
  // to "xyz" in "abc", "c" and the end byte move from offset 2 to 4, and the length becomes 5.
  std::memmove(data_ + at + replLength, data_ + at + findLength, length_ - at - findLength + 1);
  std::memcpy(data_ + at, repl.data(), replLength);
  length_ += replLength - findLength;
  return true;
}

void StringBuffer::replaceChar(char a, char b) {
  for (int32_t i = 0; i < length_; ++i)
    if (data_[i] == a) data_[i] = b;
}

void StringBuffer::removeChar(char c) {
  removeCharFrom(c, 0);
}

void StringBuffer::removeCharFrom(char c, int32_t start) {
  if (start >= length_) return;
  int32_t out = std::max(start, 0);
  // Compacts in place: out never passes i, so no unread byte is overwritten.
  for (int32_t i = out; i < length_; ++i)
    if (data_[i] != c) data_[out++] = data_[i];
  length_ = out;
  data_[length_] = 0;
}

void StringBuffer::removeRange(int32_t start, int32_t count) {
  // A range that does not fit is ignored as a whole, not clipped; the sum is taken in 64 bits so
  // it cannot wrap.
  if (start < 0 || count < 0 || start >= length_ || int64_t(start) + count > length_) return;
  std::memmove(data_ + start, data_ + start + count, length_ - start - count + 1);
  length_ -= count;
}

void StringBuffer::chopEnd(int32_t count) {
  if (count <= 0) return;
  length_ = count >= length_ ? 0 : length_ - count;
  data_[length_] = 0;
}

void StringBuffer::trim() {
  // Measured with strlen, so anything after an embedded 0 byte is dropped.
  int32_t end = static_cast<int32_t>(std::strlen(data_));
  int32_t begin = 0;
  while (begin < end && isTrimmed(data_[begin]))
    ++begin;
  while (end > begin && isTrimmed(data_[end - 1]))
    --end;
  std::memmove(data_, data_ + begin, end - begin);
  length_ = end - begin;
  data_[length_] = 0;
}

void StringBuffer::stripControlChars() {
  int32_t out = 0;
  for (int32_t i = 0; i < length_; ++i) {
    // As unsigned, the bytes of UTF-8 characters count as 0x80 and above and are kept; a plain
    // signed char would make them negative.
    const auto c = static_cast<unsigned char>(data_[i]);
    if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') data_[out++] = data_[i];
  }
  length_ = out;
  data_[length_] = 0;
}

void StringBuffer::toLower() {
  for (char* p = data_; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
}

void StringBuffer::xmlEscape() {
  // Must come first: run later, it would escape the ampersands of the other entities and turn "<"
  // into "&amp;lt;".
  replaceAll("&", "&amp;");
  replaceAll("<", "&lt;");
  replaceAll(">", "&gt;");
  replaceAll("\"", "&quot;");
}

void StringBuffer::xmlEscapeText() {
  replaceAll("&", "&amp;");
  replaceAll("<", "&lt;");
  replaceAll(">", "&gt;");
}

void StringBuffer::stripDirectory() {
  // No cut at the old 260-byte path limit: a long path keeps its real file name.
  const int32_t n = static_cast<int32_t>(std::strlen(data_));
  // Searches from the end, so "a/b\c.txt" becomes "c.txt"; a name without a separator stays whole.
  for (int32_t i = n - 1; i >= 0; --i) {
    if (data_[i] == '/' || data_[i] == '\\') {
      removeRange(0, i + 1);
      return;
    }
  }
}

char StringBuffer::charAt(int32_t index) const {
  return index >= 0 && index < length_ ? data_[index] : 0;
}

// Compares the lengths too, so a buffer with an embedded 0 byte equals no C string. Null equals an
// empty buffer.
bool StringBuffer::equals(const char* text) const {
  if (!text) return length_ == 0;
  const size_t n = std::strlen(text);
  return n == size_t(length_) && std::memcmp(data_, text, n) == 0;
}

bool StringBuffer::equalsNoCase(const char* text) const {
  if (!text) return length_ == 0;
  return strcasecmp(data_, text) == 0;
}

int StringBuffer::compare(const char* text) const {
  const int r = std::strcmp(data_, text ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool StringBuffer::contains(const char* text) const {
  return text && std::strstr(data_, text) != nullptr;
}

bool StringBuffer::containsNoCase(const char* text) const {
  return text && findNoCase(data_, text) != nullptr;
}

com::Bstr StringBuffer::toBstr() const {
  return com::Bstr(com::toUtf16(std::string_view(data_, static_cast<size_t>(length_))));
}

// Delimiters are dropped, but quotes and backslashes stay in the pieces: with "," and quotes on,
// a,"b,c",d gives a, "b,c" and d. Neighbouring delimiters give an empty piece and so does one at
// the end, while an empty buffer gives no pieces.
void StringBuffer::split(ExtPtrArray<StringBuffer>& out, const char* delimiters, bool quotes,
                         bool escapes) const {
  if (length_ == 0) return;
  const char* delims = delimiters ? delimiters : "";
  auto piece = std::make_unique<StringBuffer>();
  bool escaped = false;
  bool inQuotes = false;
  for (const char* p = data_; *p; ++p) {
    const char c = *p;
    // A backslash protects the next character, whatever it is; of two in a row, the second ends
    // the escape.
    if (escapes && (c == '\\' || escaped)) {
      piece->appendChar(c);
      escaped = !escaped;
    } else if (quotes && c == '"') {
      piece->appendChar(c);
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      piece->appendChar(c);
    } else if (std::strchr(delims, c)) {
      out.append(piece.release());
      piece = std::make_unique<StringBuffer>();
    } else {
      piece->appendChar(c);
    }
  }
  out.append(piece.release());
}

const char* intToText(int32_t value) {
  // The answer is valid until the next call on the same thread; 16 bytes hold the longest value,
  // -2147483648, with its end byte.
  thread_local char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

} // namespace tessaryxml
