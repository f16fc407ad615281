#pragma once
// Multi-byte texts indexed by character, so that a text can be counted and cut at character
// boundaries without decoding it. The UTF-8 index trusts the lead byte alone for a
// character's length; a last character that announces more bytes than remain is cut to the
// bytes present wherever it is copied.

#include <cstdint>
#include <memory>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/ext_int_array.h"
#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {

// One character's bytes (at most six) and a tag.
class MbChar {
public:
  static constexpr int kMaxBytes = 6;

  virtual ~MbChar() = default;

  // Keeps min(count, 6) bytes.
  void set(const uint8_t* bytes, int count, uint8_t tag);
  const uint8_t* bytes() const { return bytes_; }
  int count() const { return count_; }
  uint8_t tag() const { return tag_; }

  // Two upper-case hexadecimal digits per byte, high digit first.
  void appendHex(DataBuffer& out) const;
  // "&#", the hexadecimal digits, ";"; nothing for an empty character.
  void appendEscape(DataBuffer& out) const;

private:
  uint8_t bytes_[kMaxBytes] = {};
  uint8_t count_ = 0;
  uint8_t tag_ = 0;
};

class MbString : public TessaryObject {
public:
  MbString();
  ~MbString() override;

  // Replaces the contents with count bytes and indexes them; true.
  virtual bool load(const uint8_t* bytes, uint32_t count) = 0;

  int32_t charCount() const { return offsets_->getSize(); }
  // Appends the bytes of characters first..last (last clamped to the final character).
  void copyChars(int32_t first, int32_t last, DataBuffer& out) const;
  // False when the index is not below the count.
  bool charAt(int32_t index, MbChar& out) const;
  void clearIndex();

  const DataBuffer& bytes() const { return bytes_; }

protected:
  void addChar(int32_t offset, int32_t length);
  // For a long text the arrays grow in big steps.
  void prepareIndex(uint32_t count);
  DataBuffer bytes_;

private:
  // The bytes of a character that lie inside the kept text.
  int32_t keptLength(int32_t index) const;

  std::unique_ptr<ExtIntArray> lengths_;
  std::unique_ptr<ExtIntArray> offsets_;
};

class MbStringUtf8 : public MbString {
public:
  // A leading UTF-8 byte-order mark is skipped and not kept.
  bool load(const uint8_t* bytes, uint32_t count) override;

private:
  void indexChars(const uint8_t* bytes, uint32_t count);
};

} // namespace tessaryxml
