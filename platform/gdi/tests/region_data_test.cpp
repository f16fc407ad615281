/*
 * Checks the region data writer and parser against each other and against damaged input. One test
 * writes a block, parses it and writes it again, expecting the same bytes. The other two take
 * valid bytes from the writer, spoil a fresh copy each time and hand it to the parser, which must
 * refuse it or, after random damage, accept it only when its length fits its rectangle count.
 */
#include "platform/gdi/region_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace gdi {
namespace {

std::vector<uint8_t> block(std::vector<RegionRect> rects, RegionRect bound) {
  return writeRegionData(RegionBlock{bound, std::move(rects)});
}

// Stores v little-endian over four existing bytes, so at + 4 must not exceed the size; put(b, 8,
// 3) leaves 03 00 00 00 at offsets 8 to 11.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(RegionData, ReadsWhatItWrites) {
  const auto bytes = block({{0, 0, 4, 2}, {1, 2, 3, 5}}, {0, 0, 4, 5});
  ASSERT_EQ(bytes.size(), 32u + 32u);
  const auto parsed = parseRegionData(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed.block) << parsed.error;
  EXPECT_EQ(parsed.block->rects, (std::vector<RegionRect>{{0, 0, 4, 2}, {1, 2, 3, 5}}));
  EXPECT_EQ(writeRegionData(*parsed.block), bytes);
}

TEST(RegionData, RefusesEveryInconsistentBlock) {
  const auto good = block({{0, 0, 4, 2}, {1, 2, 3, 5}}, {0, 0, 4, 5});
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"short header", [](auto& b) { b.resize(31); }},
      {"header size 40", [](auto& b) { put(b, 0, 40); }},
      {"type 2", [](auto& b) { put(b, 4, 2); }},
      {"count too large", [](auto& b) { put(b, 8, 3); }},
      {"count beyond memory",
       [](auto& b) {
         // 0x10000000 rectangles of 16 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic and
         // would then agree with the byte count of 0 set next.
         put(b, 8, 0x10000000);
         put(b, 12, 0);
       }},
      {"rectangle bytes not 16 n", [](auto& b) { put(b, 12, 33); }},
      {"truncated", [](auto& b) { b.pop_back(); }},
      {"trailing bytes", [](auto& b) { b.push_back(0); }},
      {"empty rectangle", [](auto& b) { put(b, 40, 0); }}, // right = left
      {"inverted rectangle", [](auto& b) { put(b, 44, static_cast<uint32_t>(-1)); }},
      {"outside the bound", [](auto& b) { put(b, 24, 3); }}, // bound right 3 < 4
      {"beyond the coordinate space",                        // a width that would overflow 32 bits
       [](auto& b) {
         // Bound and first rectangle get the same left and right, so the rectangle still lies
         // inside its bound and only the coordinate range is wrong.
         put(b, 16, 0x80000000u);
         put(b, 24, 0x7FFFFFFF);
         put(b, 32, 0x80000000u);
         put(b, 40, 0x7FFFFFFF);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bad = good;
    c.spoil(bad);
    EXPECT_FALSE(parseRegionData(bad.data(), bad.size()).block);
  }
  EXPECT_FALSE(parseRegionData(nullptr, 0).block);
}

TEST(RegionData, RandomDamageNeverReadsOutOfBounds) {
  const auto good = block({{0, 0, 4, 2}, {1, 2, 3, 5}, {0, 5, 9, 6}}, {0, 0, 9, 6});
  // The fixed seed repeats the same damage on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    auto bytes = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e)
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    bytes.resize(random() % (bytes.size() + 1));
    const auto parsed = parseRegionData(bytes.data(), bytes.size());
    if (parsed.block) {
      EXPECT_EQ(bytes.size(), 32 + 16 * parsed.block->rects.size());
    }
  }
}

} // namespace
} // namespace gdi
