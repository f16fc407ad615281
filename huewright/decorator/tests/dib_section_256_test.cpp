/*
 * Checks the 8-bit bitmap class on a 4 x 2 picture whose indices and four colours are known, so
 * the results can be worked out by hand. A picture is loaded into a source object, a working copy
 * takes its pixels and colour table, and recolouring then changes the table while the indices
 * stay. Before a copy is coloured again its table has to be fetched from the source, or the tints
 * would pile up. The remaining tests cover row lengths, painting into a 24-bit target, empty
 * objects and the effects on the table.
 */
#include "huewright/decorator/dib_section_256.h"

#include <gtest/gtest.h>

#include <cstring>

#include "huewright/core/program_state.h"

namespace huewright {
namespace {

using namespace gdi;

// An 8-bit picture of w x h whose pixel (x, y) (top row first) has index
// indexes[y * w + x], with the given colour table (0x00RRGGBB).
Picture indexedPicture(int w, int h, const std::vector<uint8_t>& indexes,
                       const std::vector<uint32_t>& table) {
  // A positive biHeight makes a bottom-up bitmap: the last row of the picture comes first in
  // memory. That is why the rows are written from h - 1 downwards.
  BITMAPINFO info{};
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biBitCount = 8;
  for (size_t i = 0; i < table.size(); ++i)
    info.bmiColors[i] = RGBQUAD{uint8_t(table[i] & 255), uint8_t((table[i] >> 8) & 255),
                                uint8_t(table[i] >> 16), 0};
  void* bits = nullptr;
  HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Rows are padded to a multiple of four bytes, so a width of 5 takes 8. The indices passed in
  // have no padding and are copied row by row.
  const int stride = (w + 3) & ~3;
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(bits) + (h - 1 - y) * stride, &indexes[y * w], w);
  // The handle is deleted here and the picture is used afterwards, so the picture must not depend
  // on the handle once it has been made.
  Picture p = PictureFromHandle(handle);
  DeleteObject(handle);
  return p;
}

// The index at (x, y), top row first, of an object's bottom-up pixels.
uint8_t indexAt(const cDIBSection256& d, int x, int y) {
  return static_cast<const uint8_t*>(
      d.DIBSectionBitsPtr())[(d.Height() - 1 - y) * d.BytesPerScanLine() + x];
}

const std::vector<uint32_t> kTable = {0x000000, 0x808080, 0xFFFFFF, 0x336699};
// The second row is the first one reversed, so a copy that is upside down or mirrored does not
// pass for a right one.
const std::vector<uint8_t> kIndexes = {0, 1, 2, 3, 3, 2, 1, 0}; // 4 x 2

TEST(DibSection256, RowsAreTheWidthRoundedUpToFourBytes) {
  const std::pair<int, int> cases[] = {{1, 4}, {298, 300}, {300, 300}, {5, 8}};
  for (const auto& [width, bytes] : cases) {
    cDIBSection256 d;
    ASSERT_TRUE(d.Create(width, 2));
    EXPECT_EQ(d.BytesPerScanLine(), bytes) << width;
    EXPECT_EQ(d.Width(), width);
    EXPECT_EQ(d.Height(), 2);
  }
}

TEST(DibSection256, CreateFromPictureCopiesIndicesAndColourTable) {
  cDIBSection256 d;
  d.CreateFromPicture(indexedPicture(4, 2, kIndexes, kTable));
  ASSERT_NE(d.hdc(), nullptr);
  ASSERT_EQ(d.Width(), 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(indexAt(d, x, y), kIndexes[y * 4 + x]) << x << "," << y;
  EXPECT_EQ(d.Color(3), 0x996633); // red + 256 green + 65536 blue
  EXPECT_EQ(d.Color(2), 0xFFFFFF);
}

TEST(DibSection256, WorkingCopyTakesPixelsAndTableAndPaintsWhole) {
  cDIBSection256 source, copy;
  source.CreateFromPicture(indexedPicture(4, 2, kIndexes, kTable));
  ASSERT_TRUE(copy.Create(source.Width(), source.Height()));
  // A size of -1 x -1 stands for the whole bitmap. The colour table has to come along with the
  // pixels, since an index means nothing without it.
  copy.LoadPictureBlt(source.hdc(), 0, 0, -1, -1, SRCCOPY);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(indexAt(copy, i % 4, i / 4), kIndexes[i]);
  EXPECT_EQ(copy.Color(3), source.Color(3));

  // Painting with -1 x -1 copies the whole bitmap into a 24-bit target.
  BITMAPINFO info{};
  // The target is larger than the 4 x 2 picture, which is painted at (1, 1) and covers x 1 to 4
  // and y 1 to 2. The points (0, 0) and (5, 2) lie just outside and must stay black.
  info.bmiHeader.biWidth = 6;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biBitCount = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  copy.PaintPicture(dc, 1, 1, -1, -1, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), 0u); // outside: untouched
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(GetPixel(dc, 4, 1), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(GetPixel(dc, 4, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 2), 0u);
  // GDI does not delete a bitmap that is still selected into a device context, so the old one is
  // put back first.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST(DibSection256, ColorizeRecomputesFromTheSourceEveryTime) {
  // The factor is shared program state, so the test sets it itself and does not rely on what an
  // earlier test left there.
  decoratorState.colorizeBrightnessFactor = 1.35;
  cDIBSection256 source, copy, once;
  source.CreateFromPicture(indexedPicture(4, 2, kIndexes, kTable));
  copy.Create(4, 2);
  copy.LoadPictureBlt(source.hdc());
  once.Create(4, 2);
  once.LoadPictureBlt(source.hdc());

  copy.CopyPalette(source);
  copy.Colorize(0, 100, 0);
  EXPECT_EQ(copy.Color(1), 0x000080); // grey 50% in pure red: 127.5 -> 128
  EXPECT_EQ(copy.Color(0), 0x000005); // black rises to the floor of 2%
  EXPECT_EQ(copy.Color(2), 0x0000F2); // white falls to 95%
  // Without this the second tint would start from the reds of the first. With it, the copy ends up
  // equal to an object that was tinted once.
  copy.CopyPalette(source);
  copy.Colorize(240, 50, 25);

  once.CopyPalette(source);
  once.Colorize(240, 50, 25);
  for (int16_t i = 0; i < 256; ++i)
    ASSERT_EQ(copy.Color(i), once.Color(i)) << i;
  // 67% of 255 is 170.85, rounded to 0xAB for blue. At saturation 50 the other two channels get
  // half of that, 0x55.
  EXPECT_EQ(copy.Color(1), 0xAB5555); // brightness 50 -> 67, hue 240, saturation 50
}

TEST(DibSection256, EmptyObjectIsLeftAloneAndLeavesOthersAlone) {
  cDIBSection256 empty, d;
  EXPECT_EQ(empty.hdc(), nullptr);
  empty.Colorize(10, 10, 10);
  empty.PaintPicture(nullptr);
  EXPECT_EQ(empty.Color(0), -1);

  d.CreateFromPicture(indexedPicture(4, 2, kIndexes, kTable));
  // Taking the palette of an empty object must leave the table alone, so entry 3 still has the
  // picture's colour.
  d.CopyPalette(empty);
  EXPECT_EQ(d.Color(3), 0x996633);

  // A second Create releases the first bitmap and starts anew.
  ASSERT_TRUE(d.Create(7, 3));
  EXPECT_EQ(d.Width(), 7);
  EXPECT_EQ(d.Color(3), 0x030303); // the grey ramp of a new DIB
  // Clearing up brings the object back to the empty state it had before Create, with neither a
  // device context nor pixels.
  d.ClearUp();
  EXPECT_EQ(d.hdc(), nullptr);
  EXPECT_EQ(d.DIBSectionBitsPtr(), nullptr);
}

TEST(DibSection256, PaletteEffects) {
  struct Case {
    const char* name;
    void (*apply)(cDIBSection256&);
    int32_t entry3; // 0x996633 before
  };
  // Worked on entry 3, with channels 0x99, 0x66 and 0x33. Inverting takes each from 255, giving
  // 0x66, 0x99 and 0xCC. The grey is weighted: 0x5E is 94, while the plain average would be 102.
  // Fading by 128 halves and cuts down: 153 to 76, 102 to 51, 51 to 25.
  const Case cases[] = {
      {"Invert", [](cDIBSection256& d) { d.Invert(); }, 0x6699CC},
      {"GrayScale", [](cDIBSection256& d) { d.GrayScale(); }, 0x5E5E5E},
      {"Fade half", [](cDIBSection256& d) { d.Fade(128); }, 0x4C3319},
      {"Lightness kept", [](cDIBSection256& d) { d.AdjustLightness(100); }, 0x996633},
      {"Set entry", [](cDIBSection256& d) { d.setColor(3, 0x123456); }, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object per case keeps one effect from building on another.
    cDIBSection256 d;
    d.CreateFromPicture(indexedPicture(4, 2, kIndexes, kTable));
    c.apply(d);
    EXPECT_EQ(d.Color(3), c.entry3);
  }
}

} // namespace
} // namespace huewright
