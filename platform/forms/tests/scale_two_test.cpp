// The runtime on a screen of two device pixels to a pixel (QT_SCALE_FACTOR=2,
// set before the test's main makes the application): layouts, reads and
// drawing stay in pixels, and pictures drawn at twice the size show every
// device pixel of theirs.

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/forms/tests/scaled_form.h"
#include "platform/forms/tests/test_form.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/regions.h"

namespace forms::testing {
namespace {

const bool kScaleTwo = [] { return setenv("QT_SCALE_FACTOR", "2", 1) == 0; }();

constexpr QRgb kA = qRgb(0x20, 0x40, 0x60), kB = qRgb(0xF0, 0xE0, 0x10);

// A 16 x 12 picture of colour A, drawn at twice the size as a checker of A and B.
gdi::Picture checkeredPicture() {
  QImage small(16, 12, QImage::Format_RGB32);
  small.fill(kA);
  QImage twice(32, 24, QImage::Format_RGB32);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      twice.setPixel(x, y, (x + y) % 2 ? kB : kA);
  return pictureDrawnTwice(small, twice);
}

uint32_t rgb(QRgb c) {
  return c & 0xFFFFFF;
}

struct Boxes : TestForm {
  PictureBox box{*this, "Picture1"};
  forms::Image image{*this, "Image1"};
  Boxes() {
    box.setPixelGeometry(10, 10, 16, 12);
    image.setPixelGeometry(40, 10, 16, 12);
  }
};

TEST(ScaleTwo, TheScreenHasTwoDevicePixelsToAPixel) {
  ASSERT_TRUE(kScaleTwo);
  EXPECT_EQ(gdi::deviceScale(), 2);
  Boxes f;
  f.Show();
  EXPECT_EQ(f.ScaleWidth(), 200); // the layout in pixels
  const Snapshot s = grab(f);
  EXPECT_EQ(s.width, 400);
  EXPECT_EQ(s.height, 300);
}

// A picture box and an image show the picture as drawn at twice the size, device pixel for
// device pixel, while reads of the box see the picture's own pixels.
TEST(ScaleTwo, PicturesShowEveryDevicePixelOfTheirDrawingAtTwiceTheSize) {
  Boxes f;
  const gdi::Picture p = checkeredPicture();
  ASSERT_EQ(p.bitmap()->fineScale(), 2);
  f.box.setPicture(p);
  f.image.setPicture(p);
  f.Show();
  const Snapshot s = grab(f);
  for (int left : {10, 40}) {
    SCOPED_TRACE(left);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(s.pixel(2 * left + x, 20 + y), rgb((x + y) % 2 ? kB : kA)) << x << ", " << y;
  }
  f.box.setAutoRedraw(true);
  EXPECT_EQ(f.box.Point(3, 3), static_cast<OLE_COLOR>(0x604020));
}

// Drawing on the box shows its own pixels where it drew, each as a block of 2 x 2; an inverted
// marker on the screen layer inverts every device pixel under it; the rest stays fine.
TEST(ScaleTwo, DrawingShowsTheBoxsOwnPixelsAsBlocks) {
  Boxes f;
  f.box.setPicture(checkeredPicture());
  f.Show();
  drawALineAndAMarker(f.box);
  const Snapshot s = grab(f.box);
  ASSERT_EQ(s.width, 32);
  for (int x : {0, 1, 2, 3, 30, 31})
    for (int y : {4, 5})
      EXPECT_EQ(s.pixel(x, y), 0xFF0000u) << x << ", " << y;
  EXPECT_EQ(s.pixel(16, 4), 0x00FFFFu); // red under the marker, inverted
  // Above and below the line the checker stays, inverted under the marker.
  EXPECT_EQ(s.pixel(0, 0), rgb(kA));
  EXPECT_EQ(s.pixel(1, 0), rgb(kB));
  EXPECT_EQ(s.pixel(16, 0), ~rgb(kA) & 0xFFFFFF);
  EXPECT_EQ(s.pixel(17, 0), ~rgb(kB) & 0xFFFFFF);
  EXPECT_EQ(s.pixel(17, 9), ~rgb(kA) & 0xFFFFFF);
  f.box.setAutoRedraw(true);
  EXPECT_EQ(f.box.Point(5, 2), static_cast<OLE_COLOR>(0x0000FF));
  EXPECT_EQ(f.box.Point(5, 8), static_cast<OLE_COLOR>(0x604020));
}

// A box with a region and the same outline traced on device pixels: of its region's device
// pixels, those the outline takes show the box and the others the form beneath; none outside its
// region shows it, whatever the outline says. The mouse goes by the region, a pixel at a time.
TEST(ScaleTwo, AShapedBoxIsDrawnByItsOutlineInDevicePixelsAndTakesTheMouseByItsRegion) {
  ShapedBox f;
  PictureBox& box = f.box;
  // Device columns 0..14 of the region's 0..15 show the box.
  const Snapshot s = grab(f);
  for (int y = 40; y < 64; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(s.pixel(40, y), 0xFF0000u);
    EXPECT_EQ(s.pixel(54, y), 0xFF0000u);
    EXPECT_EQ(s.pixel(55, y), rgbOf(0x404040));
    EXPECT_EQ(s.pixel(60, y), rgbOf(0x404040));
  }
  f.expectTheMouseGoesByTheRegion();
  // A new region drops the outline: the box shows every device pixel of it again.
  SetWindowRgn(box.hWnd(), gdi::CreateRectRgn(0, 0, 8, 12), 1);
  processEvents();
  EXPECT_EQ(grab(f).pixel(55, 50), 0xFF0000u);
  // No outline where the window has no region.
  SetWindowRgn(box.hWnd(), nullptr, 1);
  EXPECT_EQ(SetWindowFineRgn(box.hWnd(), gdi::CreateRectRgn(0, 0, 4, 4), 2), 0);
}

} // namespace
} // namespace forms::testing
