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

// Walks the codes in canonical order. A code no longer than the root is stored once, in a
// table as wide as its length; whenever the length grows, the table is doubled by copying
// it onto its own end, so that a code of length L ends up at every 2^L-th entry of the root
// (far fewer stores than writing each of its copies). A longer code goes into the sub-table
// of its root-bit prefix (zlib's construction: the sub-table is as wide as the remaining
// code space of that prefix needs). With a null table it only counts the entries. Entries
// no code takes hold gap.
int placeCodes(const CodeSet& set, int root, HuffEntry* table, HuffEntry gap) {
  uint16_t count[kMaxBits + 1];
  std::memcpy(count, set.count, sizeof count);
  int total = 0;
  for (int len = 1; len <= kMaxBits; ++len)
    total += count[len];
  const uint32_t mask = (1u << root) - 1;
  uint32_t used = 1u << root;
  uint32_t huff = 0; // the current code, bit-reversed
  int len = set.minLen;
  int index = 0;
  // Moves to the next code: increments the bit-reversed code, and the length when the
  // codes of this one are used up. False after the last code.
  auto advance = [&] {
    uint32_t incr = 1u << (len - 1);
    while (huff & incr)
      incr >>= 1;
    huff = incr ? (huff & (incr - 1)) + incr : 0;
    ++index;
    if (--count[len] == 0) {
      if (len == set.maxLen) return false;
      while (count[len] == 0)
        ++len;
    }
    return true;
  };

  int width = 0; // the root table holds this many bits' worth of entries so far
  auto widen = [&](int bits) {
    if (width == 0) {
      table[0] = table[1] = gap;
      width = 1;
    }
    for (; width < bits; ++width)
      std::memcpy(table + (1u << width), table, sizeof(HuffEntry) << width);
  };
  bool more = total > 0;
  while (more && len <= root) {
    if (table) {
      widen(len);
      table[huff] = entryFor(set, set.sorted[index], len);
    }
    more = advance();
  }
  if (table) widen(root);

  uint32_t low = ~0u; // root prefix of the open sub-table
  uint32_t next = 0;  // offset of the sub-table being filled
  int curr = root;    // its width
  while (more) {
    // A code longer than the root goes into the sub-table of its root-bit prefix.
    if ((huff & mask) != low) {
      next += 1u << curr;
      curr = len - root;
      int left = 1 << curr;
      while (curr + root < set.maxLen) {
        left -= count[curr + root];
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
    if (table) {
      const HuffEntry here = entryFor(set, set.sorted[index], len - root);
      const uint32_t step = 1u << (len - root);
      for (uint32_t fill = 1u << curr; fill != 0;) {
        fill -= step;
        table[next + (huff >> root) + fill] = here;
      }
    }
    more = advance();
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

  // A gap in the code is known to be one once the longest code's bits are in.
  const HuffEntry gap = invalidEntry(root < set.maxLen ? root : set.maxLen);
  const int size = placeCodes(set, root, nullptr, gap);
  if (size > 0x8000) return kCodeOverSubscribed; // sub-table offsets must fit an entry
  auto* block = static_cast<HuffEntry*>(std::malloc(sizeof(HuffEntry) * size));
  if (!block) throw std::bad_alloc();
  placeCodes(set, root, block, gap);
  *table = block;
  return left > 0 ? kCodeIncomplete : kCodeComplete;
}

void freeHuffmanTable(HuffEntry* table) {
  std::free(table);
}

} // namespace tessaryxml
