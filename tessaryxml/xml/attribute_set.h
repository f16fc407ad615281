#pragma once

// AttributeSet: the attributes of one element, in document order, duplicates allowed. A
// block holds a table of (offset, name length, value length) records; each attribute's name
// and value lie side by side at that offset from the block's byte base. A block of the set's
// own keeps the bytes after its table, name 1, value 1, name 2, value 2 ... without
// separators. A set without attributes holds no block. Attribute i is reached directly
// through its record. Names are never empty; names and values are UTF-8 bytes compared
// byte-wise.
//
// The reader builds a parsed element's block right after the element in the parse region,
// with the names and values left where they stand in the text of the start tag: such an
// embedded block is never freed by the set, and a set about to change hands (swap) or
// outgrow it first moves to a block of its own.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

class OutBuffer;

namespace attribute_detail {

// Names and values are mostly a few bytes: copied as two overlapping words of the largest
// size that fits, never past n; a call to memcpy or a byte loop costs more.
inline void copyBytes(char* to, const char* from, uint32_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

} // namespace attribute_detail

class AttributeSet {
public:
  AttributeSet() = default;
  AttributeSet(const AttributeSet&) = delete;
  AttributeSet& operator=(const AttributeSet&) = delete;
  ~AttributeSet() { clear(); }

  // Nothing for a null or empty name; a null value is taken as empty.
  void add(const char* name, const char* value);
  void add(std::string_view name, std::string_view value);
  // Removes every attribute of that name.
  void remove(const char* name);
  void remove(std::string_view name);
  int count() const;
  // The out buffer is cleared first; it stays empty when the index is out of range.
  void nameAt(int index, StringBuffer& out) const;
  bool valueAt(int index, StringBuffer& out) const;
  // The value of the first attribute with the name.
  bool valueOf(const char* name, StringBuffer& out) const;
  bool hasName(const char* name) const;
  // Some attribute of that name has exactly that value (a null value counts as empty).
  bool hasValue(const char* name, const char* value) const;
  // Some attribute of that name has a value matching the wildcard pattern, case-sensitive.
  bool matchesValue(const char* name, const char* pattern) const;
  // Appends ` name="value"` for each attribute; & < and " in values become entities.
  void serialize(StringBuffer& out) const;
  void serialize(OutBuffer& out) const;

  // Writes one ` name="value"` with the value escaped.
  static void appendAttribute(OutBuffer& out, std::string_view name, std::string_view value);

  // Views for the tree and the writer; valid until the set changes.
  std::string_view name(int index) const;
  std::string_view value(int index) const;
  // The value of the first attribute with the name; false when absent.
  bool find(std::string_view name, std::string_view* value) const;

  // Where one attribute's name and value lie, from a byte base: the value follows the name.
  struct Entry {
    uint32_t offset;
    uint32_t nameLength;
    uint32_t valueLength;
  };

  // Replaces the set by these attributes (names not empty), bytes being the sum of their
  // lengths: one block, sized exactly.
  struct Piece {
    const char* name;
    uint32_t nameLength;
    const char* value;
    uint32_t valueLength;
  };
  void assign(const Piece* pieces, uint32_t count, uint32_t bytes);
  // The bytes a block of the set's own for count attributes holding bytes bytes takes.
  static size_t blockSize(uint32_t count, uint32_t bytes) {
    return sizeof(OwnHeader) + size_t{count} * sizeof(Entry) + bytes;
  }
  // The bytes an embedded block takes: its header is smaller.
  static size_t embeddedSize(uint32_t count, uint32_t bytes) {
    return sizeof(EmbeddedHeader) + size_t{count} * sizeof(Entry) + bytes;
  }
  // Replaces the set by an embedded block in memory of embeddedSize(count, 0) bytes, 8-byte
  // aligned, that the caller owns and keeps for as long as this set lives. The bytes stay
  // where they stand: each entry's name, then its value, lie at its offset from base, which
  // must stay valid and unchanged by anyone else while this set lives (the set may rewrite
  // them in place).
  void assignInPlace(void* memory, char* base, const Entry* entries, uint32_t count) {
    clear();
    if (count == 0) return;
    auto* h = static_cast<EmbeddedHeader*>(memory);
    h->head.count = count;
    h->head.embedded = 1;
    h->setBase(base);
    // Mostly one or a few entries: a call to memcpy costs more than the copy.
    auto* out = reinterpret_cast<Entry*>(h + 1);
    for (uint32_t i = 0; i < count; ++i)
      out[i] = entries[i];
    block_ = &h->head;
  }

  // Drops every attribute and the block.
  void clear() {
    if (block_ && !block_->embedded) releaseBlock();
    block_ = nullptr;
  }
  // Room for that many more attributes holding that many more bytes.
  void reserve(uint32_t attributes, uint32_t bytes);
  // An embedded block stays with its owner: the sets exchange blocks of their own.
  void swap(AttributeSet& other) {
    ownBlock();
    other.ownBlock();
    Block* b = block_;
    block_ = other.block_;
    other.block_ = b;
  }

private:
  // A block starts with its count, and its header goes on in one of two shapes; the table of
  // entries follows the header.
  struct Block {
    uint32_t count : 31;
    uint32_t embedded : 1; // inside memory the set does not own
    Entry* entries();
    const Entry* entries() const;
    char* bytes();
    const char* bytes() const;
    // The sum of the names' and values' lengths.
    uint32_t bytesUsed() const;
  };
  // A block of the set's own has its bytes right after its table.
  struct OwnHeader {
    Block head;
    uint32_t bytesUsed;
    uint32_t entryCapacity;
    uint32_t byteCapacity;
  };
  // An embedded block's offsets count from its base: right after its table when it holds its
  // bytes, in the text when the reader left them there. The base is kept as two 32-bit words,
  // so that the header takes 12 bytes: the reader puts a block after every element with
  // attributes, and a one-attribute element then fills 104 bytes instead of 112.
  struct EmbeddedHeader {
    Block head;
    uint32_t baseWords[2];
    char* base() const {
      char* b;
      std::memcpy(&b, baseWords, sizeof b);
      return b;
    }
    void setBase(char* b) { std::memcpy(baseWords, &b, sizeof b); }
  };
  static OwnHeader* own(Block* b) { return reinterpret_cast<OwnHeader*>(b); }
  static const OwnHeader* own(const Block* b) { return reinterpret_cast<const OwnHeader*>(b); }
  static const EmbeddedHeader* embeddedOf(const Block* b) {
    return reinterpret_cast<const EmbeddedHeader*>(b);
  }
  // A block of the set's own, its header's fields each written once: a bit set later in
  // memory just written (or not yet read) would read it back first.
  static OwnHeader* newOwnBlock(uint32_t count, uint32_t used, uint32_t entryCap, uint32_t byteCap);
  // Writes the entries and copies the names and values packed from out.
  static void fillEntries(Entry* e, char* out, const Piece* pieces, uint32_t count);
  // Frees a block of the set's own.
  void releaseBlock() noexcept;
  // Moves an embedded block's attributes to a block of the set's own.
  void ownBlock();
  // Copies the attributes into a block with room for them, their bytes packed from its base.
  static void copyPacked(const Block* from, Block* to);

  Block* block_ = nullptr;
};

static_assert(sizeof(AttributeSet::Entry) == 12 && alignof(AttributeSet::Entry) == 4);

inline AttributeSet::Entry* AttributeSet::Block::entries() {
  return embedded ? reinterpret_cast<Entry*>(reinterpret_cast<EmbeddedHeader*>(this) + 1)
                  : reinterpret_cast<Entry*>(reinterpret_cast<OwnHeader*>(this) + 1);
}

inline const AttributeSet::Entry* AttributeSet::Block::entries() const {
  return const_cast<Block*>(this)->entries();
}

inline char* AttributeSet::Block::bytes() {
  return embedded ? embeddedOf(this)->base()
                  : reinterpret_cast<char*>(entries() + own(this)->entryCapacity);
}

inline const char* AttributeSet::Block::bytes() const {
  return const_cast<Block*>(this)->bytes();
}

inline uint32_t AttributeSet::Block::bytesUsed() const {
  if (!embedded) return own(this)->bytesUsed;
  uint32_t sum = 0;
  const Entry* e = entries();
  for (uint32_t i = 0; i < count; ++i)
    sum += e[i].nameLength + e[i].valueLength;
  return sum;
}

inline void AttributeSet::fillEntries(Entry* e, char* out, const Piece* pieces, uint32_t count) {
  uint32_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Piece& p = pieces[i];
    e[i] = Entry{offset, p.nameLength, p.valueLength};
    attribute_detail::copyBytes(out + offset, p.name, p.nameLength);
    offset += p.nameLength;
    attribute_detail::copyBytes(out + offset, p.value, p.valueLength);
    offset += p.valueLength;
  }
}

} // namespace tessaryxml
