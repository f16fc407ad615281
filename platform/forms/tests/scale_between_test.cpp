// The runtime on a screen of one and a half device pixels to a pixel
// (QT_SCALE_FACTOR=1.5, set before the test's main makes the application):
// layouts, reads and drawing stay in pixels, each pixel covering the one or
// two device pixels the device grid gives it; pictures drawn at twice the
// size are resampled to the device pixels; outlines step by device pixels.

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/forms/tests/scaled_form.h"
#include "platform/forms/tests/test_form.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace forms::testing {
namespace {

const bool kScaleBetween = [] { return setenv("QT_SCALE_FACTOR", "1.5", 1) == 0; }();

constexpr QRgb kA = qRgb(0, 0, 0), kB = qRgb(200, 100, 40);
// What a device pixel shows where it covers a third of an A and a whole B of the finer
// drawing, or a whole A and a third of a B.
constexpr uint32_t kMostlyB = 0x964B1E, kMostlyA = 0x32190A;

uint32_t rgb(QRgb c) {
  return c & 0xFFFFFF;
}

// A 16 x 12 picture, A left of its middle and B right of it, its middle pixel (7) a mix of
// both; drawn at twice the size, the edge lies halfway through that pixel.
gdi::Picture halvesPicture() {
  QImage small(16, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      small.setPixel(x, y, x < 7 ? kA : x == 7 ? qRgb(100, 50, 20) : kB);
  QImage twice(32, 24, QImage::Format_RGB32);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      twice.setPixel(x, y, x < 15 ? kA : kB);
  return pictureDrawnTwice(small, twice);
}

// A box and an image showing the picture; a box at an odd place, whose pixels fall on the
// device pixels half a device pixel off those of a box at an even place.
struct Boxes : TestForm {
  PictureBox box{*this, "Picture1"};
  PictureBox odd{*this, "Picture2"};
  forms::Image image{*this, "Image1"};
  Boxes() {
    box.setPixelGeometry(10, 10, 16, 12);
    odd.setPixelGeometry(11, 40, 16, 12);
    image.setPixelGeometry(40, 10, 16, 12);
  }
};

TEST(ScaleBetween, TheScreenHasOneAndAHalfDevicePixelsToAPixel) {
  ASSERT_TRUE(kScaleBetween);
  EXPECT_EQ(gdi::screenScale(), 1.5);
  EXPECT_EQ(gdi::fineScaleForScreen(), 2);
  Boxes f;
  f.Show();
  EXPECT_EQ(f.ScaleWidth(), 200); // the layout in pixels
  const Snapshot s = grab(f);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 225);
}

// Pixel 7 of a box at 10 covers device pixel 26 alone (pixel 10 starts at 15, 7 at 15 + 11):
// of the finer drawing it covers a third of an A and a whole B. Its neighbours, all A and all
// B in the finer drawing, show A and B on both their device pixels. At 11, pixel 7 covers
// device pixels 27 and 28: the first a whole A and a third of a B, the second only B.
TEST(ScaleBetween, PicturesAreResampledFromTheirDrawingAtTwiceTheSize) {
  Boxes f;
  const gdi::Picture p = halvesPicture();
  f.box.setPicture(p);
  f.odd.setPicture(p);
  f.image.setPicture(p);
  f.Show();
  const Snapshot s = grab(f);
  const struct {
    const char* what;
    int left, top;
    std::vector<uint32_t> shown; // device pixels from left
  } cases[] = {
      {"box", 15 + 9, 15, {rgb(kA), rgb(kA), kMostlyB, rgb(kB), rgb(kB)}},
      {"image", 60 + 9, 15, {rgb(kA), rgb(kA), kMostlyB, rgb(kB), rgb(kB)}},
      {"box at an odd place", 17 + 9, 60, {rgb(kA), kMostlyA, rgb(kB), rgb(kB)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int y = c.top; y < c.top + 18; ++y)
      for (size_t i = 0; i < c.shown.size(); ++i)
        ASSERT_EQ(s.pixel(c.left + static_cast<int>(i), y), c.shown[i]) << i << ", " << y;
  }
  // Reads see the picture's own pixels.
  f.box.setAutoRedraw(true);
  EXPECT_EQ(f.box.Point(7, 3), static_cast<OLE_COLOR>(0x143264));
}

// Drawing on the box, once it was shown, shows its own pixels where it drew, on all their device
// pixels: pixel row 2 of the box covers device rows 3 and 4 of it. An inverted marker on the
// screen layer over pixel column 8 (device columns 12 and 13) inverts what lies below, until a
// refresh takes it away. The rest stays resampled.
TEST(ScaleBetween, DrawingShowsTheBoxsOwnPixelsOnTheirDevicePixels) {
  Boxes f;
  f.box.setPicture(halvesPicture());
  f.Show();
  const Snapshot before = grab(f.box);
  EXPECT_EQ(before.pixel(0, 3), rgb(kA));
  EXPECT_EQ(before.pixel(12, 0), rgb(kB));
  drawALineAndAMarker(f.box);
  const Snapshot s = grab(f.box);
  ASSERT_EQ(s.width, 24);
  for (int x : {0, 1, 10, 11, 22, 23})
    for (int y : {3, 4})
      EXPECT_EQ(s.pixel(x, y), 0xFF0000u) << x << ", " << y;
  EXPECT_EQ(s.pixel(12, 3), 0x00FFFFu); // red under the marker, inverted
  EXPECT_EQ(s.pixel(13, 4), 0x00FFFFu);
  EXPECT_EQ(s.pixel(12, 0), ~rgb(kB) & 0xFFFFFF);
  EXPECT_EQ(s.pixel(13, 8), ~rgb(kB) & 0xFFFFFF);
  EXPECT_EQ(s.pixel(11, 0), kMostlyB); // the finer drawing where nothing was drawn
  EXPECT_EQ(s.pixel(11, 8), kMostlyB);
  EXPECT_EQ(s.pixel(14, 5), rgb(kB));
  f.box.Refresh();
  const Snapshot refreshed = grab(f.box);
  EXPECT_EQ(refreshed.pixel(12, 0), rgb(kB));
  EXPECT_EQ(refreshed.pixel(12, 3), 0xFF0000u);
  f.box.setAutoRedraw(true);
  EXPECT_EQ(f.box.Point(5, 2), static_cast<OLE_COLOR>(0x0000FF));
  EXPECT_EQ(f.box.Point(5, 8), static_cast<OLE_COLOR>(0x000000));
}

// A box with a region and an outline traced at twice the size (see ShapedBox): of the region's
// device pixels (0 to 11 of the box's), those whose centres the outline holds (0 to 10) show the
// box, the last the form beneath, and none past the region. The mouse goes by the region.
TEST(ScaleBetween, AShapedBoxIsDrawnByItsOutlineOnDevicePixelsAndTakesTheMouseByItsRegion) {
  ShapedBox f;
  const Snapshot s = grab(f);
  for (int y = 30; y < 48; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(s.pixel(30, y), 0xFF0000u);
    EXPECT_EQ(s.pixel(40, y), 0xFF0000u);
    EXPECT_EQ(s.pixel(41, y), rgbOf(0x404040));
    EXPECT_EQ(s.pixel(45, y), rgbOf(0x404040));
  }
  f.expectTheMouseGoesByTheRegion();
}

} // namespace
} // namespace forms::testing
