/*
 * Checks the 24-bit bitmap class by writing known bytes straight into its pixels and reading the
 * results back the same way. Resampling returns a new bitmap and leaves the source for comparison,
 * or returns null when a size is unusable. The other tests cover row padding, random fills and the
 * clipboard.
 */
#include "huewright/decorator/dib_section.h"

#include <gtest/gtest.h>

#include "platform/forms/testing.h"

namespace huewright {
namespace {

// The row is counted as it lies in memory and is not flipped. The three bytes of a pixel are blue,
// green and red.
uint8_t* pixelAt(cDIBSection& d, int x, int row) {
  return static_cast<uint8_t*>(d.DIBSectionBitsPtr()) + row * d.BytesPerScanLine() + 3 * x;
}

TEST(DibSection, RowsAreThreeBytesAPixelRoundedUpToFour) {
  // A width of 5 needs 15 bytes and is padded to 16; 296 needs 888, which is already a multiple of
  // four.
  const std::pair<int, int> cases[] = {{1, 4}, {5, 16}, {4, 12}, {296, 888}};
  for (const auto& [width, bytes] : cases) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(width, 1));
    EXPECT_EQ(d.BytesPerScanLine(), bytes) << width;
  }
}

TEST(DibSection, ResampleToTheSameSizeIsAnExactCopy) {
  cDIBSection d;
  ASSERT_TRUE(d.Create(5, 3));
  for (int row = 0; row < 3; ++row)
    for (int b = 0; b < 15; ++b)
      pixelAt(d, 0, row)[b] = static_cast<uint8_t>(row * 40 + b * 7);
  // The height comes first and the width second. The bitmap is 5 wide and 3 high, so swapping them
  // would ask for another size. The values stay below 256, the highest being 2 * 40 + 14 * 7 =
  // 178.
  auto copy = d.Resample(3, 5);
  ASSERT_TRUE(copy);
  for (int row = 0; row < 3; ++row)
    for (int b = 0; b < 15; ++b)
      EXPECT_EQ(pixelAt(*copy, 0, row)[b], pixelAt(d, 0, row)[b]);
}

TEST(DibSection, ResampleIsBilinearOverTheFirstPixels) {
  cDIBSection d;
  ASSERT_TRUE(d.Create(2, 2));
  // Blue 0 and 100 along the row, green 0 and 200 down the column.
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = pixelAt(d, x, row);
      p[0] = static_cast<uint8_t>(100 * x);
      p[1] = static_cast<uint8_t>(200 * row);
      p[2] = 9;
    }
  auto big = d.Resample(4, 4);
  ASSERT_TRUE(big);
  ASSERT_EQ(big->Width(), 4);
  // The source position moves by (2 - 1) / 4 per target pixel: 0, 0.25, 0.5 and 0.75. The blues
  // are therefore 0, 25, 50 and 75, and the last source pixel's 100 is not reached.
  const uint8_t blues[4] = {0, 25, 50, 75}, greens[4] = {0, 50, 100, 150};
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(pixelAt(*big, x, row)[0], blues[x]) << x << "," << row;
      EXPECT_EQ(pixelAt(*big, x, row)[1], greens[row]) << x << "," << row;
      EXPECT_EQ(pixelAt(*big, x, row)[2], 9);
    }
}

TEST(DibSection, ResampleNeedsTwoByTwoAndANewSize) {
  // Blending needs a neighbour in both directions, so a source one pixel wide or high gives null,
  // as does a target size of zero.
  const struct {
    int w, h, newW, newH;
  } cases[] = {{1, 5, 3, 3}, {5, 1, 3, 3}, {4, 4, 0, 3}, {4, 4, 3, 0}};
  for (const auto& c : cases) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(c.w, c.h));
    EXPECT_EQ(d.Resample(c.newH, c.newW), nullptr);
  }
}

TEST(DibSection, RandomColoursLeaveBlueAtZeroAndGreysAreGrey) {
  cDIBSection d;
  ASSERT_TRUE(d.Create(7, 5));
  d.RandomiseBits(false);
  int nonZero = 0;
  for (int row = 0; row < 5; ++row)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(pixelAt(d, x, row)[0], 0);
      nonZero += pixelAt(d, x, row)[1] != 0;
    }
  // Guards against a fill that did nothing, since zero blues alone would also be true of an
  // untouched black bitmap.
  EXPECT_GT(nonZero, 0);
  d.RandomiseBits(true);
  for (int row = 0; row < 5; ++row)
    for (int x = 0; x < 7; ++x) {
      const uint8_t* p = pixelAt(d, x, row);
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
    }
}

TEST(DibSection, CopyAsDibIsRefusedWithItsMessage) {
  // Has to exist before the copy is tried, so that it catches the message box and the prompt can
  // be read.
  forms::testing::MessageBoxScript boxes;
  cDIBSection d;
  ASSERT_TRUE(d.Create(3, 3));
  EXPECT_FALSE(d.CopyToClipboard(true));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt,
            "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!");
  EXPECT_TRUE(d.CopyToClipboard(false));
}

} // namespace
} // namespace huewright
