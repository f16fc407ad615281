#pragma once

// Decoding tables for canonical Huffman codes: a root table indexed by the next lookup-bits
// input bits and, for longer codes, sub-tables reached from it. One entry is four bytes:
//
//   op 16       value is a literal byte (or a plain symbol of a code below 256 symbols)
//   op 15       end of block
//   op 0..13    value is a length or distance base; op extra bits follow the code
//   op 17..31   take the entry's bits, then index the sub-table at entry offset value
//               with the next (op - 16) bits
//   op 99       invalid code
//
// A table tree is one allocation; sub-tables are addressed by their offset from the root.

#include <cstdint>

namespace tessaryxml {

struct HuffEntry {
  uint8_t op;
  uint8_t bits; // code bits this entry consumes
  uint16_t value;
};

constexpr uint8_t kOpLiteral = 16;
constexpr uint8_t kOpEndOfBlock = 15;
constexpr uint8_t kOpInvalid = 99;

// Results of buildHuffmanTable.
constexpr int kCodeComplete = 0;
constexpr int kCodeIncomplete = 1;      // a table is still built; missing codes are invalid
constexpr int kCodeOverSubscribed = 2;  // no table

// Builds the table for n codes (lengths 0..15, 0 = unused). Codes below s are simple values
// (256 is end of block); code c >= s takes base[c - s] and extra[c - s] (extra 99: invalid),
// so the two arrays must hold n - s entries. lookupBits gives the root width; it is raised to
// the shortest and lowered to the longest code length and written back. With every length 0
// the table is null, lookupBits 0 and the result complete.
int buildHuffmanTable(const uint8_t* lengths, int n, int s, const uint16_t* base,
                      const uint8_t* extra, HuffEntry** table, int* lookupBits);
void freeHuffmanTable(HuffEntry* table);

} // namespace tessaryxml
