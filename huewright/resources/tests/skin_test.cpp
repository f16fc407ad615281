// The skin compiled into the program: its archive reads back whole, damaged
// archives are refused without reading out of bounds, every picture the
// windows ask for is there at its size, the region data has the bounds the
// windows are laid out for, and the windows' icon is drawn at each size.

#include "huewright/resources/skin_pictures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/region_data.h"
#include "platform/system/resources.h"
#include "tools/skin/skin_archive.h"

namespace huewright {
namespace {

TEST(Skin, ArchivesRoundTripAndDamagedOnesAreRefused) {
  const std::string block = skin::writeArchive({{"Form1/A", "abc"}, {"Form1/B(2)", ""}});
  const auto* data = reinterpret_cast<const uint8_t*>(block.data());
  std::vector<SkinEntry> entries;
  ASSERT_TRUE(parseSkinArchive(data, block.size(), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Form1/A");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[0].data), entries[0].size), "abc");
  EXPECT_EQ(entries[1].size, 0u);
  // Every shorter block is cut off somewhere, and refused.
  for (size_t n = 0; n < block.size(); ++n) {
    std::vector<uint8_t> cut(data, data + n);
    EXPECT_FALSE(parseSkinArchive(cut.data(), cut.size(), entries)) << n;
  }
  std::string bad = block;
  bad[0] = 'X';
  EXPECT_FALSE(parseSkinArchive(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), entries));
  std::string huge = block;
  huge[8] = '\xFF', huge[9] = '\xFF', huge[10] = '\xFF', huge[11] = '\x7F'; // count
  EXPECT_FALSE(
      parseSkinArchive(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), entries));
  std::string trailing = block + "x";
  EXPECT_FALSE(parseSkinArchive(reinterpret_cast<const uint8_t*>(trailing.data()), trailing.size(),
                                entries));
}

TEST(Skin, EveryPictureOfTheWindowsIsThereAtItsSize) {
  struct Case {
    const char* name;
    int w, h;
  };
  const Case cases[] = {
      {"Form1/Background", 700, 600},       {"Form1/Image11(2)", 75, 21},
      {"Form1/Image13(0)", 80, 21},         {"Form1/Picture2", 190, 190},
      {"Form1/Picture3", 222, 222},         {"Form1/Picture80(0)", 256, 20},
      {"Form1/Picture80(1)", 257, 20},      {"Form1/Picture80(2)", 256, 20},
      {"Form1/DragIcon", 32, 32},           {"Form1/Picture79(1)", 27, 27},
      {"Form1/Image20(0)", 16, 62},         {"Form1/Picture58", 9, 9},
      {"Form1/Image17(7)", 26, 15},         {"Form5/Background", 400, 300},
      {"Form5/Picture1", 13, 12},           {"Form3/Picture4", 12, 11},
      {"eyedropper1/Background", 166, 180}, {"eyedropper1/Picture2(1)", 23, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gdi::Picture p = skinPicture(c.name);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.Width(), c.w);
    EXPECT_EQ(p.Height(), c.h);
  }
  EXPECT_TRUE(skinPicture("Form1/NoSuchPicture").empty());
  for (const std::string& name : skinPictureNames())
    EXPECT_FALSE(skinPicture(name).empty()) << name;
}

QImage imageOf(const std::string& name) {
  const gdi::Picture p = skinPicture(name);
  return p.empty() ? QImage() : p.bitmap()->toImage();
}

// The separate glyphs of a caption: runs of columns that hold lettering.
int glyphRuns(const QImage& img) {
  int runs = 0;
  bool inRun = false;
  for (int x = 0; x < img.width(); ++x) {
    bool ink = false;
    for (int y = 3; y < img.height() - 3; ++y) {
      const QColor c = img.pixelColor(x, y);
      ink = ink || std::max({c.red(), c.green(), c.blue()}) > 150;
    }
    runs += ink && !inRun;
    inRun = ink;
  }
  return runs;
}

TEST(Skin, FormatButtonsReadTheirFormat) {
  // "&H" shows one ampersand: two glyphs, in both looks.
  for (const char* name : {"Form1/Image17(3)", "Form1/Image18(3)"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(glyphRuns(imageOf(name)), 2);
  }
  EXPECT_EQ(glyphRuns(imageOf("Form1/Image17(4)")), 2); // "0x"
}

// The cube's left and right edges are straight columns: every row of the
// cube's sides starts and ends in the same column.
TEST(Skin, TheCubesSidesHaveNoStep) {
  const QImage cube = imageOf("Form1/Picture2");
  ASSERT_EQ(cube.width(), 190);
  std::set<int> lefts, rights;
  for (int y = 50; y <= 145; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < cube.width(); ++x) {
      const QColor c = cube.pixelColor(x, y);
      if (std::max({c.red(), c.green(), c.blue()}) < 0x70) continue; // the panel
      if (first < 0) first = x;
      last = x;
    }
    lefts.insert(first);
    rights.insert(last);
  }
  EXPECT_EQ(lefts.size(), 1u) << *lefts.begin() << ".." << *lefts.rbegin();
  EXPECT_EQ(rights.size(), 1u) << *rights.begin() << ".." << *rights.rbegin();
}

TEST(Skin, RegionDataHasTheWindowsBounds) {
  struct Case {
    int id;
    gdi::RECT bound;
  };
  const Case cases[] = {{50, {0, 0, 42, 37}},
                        {51, {4, 3, 136, 452}},
                        {52, {7, 4, 44, 45}},
                        {53, {4, 4, 696, 596}},
                        {58, {2, 0, 28, 26}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<uint8_t> bytes = sys::LoadResData(c.id, sys::RT_RCDATA);
    const gdi::RegionParseResult parsed = gdi::parseRegionData(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed.block) << parsed.error;
    EXPECT_EQ(parsed.block->bound,
              (gdi::RegionRect{c.bound.left, c.bound.top, c.bound.right, c.bound.bottom}));
    EXPECT_GT(parsed.block->rects.size(), 10u);
  }
}

// Each size is drawn, not left blank: the round tile's corner is clear, its
// middle hexagon opaque and coloured, its rim opaque.
TEST(Skin, TheWindowsIconIsDrawnAtEachOfItsSizes) {
  const int sizes[] = {16, 24, 32, 48, 64, 128};
  for (int k = 0; k < static_cast<int>(std::size(sizes)); ++k) {
    const int size = sizes[k];
    SCOPED_TRACE(size);
    ASSERT_TRUE(sys::hasResource(k + 1, sys::RT_ICON));
    const std::vector<uint8_t> png = sys::LoadResData(k + 1, sys::RT_ICON);
    const QImage icon = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    const QColor middle = icon.pixelColor(size / 2, size / 2);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_GT(middle.hsvSaturation(), 60);
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size * 8 / 256 + 1)), 255);
  }
  EXPECT_FALSE(sys::hasResource(static_cast<int>(std::size(sizes)) + 1, sys::RT_ICON));
}

} // namespace
} // namespace huewright
