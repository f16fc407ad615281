/*
 * Indexes a text by character so that it can be counted and cut without decoding. A load empties
 * the old index, sizes the arrays for long input, records an offset and an announced length per
 * character, and then keeps the bytes. The offsets count into the kept bytes, so the two must
 * change together. Lengths are stored as announced and cut to the bytes present only when a
 * character is read.
 */
#include "tessaryxml/charset/charset_mbstring.h"

#include <algorithm>

namespace tessaryxml {

void MbChar::set(const uint8_t* bytes, int count, uint8_t tag) {
  // The clamp keeps the copy inside the six-byte array and turns a negative count into an empty
  // character.
  count_ = static_cast<uint8_t>(std::clamp(count, 0, kMaxBytes));
  std::copy(bytes, bytes + count_, bytes_);
  tag_ = tag;
}

void MbChar::appendHex(DataBuffer& out) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < count_; ++i) {
    const uint8_t pair[2] = {static_cast<uint8_t>(kDigits[bytes_[i] >> 4]),
                             static_cast<uint8_t>(kDigits[bytes_[i] & 0x0F])};
    out.append(pair, 2);
  }
}

void MbChar::appendEscape(DataBuffer& out) const {
  if (count_ == 0) return;
  out.append("&#", 2);
  appendHex(out);
  out.append(";", 1);
}

MbString::MbString()
    : lengths_(std::make_unique<ExtIntArray>()), offsets_(std::make_unique<ExtIntArray>()) {}

MbString::~MbString() = default;

void MbString::clearIndex() {
  lengths_->clear();
  offsets_->clear();
  bytes_.clear();
}

void MbString::prepareIndex(uint32_t count) {
  if (count <= 400) return;
  // New arrays replace the old ones, so this has to run before the first addChar; 1000 bytes give
  // a step of 500.
  const auto step = static_cast<int32_t>(std::min<uint32_t>(count / 2, INT32_MAX));
  lengths_ = std::make_unique<ExtIntArray>(step, step);
  offsets_ = std::make_unique<ExtIntArray>(step, step);
}

void MbString::addChar(int32_t offset, int32_t length) {
  offsets_->append(offset);
  lengths_->append(length);
}

int32_t MbString::keptLength(int32_t index) const {
  const int32_t offset = offsets_->get(index);
  const auto kept = static_cast<int32_t>(bytes_.getSize());
  // For 41 E2 82 the second character has offset 1 and announced length 3, but only 3 - 1 = 2
  // bytes are kept, so 2 is returned.
  return std::max(0, std::min(lengths_->get(index), kept - offset));
}

void MbString::copyChars(int32_t first, int32_t last, DataBuffer& out) const {
  const int32_t count = charCount();
  if (last < first || first < 0 || first >= count) return;
  last = std::min(last, count - 1);
  const int32_t begin = offsets_->get(first);
  // One span is copied, so bytes between characters that the index skipped, such as FE, come
  // along.
  const int32_t end = offsets_->get(last) + keptLength(last);
  if (end <= begin) return;
  out.ensureCapacity(out.getSize() + static_cast<uint32_t>(end - begin));
  out.append(bytes_.data() + begin, static_cast<uint32_t>(end - begin));
}

bool MbString::charAt(int32_t index, MbChar& out) const {
  if (index < 0 || index >= charCount()) return false;
  out.set(bytes_.data() + offsets_->get(index), keptLength(index), 0);
  return true;
}

bool MbStringUtf8::load(const uint8_t* bytes, uint32_t count) {
  clearIndex();
  bytes_.ensureCapacity(count + 4);
  if (count == 0 || !bytes) return true;
  prepareIndex(count);
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    count -= 3;
  }
  // The mark is already off, so offset 0 is the first byte that goes into bytes_.
  indexChars(bytes, count);
  if (count) bytes_.append(bytes, count);
  return true;
}

void MbStringUtf8::indexChars(const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count;) {
    const uint8_t b = bytes[i];
    int length;
    if (b < 0x80) {
      length = 1;
    } else if (b < 0xE0) {
      length = 2; // a stray continuation byte counts as the start of a pair
    } else if (b < 0xF0) {
      length = 3;
    } else if (b < 0xF8) {
      length = 4;
    } else if (b < 0xFC) {
      length = 5;
    } else if (b < 0xFE) {
      length = 6;
    } else {
      ++i; // FE and FF start no character
      continue;
    }
    addChar(static_cast<int32_t>(i), length);
    i += static_cast<uint32_t>(length);
  }
}

} // namespace tessaryxml
