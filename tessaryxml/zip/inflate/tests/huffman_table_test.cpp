#include "tessaryxml/zip/inflate/huffman_table.h"

#include <vector>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

struct Built {
  int result;
  int bits;
  HuffEntry* table;
  ~Built() { freeHuffmanTable(table); }
};

Built build(const std::vector<uint8_t>& lengths, int bits) {
  Built b{0, bits, nullptr};
  b.result = buildHuffmanTable(lengths.data(), static_cast<int>(lengths.size()), 300, nullptr,
                               nullptr, &b.table, &b.bits);
  return b;
}

// Looks a code up the way the decoder does, from its bits read least significant first.
HuffEntry lookup(const HuffEntry* table, int rootBits, uint32_t codeMsbFirst, int length) {
  uint32_t input = 0;
  for (int i = 0; i < length; ++i)
    input |= ((codeMsbFirst >> (length - 1 - i)) & 1u) << i;
  HuffEntry e = table[input & ((1u << rootBits) - 1)];
  if (e.isSubTable()) e = table[e.value() + ((input >> e.consume()) & ((1u << e.codeBits()) - 1))];
  return e;
}

TEST(BuildHuffmanTable, ResultsForCompleteIncompleteAndOverSubscribedCodes) {
  struct Case {
    std::vector<uint8_t> lengths;
    int result;
  };
  const Case cases[] = {
      {{1, 1}, kCodeComplete},
      {{2, 1, 3, 3}, kCodeComplete},
      {{1}, kCodeIncomplete},
      {{2, 2, 2}, kCodeIncomplete},
      {{1, 1, 1}, kCodeOverSubscribed},
      {{1, 2, 2, 3}, kCodeOverSubscribed},
      {{15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, kCodeComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lengths));
    const Built b = build(c.lengths, 9);
    EXPECT_EQ(b.result, c.result);
    EXPECT_EQ(b.table == nullptr, c.result == kCodeOverSubscribed);
  }
}

TEST(BuildHuffmanTable, AllLengthsZeroGiveNoTable) {
  const Built b = build(std::vector<uint8_t>(30, 0), 6);
  EXPECT_EQ(b.result, kCodeComplete);
  EXPECT_EQ(b.table, nullptr);
  EXPECT_EQ(b.bits, 0);
}

TEST(BuildHuffmanTable, LookupBitsMoveIntoTheCodeLengths) {
  EXPECT_EQ(build({3, 3, 2, 2, 2}, 9).bits, 3);              // lowered to the longest
  EXPECT_EQ(build(std::vector<uint8_t>(256, 8), 5).bits, 8); // raised to the shortest
  EXPECT_EQ(build({1, 2, 3, 4, 5, 6, 7, 7}, 4).bits, 4);
}

TEST(BuildHuffmanTable, CanonicalCodesDecodeToTheirSymbols) {
  // Lengths 2,1,3,3: symbol 1 is "0", symbol 0 "10", symbol 2 "110", symbol 3 "111".
  const Built b = build({2, 1, 3, 3}, 2);
  ASSERT_EQ(b.result, kCodeComplete);
  struct Case {
    uint32_t code;
    int length, symbol;
  };
  for (const Case& c : {Case{0b0, 1, 1}, Case{0b10, 2, 0}, Case{0b110, 3, 2}, Case{0b111, 3, 3}}) {
    const HuffEntry e = lookup(b.table, b.bits, c.code, c.length);
    EXPECT_TRUE(e.isLiteral());
    EXPECT_EQ(e.value(), static_cast<uint32_t>(c.symbol));
    EXPECT_EQ(e.consume(), static_cast<uint32_t>(c.length > b.bits ? c.length - b.bits : c.length));
  }
}

TEST(BuildHuffmanTable, LongCodesGoThroughSubTablesAndGapsAreInvalid) {
  // Symbols 0..7 of lengths 1..7,7 with 3 root bits: codes 4..7 bits long need sub-tables.
  const std::vector<uint8_t> lengths{1, 2, 3, 4, 5, 6, 7, 7};
  const Built b = build(lengths, 3);
  ASSERT_EQ(b.result, kCodeComplete);
  uint32_t code = 0;
  int previous = 1;
  for (int sym = 0; sym < 8; ++sym) {
    if (sym > 0) code = (code + 1) << (lengths[sym] - previous);
    previous = lengths[sym];
    const HuffEntry e = lookup(b.table, b.bits, code, lengths[sym]);
    EXPECT_TRUE(e.isLiteral()) << sym;
    EXPECT_EQ(e.value(), static_cast<uint32_t>(sym));
  }
  // An incomplete code leaves its unused codes invalid.
  const Built gap = build({2, 2, 2}, 2);
  EXPECT_TRUE(lookup(gap.table, gap.bits, 0b11, 2).isInvalid());
}

TEST(BuildHuffmanTable, BaseAndExtraTablesSetLengthEntries) {
  const uint16_t base[3] = {3, 4, 0};
  const uint8_t extra[3] = {0, 2, 99};
  // Symbol 259 (extra 99) is "0", end of block "10", symbol 257 "110", symbol 258 "111".
  std::vector<uint8_t> lengths(260, 0);
  lengths[256] = 2;
  lengths[257] = 3;
  lengths[258] = 3;
  lengths[259] = 1;
  HuffEntry* table = nullptr;
  int bits = 9;
  ASSERT_EQ(buildHuffmanTable(lengths.data(), 260, 257, base, extra, &table, &bits), kCodeComplete);
  EXPECT_TRUE(lookup(table, bits, 0b10, 2).isEndOfBlock());
  const HuffEntry plain = lookup(table, bits, 0b110, 3);
  EXPECT_FALSE(plain.isExceptional());
  EXPECT_FALSE(plain.isLiteral());
  EXPECT_EQ(plain.value(), 3u);
  EXPECT_EQ(plain.consume(), 3u);
  // One entry carries the code and its two extra bits: "111" then extra bits 10 (value 2).
  const HuffEntry withExtra = lookup(table, bits, 0b111, 3);
  EXPECT_EQ(withExtra.value(), 4u);
  EXPECT_EQ(withExtra.codeBits(), 3u);
  EXPECT_EQ(withExtra.consume(), 5u);
  EXPECT_EQ(withExtra.valueWithExtra(0b10111), 6u);
  EXPECT_TRUE(lookup(table, bits, 0b0, 1).isInvalid());
  freeHuffmanTable(table);
  freeHuffmanTable(nullptr);
}

// Every symbol's canonical code, followed by any bits, decodes to the symbol.
void expectEverySymbolDecodes(const HuffEntry* table, int bits,
                              const std::vector<uint8_t>& lengths) {
  std::vector<uint32_t> codes(lengths.size());
  uint32_t code = 0;
  for (int len = 1; len <= 15; ++len) {
    for (size_t sym = 0; sym < lengths.size(); ++sym)
      if (lengths[sym] == len) codes[sym] = code++;
    code <<= 1;
  }
  for (size_t sym = 0; sym < lengths.size(); ++sym) {
    const int len = lengths[sym];
    if (len == 0) continue;
    for (uint32_t tail : {0u, 0x5555u, 0xFFFFu}) {
      uint32_t input = 0;
      for (int i = 0; i < len; ++i)
        input |= ((codes[sym] >> (len - 1 - i)) & 1u) << i;
      input |= tail << len;
      HuffEntry e = table[input & ((1u << bits) - 1)];
      uint32_t taken = 0;
      if (e.isSubTable()) {
        taken = e.consume();
        e = table[e.value() + ((input >> taken) & ((1u << e.codeBits()) - 1))];
      }
      ASSERT_TRUE(e.isLiteral()) << sym;
      EXPECT_EQ(e.value(), sym);
      EXPECT_EQ(taken + e.consume(), static_cast<uint32_t>(len)) << sym;
    }
  }
}

TEST(BuildHuffmanTable, ExactRootKeepsTheAskedWidthWhateverTheLengths) {
  struct Case {
    std::vector<uint8_t> lengths;
    int root;
  };
  const Case cases[] = {
      {{2, 1, 3, 3}, 8},                // wider than the longest code: codes repeat
      {std::vector<uint8_t>(32, 5), 3}, // narrower than the shortest: sub-tables only
      {{15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 8},
      {{15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 3}, // sub-tables wider than it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lengths));
    HuffEntry* table = nullptr;
    int bits = c.root;
    const int result = buildHuffmanTable(c.lengths.data(), static_cast<int>(c.lengths.size()), 300,
                                         nullptr, nullptr, &table, &bits, true);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(bits, c.root);
    EXPECT_NE(result, kCodeOverSubscribed);
    expectEverySymbolDecodes(table, bits, c.lengths);
    // A symbol's entry, at either level, carries the root's width where the fast loop reads
    // the width of its next lookup from.
    int symbols = 0;
    for (int i = 0; i < (1 << bits); ++i) {
      const HuffEntry e = table[i];
      const int subSize = e.isSubTable() ? 1 << e.codeBits() : 0;
      for (int j = -1; j < subSize; ++j) {
        const HuffEntry s = j < 0 ? e : table[e.value() + j];
        if (!s.isLiteral()) continue;
        EXPECT_EQ(s.codeBits(), static_cast<uint32_t>(c.root));
        EXPECT_EQ(s.valueWithExtra(~0ull), s.value()) << "a symbol has no extra bits";
        ++symbols;
      }
    }
    EXPECT_GT(symbols, 0);
    freeHuffmanTable(table);
  }
}

TEST(HuffmanTableStore, GrowsForACodeLargerThanItsRoomAndBuildsAgainOverOldTables) {
  // Built one after the other in a store with room for 8 entries: the long codes need
  // sub-tables beyond it, and each table must hold nothing of the one before. Odd and even
  // symbol counts, unused symbols among used ones.
  const std::vector<std::vector<uint8_t>> codes = {
      {15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
      {2, 1, 3, 3},
      {3, 0, 3, 3, 3, 0, 3, 0, 0, 4, 4, 5, 5, 5, 6, 6, 6, 6, 0, 0, 0},
      std::vector<uint8_t>(31, 5),
      {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 11},
  };
  HuffmanTableStore store(8);
  for (int root : {3, 8}) {
    for (const std::vector<uint8_t>& lengths : codes) {
      SCOPED_TRACE(::testing::PrintToString(lengths) + " root " + std::to_string(root));
      const HuffEntry* table = nullptr;
      int bits = root;
      const int result = store.build(lengths.data(), static_cast<int>(lengths.size()), 300, nullptr,
                                     nullptr, &table, &bits, true);
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(bits, root);
      // The same answer as a table of its own.
      HuffEntry* own = nullptr;
      int ownBits = root;
      EXPECT_EQ(result, buildHuffmanTable(lengths.data(), static_cast<int>(lengths.size()), 300,
                                          nullptr, nullptr, &own, &ownBits, true));
      freeHuffmanTable(own);
      expectEverySymbolDecodes(table, bits, lengths);
    }
  }
  EXPECT_GT(store.capacity(), 8);
  // Codes without a table leave the store's answer null.
  const std::vector<uint8_t> none(30, 0), over{1, 1, 1};
  const HuffEntry* table = nullptr;
  int bits = 6;
  EXPECT_EQ(store.build(none.data(), 30, 300, nullptr, nullptr, &table, &bits), kCodeComplete);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(bits, 0);
  bits = 6;
  EXPECT_EQ(store.build(over.data(), 3, 300, nullptr, nullptr, &table, &bits), kCodeOverSubscribed);
  EXPECT_EQ(table, nullptr);
}

TEST(BuildHuffmanTable, AGapUnderAWideRootIsKnownAfterTheLongestCode) {
  // Lengths 1 and 2 leave "11" unused; under an 8-bit root the gap takes 2 bits, not 8.
  HuffEntry* table = nullptr;
  int bits = 8;
  const std::vector<uint8_t> lengths{1, 2};
  ASSERT_EQ(buildHuffmanTable(lengths.data(), 2, 300, nullptr, nullptr, &table, &bits, true),
            kCodeIncomplete);
  const HuffEntry gap = table[0b11];
  EXPECT_TRUE(gap.isInvalid());
  EXPECT_EQ(gap.consume(), 2u);
  freeHuffmanTable(table);
}

} // namespace
} // namespace tessaryxml
