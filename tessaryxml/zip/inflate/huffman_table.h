#pragma once

// Decoding tables for canonical Huffman codes: a root table indexed by the next lookup-bits
// input bits and, for longer codes, sub-tables reached from it. One entry is one 32-bit word,
// so that the decoder's hot loop takes a symbol, its extra bits and its kind from one load:
//
//   bits 0..7    bits the entry consumes: the code's bits in this table level plus, for a
//                length or distance, its extra bits (a sub-table link: the root bits)
//   bits 8..11   the code's bits in this table level, where the extra bits start
//                (a sub-table link: how many further bits index the sub-table; a literal
//                or plain symbol: the root's width, so that one bit-field extract of the
//                input, from the entry's own bits on, indexes the root for the next code)
//   bit 12       end of block
//   bit 13       sub-table link; the value is the sub-table's offset from the root
//   bit 14       exceptional: end of block, sub-table link or invalid code
//   bit 15       unused
//   bits 16..30  the value: a literal byte (or a plain symbol of a code below 256 symbols),
//                a length or distance base, or a sub-table offset
//   bit 31       literal (or plain symbol)
//
// An entry that is exceptional and neither end of block nor link is an invalid code. A table
// tree is one allocation; sub-tables are addressed by their offset from the root.

#include <cstdint>

namespace tessaryxml {

struct HuffEntry {
  uint32_t word;

  static constexpr uint32_t kEndOfBlock = 1u << 12;
  static constexpr uint32_t kSubTable = 1u << 13;
  static constexpr uint32_t kExceptional = 1u << 14;
  static constexpr uint32_t kLiteral = 1u << 31;

  uint32_t consume() const { return word & 0xFF; }
  uint32_t codeBits() const { return (word >> 8) & 0xF; }
  uint32_t value() const { return (word >> 16) & 0x7FFF; }
  bool isLiteral() const { return (word & kLiteral) != 0; }
  bool isExceptional() const { return (word & kExceptional) != 0; }
  bool isEndOfBlock() const { return (word & kEndOfBlock) != 0; }
  bool isSubTable() const { return (word & kSubTable) != 0; }
  bool isInvalid() const { return isExceptional() && !isEndOfBlock() && !isSubTable(); }
  // The entry's value with its extra bits added, from input whose low bits are this entry's.
  // A literal has none, and its code-bits field holds the root's width instead.
  uint32_t valueWithExtra(uint64_t input) const {
    if (isLiteral()) return value();
    return value() + static_cast<uint32_t>((input & ((1ull << consume()) - 1)) >> codeBits());
  }
};

// Results of buildHuffmanTable.
constexpr int kCodeComplete = 0;
constexpr int kCodeIncomplete = 1;     // a table is still built; missing codes are invalid
constexpr int kCodeOverSubscribed = 2; // no table

// Builds the table for n codes (lengths 0..15, 0 = unused). Codes below s are simple values
// (256 is end of block); code c >= s takes base[c - s] and extra[c - s] (extra 99: invalid),
// so the two arrays must hold n - s entries. lookupBits gives the root width; it is raised to
// the shortest and lowered to the longest code length and written back. With every length 0
// the table is null, lookupBits 0 and the result complete. With exactRoot the root is as wide
// as lookupBits asks (1..15) whatever the code lengths, short codes repeated across it, so
// that a decoder can mask its lookups with a constant.
int buildHuffmanTable(const uint8_t* lengths, int n, int s, const uint16_t* base,
                      const uint8_t* extra, HuffEntry** table, int* lookupBits,
                      bool exactRoot = false);
void freeHuffmanTable(HuffEntry* table);

// Room for the tables a decoder builds again for every block: kept from one build to the
// next and grown only when a code needs more entries than it holds, so that a block's tables
// cost no allocation and no pass to size them.
class HuffmanTableStore {
public:
  // Room for this many entries is taken at the first build.
  explicit HuffmanTableStore(int entries) : capacity_(entries) {}
  HuffmanTableStore(const HuffmanTableStore&) = delete;
  HuffmanTableStore& operator=(const HuffmanTableStore&) = delete;
  ~HuffmanTableStore();

  // buildHuffmanTable into this store; *table stays valid until the next build.
  int build(const uint8_t* lengths, int n, int s, const uint16_t* base, const uint8_t* extra,
            const HuffEntry** table, int* lookupBits, bool exactRoot = false);
  int capacity() const { return capacity_; }

private:
  HuffEntry* entries_ = nullptr;
  int capacity_;
};

} // namespace tessaryxml
