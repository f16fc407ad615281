/*
 * Checks what drawing on boxes and forms leaves on the screen, pixel by pixel. AutoRedraw decides
 * where a drawing goes: while it is on, into an image the control keeps and repaints from; while
 * it is off, onto the screen, where Refresh loses it. Tests switch it on to prepare a background
 * and off to draw over it, then read the result with grab, or with Point, which gives the colour
 * in the control's own byte order. Shapes, pictures and device contexts are checked against the
 * same two layers.
 */
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/forms/tests/test_form.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace forms::testing {
namespace {

// A strip of 64 x 20 pixels. The three bytes of its back colour differ, so swapped colour channels
// would show.
struct Strip : TestForm {
  PictureBox strip{*this, "Picture19"};
  Strip() {
    strip.setPixelGeometry(10, 10, 64, 20);
    strip.setBackColor(0x102030);
  }
};

TEST(Drawing, InvertingTwiceRestoresThePixels) {
  Strip f;
  f.strip.setAutoRedraw(true);
  // Each box is two pixels wide and the next one covers its second column, so column x ends up
  // with red x * 3.
  for (int x = 0; x < 64; ++x)
    f.strip.Line({float(x), 0}, Step(1, 20), x * 3, BF);
  f.strip.setAutoRedraw(false);
  const Snapshot before = grab(f.strip);
  f.strip.setDrawMode(vbInvert);
  f.strip.Line({20, 0}, {20, 20});
  const Snapshot marked = grab(f.strip);
  // The complement also sets the unused top byte, which the mask removes. Column 20 holds red 60,
  // 0x3C0000, and so becomes 0xC3FFFF.
  EXPECT_EQ(marked.pixel(20, 5), ~before.pixel(20, 5) & 0xFFFFFF);
  EXPECT_EQ(marked.pixel(21, 5), before.pixel(21, 5));
  // The same line again undoes the first, which is how a marker is removed without storing what
  // lay under it.
  f.strip.Line({20, 0}, {20, 20});
  f.strip.setDrawMode(vbCopyPen);
  EXPECT_EQ(grab(f.strip), before);
}

TEST(Drawing, PersistentImageSurvivesRefreshAndAScreenLineDoesNot) {
  Strip f;
  f.strip.setAutoRedraw(true);
  f.strip.Line({0, 0}, {63, 0}, 0x0000FF); // kept
  f.strip.setAutoRedraw(false);
  f.strip.Line({0, 10}, {63, 10}, 0x00FF00); // on the screen only
  Snapshot s = grab(f.strip);
  EXPECT_EQ(s.pixel(5, 0), 0xFF0000u);
  EXPECT_EQ(s.pixel(5, 10), 0x00FF00u);
  // Repaints from the kept image: the red line is part of it, the green one gives way to the back
  // colour.
  f.strip.Refresh();
  s = grab(f.strip);
  EXPECT_EQ(s.pixel(5, 0), 0xFF0000u);
  EXPECT_EQ(s.pixel(5, 10), rgbOf(0x102030));
}

TEST(Drawing, AnInvertedMarkerStaysTheInverseOfAChangedImage) {
  Strip f;
  f.strip.setDrawMode(vbInvert);
  // Must be remembered as an inversion and not as finished pixels. Over the back colour it shows
  // 0xCFDFEF, and that would be wrong once the image beneath turns red.
  f.strip.Line({5, 0}, {5, 20});
  f.strip.setDrawMode(vbCopyPen);
  // The image under the marker is repainted while the marker stays.
  f.strip.setAutoRedraw(true);
  f.strip.Line({0, 0}, Step(63, 19), 0x0000FF, BF);
  f.strip.setAutoRedraw(false);
  const Snapshot s = grab(f.strip);
  EXPECT_EQ(s.pixel(5, 3), 0x00FFFFu); // inverse of red
  EXPECT_EQ(s.pixel(6, 3), 0xFF0000u);
}

TEST(Drawing, FilledBoxesIncludeBothCorners) {
  Strip f;
  f.strip.setAutoRedraw(true);
  // Step counts from the first corner: from x = 10, a step of 1 fills columns 10 and 11. The
  // current position ends on the second corner, (11, 20).
  f.strip.Line({10, 0}, Step(1, 20), 0xFFFFFF, BF);
  const Snapshot s = grab(f.strip);
  EXPECT_EQ(s.pixel(9, 3), rgbOf(0x102030));
  EXPECT_EQ(s.pixel(10, 3), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(11, 3), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(12, 3), rgbOf(0x102030));
  EXPECT_FLOAT_EQ(f.strip.CurrentX(), 11);
  EXPECT_FLOAT_EQ(f.strip.CurrentY(), 20);
}

TEST(Drawing, BoxesCoverTheSamePixelsWhicheverCornerComesFirst) {
  struct Case {
    Pt from, to;
    BoxStyle box;
  };
  const Case cases[] = {
      {{20, 12}, {10, 3}, BF},                         // bottom right to top left
      {{20, 3}, {10, 12}, BF},                         // top right to bottom left
      {{10, 12}, {20, 3}, BF},                         // bottom left to top right
      {{20, 12}, {10, 3}, B},  {{30, 5}, {30, 5}, BF}, // a single pixel
      {{30, 9}, {30, 5}, BF},                          // one pixel wide, reversed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.from.x << "," << c.from.y << " - " << c.to.x << "," << c.to.y);
    Strip forward, reversed;
    forward.strip.setAutoRedraw(true);
    reversed.strip.setAutoRedraw(true);
    // The same box with its corners sorted serves as the reference: (20, 12) to (10, 3) becomes
    // (10, 3) to (20, 12).
    const Pt topLeft(std::min(c.from.x, c.to.x), std::min(c.from.y, c.to.y));
    const Pt bottomRight(std::max(c.from.x, c.to.x), std::max(c.from.y, c.to.y));
    forward.strip.Line(topLeft, bottomRight, 0xFFFFFF, c.box);
    reversed.strip.Line(c.from, c.to, 0xFFFFFF, c.box);
    EXPECT_EQ(grab(reversed.strip), grab(forward.strip));
    // Two boxes that both lack an edge would still be equal, so the outer corners are checked as
    // well. They belong to the outline too, which makes this hold for B as for BF.
    EXPECT_EQ(grab(reversed.strip).pixel(int(bottomRight.x), int(bottomRight.y)), 0xFFFFFFu);
    EXPECT_EQ(grab(reversed.strip).pixel(int(topLeft.x), int(topLeft.y)), 0xFFFFFFu);
  }
}

TEST(Drawing, PositionsRoundToThePixelWithHalvesToEven) {
  struct Case {
    float x, y;
    int px, py;
  };
  // A half goes to the even neighbour: 2.5 to 2 but 3.5 to 4, and both 0.5 and -0.5 to 0.
  const Case cases[] = {{2.5f, 1.5f, 2, 2},   {3.5f, 0.5f, 4, 0},   {-0.5f, 4.4f, 0, 4},
                        {6.49f, 6.51f, 6, 7}, {9.0f, 10.5f, 9, 10}, {63.5f, 19.5f, 64, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    Strip f;
    f.strip.setAutoRedraw(true);
    f.strip.PSet({c.x, c.y}, 0x00FF00);
    const Snapshot s = grab(f.strip);
    // Counts the green pixels over the whole strip, so a point drawn twice or in a second place
    // fails too.
    int set = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (s.pixel(x, y) == 0x00FF00u) {
          ++set;
          EXPECT_EQ(x, c.px);
          EXPECT_EQ(y, c.py);
        }
    // The last case lands just outside the 64 x 20 box.
    EXPECT_EQ(set, c.px < 64 && c.py < 20 ? 1 : 0);
  }
}

TEST(Drawing, PointReadsWhatIsShownAndClsClearsByAutoRedraw) {
  Strip f;
  f.strip.PSet({3, 3}, 0x00FF00);
  EXPECT_EQ(f.strip.Point(3, 3), 0x00FF00);
  // Outside the box there is no colour to give; -1 cannot be mistaken for black, which is 0.
  EXPECT_EQ(f.strip.Point(-1, 3), -1);
  // With AutoRedraw off, Cls wipes the screen drawing and brings back the back colour.
  f.strip.Cls();
  EXPECT_EQ(f.strip.Point(3, 3), 0x102030);
  f.strip.setAutoRedraw(true);
  f.strip.PSet({3, 3}, 0x00FF00);
  f.strip.setAutoRedraw(false);
  f.strip.Cls(); // leaves the persistent image
  EXPECT_EQ(f.strip.Point(3, 3), 0x00FF00);
  f.strip.setBackColor(0x000080); // a new colour clears it all
  EXPECT_EQ(f.strip.Point(3, 3), 0x000080);
}

TEST(Drawing, DeviceContextDrawsWithTheBoxsPenAndMode) {
  Strip f;
  f.strip.setForeColor(0xFFFFFF);
  // The device context is asked for again in the next call, which must find the position set here;
  // the pen takes its white from ForeColor.
  gdi::MoveToEx(f.strip.hDC(), 0, 5, nullptr);
  gdi::LineTo(f.strip.hDC(), 10, 5);
  Snapshot s = grab(f.strip);
  EXPECT_EQ(s.pixel(0, 5), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(9, 5), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(10, 5), rgbOf(0x102030)); // the end point is left out
  f.strip.Refresh();                          // not kept
  EXPECT_EQ(grab(f.strip).pixel(5, 5), rgbOf(0x102030));
}

TEST(Drawing, BlockTransferFromAPaletteBitmapIntoTheKeptImage) {
  Strip f;
  f.strip.setAutoRedraw(true);
  // Zeroed first, so that the fields not named here are 0 and palette entry 0 is black.
  gdi::BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 8;
  info.bmiColors[7] = gdi::RGBQUAD{0x10, 0x20, 0x30, 0}; // blue, green, red
  void* bits = nullptr;
  gdi::HDC mem = gdi::CreateCompatibleDC(nullptr);
  gdi::HBITMAP dib = gdi::CreateDIBSection(mem, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, dib);
  // Row 0 of the bits is the bottom row of the picture; rows are 4 bytes.
  static_cast<uint8_t*>(bits)[0] = 7;
  // The bitmap's bottom row is y = 1 in the source, so byte 0 lands at (2, 2 + 1). Entry 7 is
  // 0x102030, the same as the strip's back colour; the black at (2, 2) is what shows that the copy
  // took place.
  ASSERT_TRUE(gdi::BitBlt(f.strip.hDC(), 2, 2, 3, 2, mem, 0, 0, gdi::SRCCOPY));
  EXPECT_EQ(f.strip.Point(2, 3), 0x102030); // bottom-left pixel: entry 7
  EXPECT_EQ(f.strip.Point(2, 2), 0);        // entry 0 of the grey ramp
  EXPECT_EQ(gdi::GetPixel(f.strip.hDC(), 2, 3), 0x102030u);
  // The transfer went through hDC while AutoRedraw was on, so it is in the kept image and outlasts
  // the refresh.
  f.strip.Refresh();
  EXPECT_EQ(f.strip.Point(2, 3), 0x102030);
  // A bitmap has to be taken out of its context before it is deleted, hence the old object goes
  // back in first.
  gdi::SelectObject(mem, old);
  gdi::DeleteObject(dib);
  gdi::DeleteDC(mem);
}

TEST(Drawing, CirclesAndWideLines) {
  Strip f;
  f.strip.setAutoRedraw(true);
  // Centre (30, 10) and radius 8 put the outline at x = 22 and 38 and at y = 2.
  f.strip.Circle({30, 10}, 8, 0xFFFFFF);
  const Snapshot s = grab(f.strip);
  const uint32_t back = rgbOf(0x102030);
  EXPECT_EQ(s.pixel(38, 10), 0xFFFFFFu); // on the circle
  EXPECT_EQ(s.pixel(22, 10), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(30, 2), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(30, 10), back); // an outline only
  EXPECT_EQ(s.pixel(40, 10), back);
  // A width of 3 spreads to both sides of the line: row 16 takes in 15 and 17. The probes at 13
  // and 19 leave one row of play.
  f.strip.setDrawWidth(3);
  f.strip.Line({0, 16}, {63, 16}, 0x00FF00);
  const Snapshot w = grab(f.strip);
  EXPECT_EQ(w.pixel(5, 15), 0x00FF00u);
  EXPECT_EQ(w.pixel(5, 16), 0x00FF00u);
  EXPECT_EQ(w.pixel(5, 17), 0x00FF00u);
  EXPECT_EQ(w.pixel(5, 13), back);
  EXPECT_EQ(w.pixel(5, 19), back);
}

TEST(Drawing, PicturesAreSetCopiedFromAnotherBoxAndCleared) {
  Strip f;
  PictureBox other(f, "Picture80");
  other.setPixelGeometry(0, 40, 64, 20);
  // Unlike the strip's colour, so it can be told whether a pixel comes from the copied picture or
  // from this box.
  other.setBackColor(0x445566);
  f.strip.setAutoRedraw(true);
  f.strip.Line({0, 0}, {31, 19}, 0x0000FF, BF);
  f.strip.setPicture(f.strip.Image()); // the drawing becomes the picture
  other.setPicture(f.strip.GetPicture());
  EXPECT_EQ(other.GetPicture(), f.strip.GetPicture()); // one picture, shared
  EXPECT_EQ(other.Point(5, 5), 0x0000FF);
  EXPECT_EQ(other.Point(40, 5), 0x102030); // the strip's back colour, in its picture
  f.strip.Cls();                           // the picture stays under a cleared image
  EXPECT_EQ(f.strip.Point(5, 5), 0x0000FF);
  // An empty picture removes the one set before, and the back colour shows again.
  other.setPicture(Picture());
  EXPECT_TRUE(other.GetPicture().empty());
  EXPECT_EQ(other.Point(5, 5), 0x445566);
}

// A form the desktop makes smaller (its screen shrank under it, as when the desktop's scale
// grows) and then its own size again: what the resize gave back shows the back colour and the
// picture, as a fresh form shows them, whether the form kept an image (something was drawn on
// it, which stays where the form still reached) or not.
TEST(Drawing, APictureShowsAgainWhereAResizeGivesItBack) {
  for (const bool drawnOn : {false, true}) {
    SCOPED_TRACE(drawnOn ? "drawn on" : "nothing drawn");
    TestForm f; // 200 x 150
    PictureBox source(f, "Picture6");
    source.setPixelGeometry(0, 0, 200, 150);
    source.setAutoRedraw(true);
    source.Line({0, 0}, {199, 149}, 0x00FF00, BF);
    source.Line({100, 75}, {199, 149}, 0xFF0000, BF);
    const Picture picture = source.Image();
    // The box covers the whole form and would hide the picture that is about to be set on it.
    source.setVisible(false);
    f.setPicture(picture);
    if (drawnOn) {
      f.setAutoRedraw(true);
      // Lies within the 120 x 80 that remain after the shrink, so it has to survive the resize.
      f.Line({5, 5}, {50, 5}, 0x0000FF);
    }
    f.Show();
    processEvents();
    const Snapshot whole = grab(f);
    // Makes sure that the picture shows at this point to begin with; (150, 120) is then cut off by
    // the smaller size and given back by the larger.
    ASSERT_EQ(whole.pixel(150, 120), 0x0000FFu);
    f.containerWidget()->resize(120, 80);
    // Lets the shrink take effect by itself before the form grows again.
    processEvents();
    f.containerWidget()->resize(200, 150);
    processEvents();
    EXPECT_EQ(grab(f), whole);
    EXPECT_EQ(f.Point(150, 120), 0xFF0000);
  }
}

// A curved shape drawn straight onto a picture gives the pixels its outline
// filled and stroked there gives (as a recording of the drawing replays it), at
// scale 1 and 2, over a picture of every colour, in every colour, again and
// again.
TEST(Drawing, ACurvedShapeShowsThePixelsOfItsOutlineFilledWhereItStands) {
  TestForm f;
  PictureBox panel(f, "Picture30");
  panel.setPixelGeometry(0, 0, 80, 60);
  Shape shape(panel, "Shape7");
  struct Case {
    const char* what;
    int16_t kind, borderWidth, fillStyle, backStyle;
    OLE_COLOR fill, border;
    // The size used unless a case gives its own, as the large oval does.
    int width = 23, height = 17;
  };
  const Case cases[] = {
      {"a marker: a circle filled red, a white border of 2", vbShapeCircle, 2, vbFSSolid,
       vbTransparent, 0x0000FF, 0xFFFFFF},
      {"a circle with a thin black border only", vbShapeCircle, 1, vbFSTransparent, vbTransparent,
       0, 0x000000},
      {"an oval, back and fill, border of 3", vbShapeOval, 3, vbFSSolid, vbOpaque, 0x3080C0,
       0x102030},
      {"a rounded rectangle in a colour of its own", vbShapeRoundedRectangle, 1, vbFSSolid,
       vbTransparent, 0x8000FF, 0x00FF80},
      {"a rounded square, its border in another", vbShapeRoundedSquare, 2, vbFSSolid, vbTransparent,
       0x8000FF, 0x40FF80},
      {"a large oval", vbShapeOval, 2, vbFSSolid, vbTransparent, 0x0000FF, 0xFFFFFF, 70, 50},
  };
  for (const Case& c : cases)
    for (const int scale : {1, 2})
      for (const QPoint at : {QPoint(0, 0), QPoint(7, 3), QPoint(30, 31)}) {
        SCOPED_TRACE(std::string(c.what) + ", scale " + std::to_string(scale) + ", at " +
                     std::to_string(at.x()) + "," + std::to_string(at.y()));
        shape.setPixelGeometry(5, 5, c.width, c.height);
        shape.setShape(c.kind);
        shape.setBorderWidth(c.borderWidth);
        shape.setFillStyle(c.fillStyle);
        shape.setBackStyle(c.backStyle);
        shape.setFillColor(c.fill);
        shape.setBorderColor(c.border);
        shape.setBackColor(0x00C000);
        QImage background(80 * scale, 60 * scale, QImage::Format_RGB32);
        for (int y = 0; y < background.height(); ++y)
          for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y, 0xFF000000u | ((x * 2654435761u + y * 40503u) >> 8));
        // Set after the pixels are filled in, which goes by device pixels; the painters then work
        // in logical units, and a scale of 2 gives each of them 2 x 2 pixels.
        background.setDevicePixelRatio(scale);
        QImage drawn = background, expected = background;
        // The second round draws over the result of the first, so a drawing that comes out right
        // only once is found. The painter ends with each round, before the image is used further.
        for (int twice = 0; twice < 2; ++twice) {
          QPainter p(&drawn);
          p.translate(at);
          shape.render(p, false);
        }
        QPicture recording;
        {
          // The inner block ends the painter, which completes the recording before it is replayed.
          QPainter p(&recording);
          shape.render(p, false);
        }
        for (int twice = 0; twice < 2; ++twice) {
          QPainter p(&expected);
          p.drawPicture(at, recording);
        }
        // Two untouched backgrounds would be equal as well.
        EXPECT_NE(drawn, background) << "nothing drawn";
        EXPECT_EQ(drawn, expected);
      }
}

TEST(Drawing, PrintingAHiddenBoxDrawsItsVisibleChildren) {
  TestForm f;
  PictureBox page(f, "Picture109");
  page.setPixelGeometry(0, 0, 60, 40);
  page.setBackColor(0xFFFFFF);
  // Printing must not depend on the box being shown, while a child's own Visible still counts.
  page.setVisible(false);
  Shape swatch(page, "Shape5");
  swatch.setPixelGeometry(10, 10, 20, 10);
  swatch.setFillStyle(vbFSSolid);
  swatch.setFillColor(0x0000FF);
  swatch.setBorderColor(0x0000FF);
  Shape hidden(page, "Shape6");
  hidden.setPixelGeometry(40, 10, 10, 10);
  hidden.setFillStyle(vbFSSolid);
  hidden.setFillColor(0x00FF00);
  hidden.setVisible(false);
  // Has to be on before hDC is taken, so that the box prints itself and its children into its own
  // kept image. That image then becomes the picture, and the children are part of it.
  page.setAutoRedraw(true);
  SendMessageA(page.hWnd(), WM_PRINT, reinterpret_cast<intptr_t>(page.hDC()),
               PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
  page.setPicture(page.Image());
  page.setAutoRedraw(false);
  const Picture captured = page.GetPicture();
  ASSERT_FALSE(captured.empty());
  EXPECT_EQ(captured.Width(), 60);
  gdi::BITMAP bm;
  // GetObjectA returns the number of bytes it wrote, 0 on failure; bm is not initialised, so it
  // may be read only after this check.
  ASSERT_GT(gdi::GetObjectA(captured.Handle(), sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 60);
  EXPECT_EQ(page.Point(20, 15), 0x0000FF); // the shape
  EXPECT_EQ(page.Point(45, 15), 0xFFFFFF); // not the hidden one
  EXPECT_EQ(page.Point(2, 2), 0xFFFFFF);
}

TEST(Drawing, ImageControlTakesThePicturesSizeUnlessStretched) {
  TestForm f;
  // A second form, there to supply a picture of 64 x 20.
  Strip s;
  s.strip.setAutoRedraw(true);
  const Picture pic = s.strip.Image();
  Image img(f, "Image1");
  img.setPixelGeometry(0, 0, 5, 5);
  // Without Stretch the picture overrides the 5 x 5 set before, and the control becomes 64 wide.
  // With Stretch on, the size set next stays and the picture has to fit it.
  img.setPicture(pic);
  EXPECT_DOUBLE_EQ(img.pixelWidth(), 64);
  img.setStretch(true);
  img.setPixelGeometry(0, 0, 32, 10);
  EXPECT_DOUBLE_EQ(img.pixelWidth(), 32);
}

} // namespace
} // namespace forms::testing
