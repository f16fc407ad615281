#include "tessaryxml/zip/inflate/huffman_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tessaryxml {
namespace {

constexpr int kMaxBits = 15;

struct CodeSet {
  const uint8_t* lengths;
  int n;
  int s;
  const uint16_t* base;
  const uint8_t* extra;
  uint16_t count[kMaxBits + 1];
  uint16_t sorted[320]; // symbols in order of length, then value
  int minLen;
  int maxLen;
};

constexpr int kExtraInvalid = 99;

HuffEntry makeEntry(uint32_t flags, uint32_t value, uint32_t codeBits, uint32_t consume) {
  return HuffEntry{flags | value << 16 | codeBits << 8 | consume};
}

HuffEntry invalidEntry(int bits) {
  return makeEntry(HuffEntry::kExceptional, 0, static_cast<uint32_t>(bits),
                   static_cast<uint32_t>(bits));
}

HuffEntry entryFor(const CodeSet& set, int sym, int bits) {
  const auto codeBits = static_cast<uint32_t>(bits);
  if (sym < set.s) {
    if (sym == 256)
      return makeEntry(HuffEntry::kExceptional | HuffEntry::kEndOfBlock, 0, codeBits, codeBits);
    return makeEntry(HuffEntry::kLiteral, static_cast<uint32_t>(sym), codeBits, codeBits);
  }
  const int extra = set.extra[sym - set.s];
  if (extra == kExtraInvalid) return invalidEntry(bits);
  return makeEntry(0, set.base[sym - set.s], codeBits, codeBits + static_cast<uint32_t>(extra));
}

// Walks the codes in canonical order, placing each in the root table or in a sub-table
// opened for its root-bit prefix (zlib's construction: the sub-table is as wide as the
// remaining code space of that prefix needs). With a null table it only counts the entries.
// Unused entries stay as the caller initialised them.
int placeCodes(const CodeSet& set, int root, HuffEntry* table) {
  uint16_t count[kMaxBits + 1];
  std::memcpy(count, set.count, sizeof count);
  const uint32_t mask = (1u << root) - 1;
  uint32_t used = 1u << root;
  uint32_t huff = 0;  // the current code, bit-reversed
  uint32_t low = ~0u; // root prefix of the open sub-table
  uint32_t next = 0;  // offset of the table being filled
  int curr = root;    // its width
  int drop = 0;       // root bits already taken before it
  int len = set.minLen;
  int index = 0;
  for (;;) {
    // A code longer than the root goes into the sub-table of its root-bit prefix.
    if (len > root && (huff & mask) != low) {
      if (drop == 0) drop = root;
      next += 1u << curr;
      curr = len - drop;
      int left = 1 << curr;
      while (curr + drop < set.maxLen) {
        left -= count[curr + drop];
        if (left <= 0) break;
        ++curr;
        left <<= 1;
      }
      used += 1u << curr;
      low = huff & mask;
      if (table) {
        table[low] = makeEntry(HuffEntry::kExceptional | HuffEntry::kSubTable, next,
                               static_cast<uint32_t>(curr), static_cast<uint32_t>(root));
        for (uint32_t i = 0; i < (1u << curr); ++i)
          table[next + i] = invalidEntry(curr);
      }
    }
    const int sym = set.sorted[index];
    if (table) {
      const HuffEntry here = entryFor(set, sym, len - drop);
      const uint32_t step = 1u << (len - drop);
      for (uint32_t fill = 1u << curr; fill != 0;) {
        fill -= step;
        table[next + (huff >> drop) + fill] = here;
      }
    }
    // Increment the bit-reversed code.
    uint32_t incr = 1u << (len - 1);
    while (huff & incr)
      incr >>= 1;
    huff = incr ? (huff & (incr - 1)) + incr : 0;
    ++index;
    if (--count[len] == 0) {
      if (len == set.maxLen) break;
      while (count[len] == 0)
        ++len;
    }
  }
  return static_cast<int>(used);
}

} // namespace

int buildHuffmanTable(const uint8_t* lengths, int n, int s, const uint16_t* base,
                      const uint8_t* extra, HuffEntry** table, int* lookupBits, bool exactRoot) {
  *table = nullptr;
  CodeSet set{};
  set.lengths = lengths;
  set.n = n;
  set.s = s;
  set.base = base;
  set.extra = extra;
  if (n < 0 || n > 320) return kCodeOverSubscribed;
  for (int i = 0; i < n; ++i) {
    if (lengths[i] > kMaxBits) return kCodeOverSubscribed;
    ++set.count[lengths[i]];
  }
  set.maxLen = kMaxBits;
  while (set.maxLen > 0 && set.count[set.maxLen] == 0)
    --set.maxLen;
  if (set.maxLen == 0) {
    *lookupBits = 0;
    return kCodeComplete;
  }
  set.minLen = 1;
  while (set.count[set.minLen] == 0)
    ++set.minLen;

  // Check the code space: left is what the lengths so far leave unused.
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = (left << 1) - set.count[len];
    if (left < 0) return kCodeOverSubscribed;
  }

  uint16_t offset[kMaxBits + 2] = {};
  for (int len = 1; len <= kMaxBits; ++len)
    offset[len + 1] = offset[len] + set.count[len];
  for (int sym = 0; sym < n; ++sym)
    if (lengths[sym] != 0) set.sorted[offset[lengths[sym]]++] = static_cast<uint16_t>(sym);

  int root = *lookupBits;
  if (!exactRoot) {
    if (root > set.maxLen) root = set.maxLen;
    if (root < set.minLen) root = set.minLen;
  } else if (root < 1 || root > kMaxBits) {
    return kCodeOverSubscribed;
  }
  *lookupBits = root;

  const int size = placeCodes(set, root, nullptr);
  if (size > 0x8000) return kCodeOverSubscribed; // sub-table offsets must fit an entry
  auto* block = static_cast<HuffEntry*>(std::malloc(sizeof(HuffEntry) * size));
  if (!block) throw std::bad_alloc();
  // A gap in the code is known to be one once the longest code's bits are in.
  const HuffEntry gap = invalidEntry(root < set.maxLen ? root : set.maxLen);
  for (int i = 0; i < (1 << root); ++i)
    block[i] = gap;
  placeCodes(set, root, block);
  *table = block;
  return left > 0 ? kCodeIncomplete : kCodeComplete;
}

void freeHuffmanTable(HuffEntry* table) {
  std::free(table);
}

} // namespace tessaryxml
