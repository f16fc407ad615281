#include "tessaryxml/zip/inflate/huffman_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tessaryxml {
namespace {

constexpr int kMaxBits = 15;

struct CodeSet {
  int s;
  const uint16_t* base;
  const uint8_t* extra;
  uint16_t count[kMaxBits + 1];
  uint16_t sorted[320]; // symbols in order of length, then value
  int minLen;
  int maxLen;
  int root;
  int result; // complete or incomplete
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
    return makeEntry(HuffEntry::kLiteral, static_cast<uint32_t>(sym),
                     static_cast<uint32_t>(set.root), codeBits);
  }
  const int extra = set.extra[sym - set.s];
  if (extra == kExtraInvalid) return invalidEntry(bits);
  return makeEntry(0, set.base[sym - set.s], codeBits, codeBits + static_cast<uint32_t>(extra));
}

// Takes the symbols' values (s of them plain, then base + extra bits), counts the codes of each
// length, checks the code space, sorts the symbols and settles the root width. Answers -1 when a
// table is to be built, else the result (no table).
//
// Every block of a stream comes through here, so the passes over the lengths avoid chains
// through memory: the counts of equal lengths in a row would each wait for the last, so two
// halves of the lengths are counted apart, two positions at a time, and sorted apart.
int prepare(CodeSet& set, const uint8_t* lengths, int n, int s, const uint16_t* base,
            const uint8_t* extra, int* lookupBits, bool exactRoot) {
  set.s = s;
  set.base = base;
  set.extra = extra;
  if (n < 0 || n > 320) return kCodeOverSubscribed;
  uint16_t count[4][kMaxBits + 1] = {};
  const int half = (n / 2) & ~1;
  unsigned seen = 0;
  for (int i = 0; i < half; i += 2) {
    seen |= lengths[i] | lengths[i + 1] | lengths[half + i] | lengths[half + i + 1];
    ++count[0][lengths[i] & kMaxBits];
    ++count[1][lengths[i + 1] & kMaxBits];
    ++count[2][lengths[half + i] & kMaxBits];
    ++count[3][lengths[half + i + 1] & kMaxBits];
  }
  for (int i = 2 * half; i < n; ++i) {
    seen |= lengths[i];
    ++count[2][lengths[i] & kMaxBits];
  }
  if (seen > kMaxBits) return kCodeOverSubscribed;
  for (int len = 0; len <= kMaxBits; ++len)
    set.count[len] =
        static_cast<uint16_t>(count[0][len] + count[1][len] + count[2][len] + count[3][len]);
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
  set.result = left > 0 ? kCodeIncomplete : kCodeComplete;

  // Where each length's symbols start in sorted, for the first half and for the rest.
  uint16_t first[kMaxBits + 1];
  uint16_t second[kMaxBits + 1];
  uint16_t at = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    first[len] = at;
    second[len] = static_cast<uint16_t>(at + count[0][len] + count[1][len]);
    at = static_cast<uint16_t>(at + set.count[len]);
  }
  // Unused symbols (length 0) go behind the used ones.
  first[0] = at;
  second[0] = static_cast<uint16_t>(at + count[0][0] + count[1][0]);
  for (int sym = 0; sym < half; ++sym) {
    set.sorted[first[lengths[sym]]++] = static_cast<uint16_t>(sym);
    set.sorted[second[lengths[half + sym]]++] = static_cast<uint16_t>(half + sym);
  }
  for (int sym = 2 * half; sym < n; ++sym)
    set.sorted[second[lengths[sym]]++] = static_cast<uint16_t>(sym);

  int root = *lookupBits;
  if (!exactRoot) {
    if (root > set.maxLen) root = set.maxLen;
    if (root < set.minLen) root = set.minLen;
  } else if (root < 1 || root > kMaxBits) {
    return kCodeOverSubscribed;
  }
  *lookupBits = root;
  set.root = root;
  return -1;
}

// Walks the codes in canonical order. A code no longer than the root is stored once, in a
// table as wide as its length; whenever the length grows, the table is doubled by copying
// it onto its own end, so that a code of length L ends up at every 2^L-th entry of the root
// (far fewer stores than writing each of its copies). A longer code goes into the sub-table
// of its root-bit prefix (zlib's construction: the sub-table is as wide as the remaining
// code space of that prefix needs). Answers how many entries the tree takes; it writes
// them only while they fit in capacity (none with a null table). Entries no code takes hold
// a gap entry, known to be one once the longest code's bits are in.
int placeCodes(const CodeSet& set, HuffEntry* table, uint32_t capacity) {
  const int root = set.root;
  const HuffEntry gap = invalidEntry(root < set.maxLen ? root : set.maxLen);
  if ((1u << root) > capacity) table = nullptr;
  uint16_t count[kMaxBits + 1];
  std::memcpy(count, set.count, sizeof count);
  const uint32_t mask = (1u << root) - 1;
  uint32_t used = 1u << root;
  uint32_t huff = 0; // the current code, bit-reversed
  int len = set.minLen;
  int index = 0;
  // The next code of the same length: the bit-reversed code incremented (its highest clear
  // bit set, the bits below it cleared); 0 after the last code of a complete code.
  auto increment = [&] {
    const uint32_t open = ~huff & ((1u << len) - 1);
    if (open == 0) {
      huff = 0;
    } else {
      const uint32_t incr = 1u << (31 - __builtin_clz(open));
      huff = (huff & (incr - 1)) | incr;
    }
  };
  // Moves to the next code, and to the next length when the codes of this one are used up.
  // False after the last code.
  auto advance = [&] {
    increment();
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
  // The codes no longer than the root, a length at a time; the code stays the same from
  // one length to the next (a zero bit more at its far end).
  const int rootLast = root < set.maxLen ? root : set.maxLen;
  for (; len <= rootLast; ++len) {
    if (count[len] == 0) continue;
    if (table) widen(len);
    for (uint32_t n = count[len]; n != 0; --n) {
      if (table) table[huff] = entryFor(set, set.sorted[index], len);
      ++index;
      increment();
    }
    count[len] = 0;
  }
  if (table) widen(root);
  bool more = len <= set.maxLen;
  while (more && count[len] == 0)
    more = ++len <= set.maxLen;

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
      if (used > capacity) table = nullptr;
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

// Sub-table offsets must fit an entry's value.
constexpr int kMostEntries = 0x8000;

} // namespace

int buildHuffmanTable(const uint8_t* lengths, int n, int s, const uint16_t* base,
                      const uint8_t* extra, HuffEntry** table, int* lookupBits, bool exactRoot) {
  *table = nullptr;
  CodeSet set;
  const int early = prepare(set, lengths, n, s, base, extra, lookupBits, exactRoot);
  if (early >= 0) return early;
  const int size = placeCodes(set, nullptr, 0);
  if (size > kMostEntries) return kCodeOverSubscribed;
  auto* block = static_cast<HuffEntry*>(std::malloc(sizeof(HuffEntry) * size));
  if (!block) throw std::bad_alloc();
  placeCodes(set, block, static_cast<uint32_t>(size));
  *table = block;
  return set.result;
}

void freeHuffmanTable(HuffEntry* table) {
  std::free(table);
}

HuffmanTableStore::~HuffmanTableStore() {
  std::free(entries_);
}

int HuffmanTableStore::build(const uint8_t* lengths, int n, int s, const uint16_t* base,
                             const uint8_t* extra, const HuffEntry** table, int* lookupBits,
                             bool exactRoot) {
  *table = nullptr;
  CodeSet set;
  const int early = prepare(set, lengths, n, s, base, extra, lookupBits, exactRoot);
  if (early >= 0) return early;
  if (!entries_) {
    entries_ = static_cast<HuffEntry*>(std::malloc(sizeof(HuffEntry) * capacity_));
    if (!entries_) throw std::bad_alloc();
  }
  const int size = placeCodes(set, entries_, static_cast<uint32_t>(capacity_));
  if (size > capacity_) {
    // Rare: the store was made for smaller codes. It grows once and the build runs again.
    if (size > kMostEntries) return kCodeOverSubscribed;
    auto* grown = static_cast<HuffEntry*>(std::malloc(sizeof(HuffEntry) * size));
    if (!grown) throw std::bad_alloc();
    std::free(entries_);
    entries_ = grown;
    capacity_ = size;
    placeCodes(set, entries_, static_cast<uint32_t>(capacity_));
  }
  *table = entries_;
  return set.result;
}

} // namespace tessaryxml
