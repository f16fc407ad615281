/*
 * Holds the checksum to zlib's crc32 and to a known value for the digits 1 to 9, through begin,
 * update and result as well as on the bare update paths. The class starts its register at all ones
 * and inverts it on the way out. The static paths take and return the bare register, so the tests
 * that call them do both themselves. Random data comes from fixed seeds, so a failure repeats.
 */
#include "tessaryxml/zip/crc32/zip_crc.h"

#include <zlib.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

// A piece of zero would never advance the loop on non-empty bytes. The last piece is cut to what
// remains: nine bytes in pieces of 4 go as 4, 4 and 1.
uint32_t crcOf(const std::vector<unsigned char>& bytes, size_t piece) {
  ZipCRC crc;
  crc.begin();
  for (size_t at = 0; at < bytes.size(); at += piece)
    crc.update(bytes.data() + at, std::min(piece, bytes.size() - at));
  return crc.result();
}

TEST(ZipCRC, CheckValueInOneCallAndInPieces) {
  const std::vector<unsigned char> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  for (size_t piece = 1; piece <= digits.size(); ++piece) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(crcOf(digits, piece), 0xCBF43926u);
  }
}

TEST(ZipCRC, NoBytesAndNullPointerGiveZero) {
  ZipCRC crc;
  crc.begin();
  EXPECT_EQ(crc.result(), 0u);
  // A null pointer drops the whole call, so the length of 100 has no effect and the register stays
  // at all ones, which inverts to zero.
  crc.update(nullptr, 100);
  EXPECT_EQ(crc.result(), 0u);
}

TEST(ZipCRC, TableIsTheStandardReflectedTable) {
  const uint32_t* table = ZipCRC::table();
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x77073096u);
  // Byte 128 has just its top bit set, which reaches the low end at the last of the eight shifts,
  // so the polynomial is added once and is itself the entry.
  EXPECT_EQ(table[128], 0xEDB88320u);
  EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(ZipCRC, MatchesZlibOnEveryLengthAndAlignment) {
  std::mt19937 gen(7);
  std::vector<unsigned char> data(4096 + 64);
  for (auto& b : data)
    b = static_cast<unsigned char>(gen());
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t n = 0; n <= 300; ++n) {
      ZipCRC crc;
      crc.begin();
      crc.update(data.data() + offset, n);
      ASSERT_EQ(crc.result(), crc32(0, data.data() + offset, static_cast<uInt>(n)))
          << "offset " << offset << " length " << n;
    }
  }
  ZipCRC crc;
  crc.begin();
  crc.update(data.data(), data.size());
  EXPECT_EQ(crc.result(), crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// Runs the body with each update path the processor has: by tables, by folding and by wide
// folding.
template <class Body> void withEachPath(Body body) {
  body("tables", &ZipCRC::updateByTables);
  if (ZipCRC::foldingAvailable()) body("folding", &ZipCRC::updateByFolding);
  if (ZipCRC::wideFoldingAvailable()) body("wide folding", &ZipCRC::updateByWideFolding);
}

TEST(ZipCRC, BothPathsMatchZlibOnEveryLengthAlignmentAndSplit) {
  std::mt19937 gen(8);
  std::vector<unsigned char> data(70000);
  for (auto& b : data)
    b = static_cast<unsigned char>(gen());
  withEachPath([&](const char* name, uint32_t (*update)(uint32_t, const unsigned char*, size_t)) {
    SCOPED_TRACE(name);
    // Every start within a 32-byte vector.
    for (size_t offset = 0; offset < 32; ++offset) {
      // At 1100 bytes the table path takes one run of 1024 and has 76 left: four steps of sixteen
      // and twelve single bytes.
      for (size_t n = 0; n <= 1100; ++n) {
        const uint32_t ours = ~update(0xFFFFFFFFu, data.data() + offset, n);
        ASSERT_EQ(ours, crc32(0, data.data() + offset, static_cast<uInt>(n)))
            << "offset " << offset << " length " << n;
      }
    }
    // Lengths across several runs of the table path's four streams (1 KB each), from three of
    // which it reads ahead.
    for (size_t n : {size_t{2047}, size_t{2048}, size_t{2049}, size_t{3071}, size_t{3072},
                     size_t{3073}, size_t{4096}, size_t{5000}, size_t{69999}}) {
      // 3072 is the shortest length at which the table path prefetches; start 1 with 69999 bytes
      // ends exactly at the end of the data.
      const uint32_t ours = ~update(0xFFFFFFFFu, data.data() + 1, n);
      ASSERT_EQ(ours, crc32(0, data.data() + 1, static_cast<uInt>(n))) << "length " << n;
    }
    // A register carried from one call into the next, split anywhere.
    for (size_t split : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{127}, size_t{128},
                         size_t{1000}, size_t{65536}}) {
      // Kept without inversion, since the second call has to go on from the bare register.
      const uint32_t first = update(0xFFFFFFFFu, data.data(), split);
      const uint32_t both = ~update(first, data.data() + split, data.size() - split);
      ASSERT_EQ(both, crc32(0, data.data(), static_cast<uInt>(data.size()))) << "split " << split;
    }
  });
}

// As the zip code feeds it: one register updated by buffers of one size after another, each
// crossing the lengths where the chosen path changes its way.
TEST(ZipCRC, UpdatesInChunksMatchZlib) {
  std::mt19937 gen(9);
  // One byte more than 70000, so that chunks of 16 or 1000 leave a last chunk of a single byte.
  std::vector<unsigned char> data(70001);
  for (auto& b : data)
    b = static_cast<unsigned char>(gen());
  const uint32_t whole = crc32(0, data.data(), static_cast<uInt>(data.size()));
  for (size_t chunk :
       {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{63}, size_t{64}, size_t{65},
        size_t{127}, size_t{128}, size_t{129}, size_t{1000}, size_t{3072}, size_t{65536}})
    EXPECT_EQ(crcOf(data, chunk), whole) << "chunks of " << chunk;
}

TEST(ZipCRC, ResultLeavesTheRegisterForMoreBytes) {
  const std::vector<unsigned char> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  ZipCRC crc;
  crc.begin();
  crc.update(digits.data(), 4);
  (void)crc.result();
  // These five bytes give the right value only if result inverted a copy and did not store it.
  crc.update(digits.data() + 4, 5);
  EXPECT_EQ(crc.result(), 0xCBF43926u);
}

TEST(ZipCRC, StepIsOneByteOfUpdate) {
  uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char c : {'1', '2', '3', '4', '5', '6', '7', '8', '9'})
    reg = ZipCRC::step(reg, c);
  EXPECT_EQ(~reg, 0xCBF43926u);
}

} // namespace
} // namespace tessaryxml
