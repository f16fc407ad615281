#pragma once
// What the runtime's tests on a scaled screen share: a picture given its
// drawing at twice the size, and a box shaped by its region and by an outline
// traced at twice the size.

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/forms/tests/test_form.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace forms::testing {

// A picture of `small`, shown where the screen calls for it as `twice`, the same drawn at twice
// the size.
inline gdi::Picture pictureDrawnTwice(const QImage& small, const QImage& twice) {
  auto png = [](const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  };
  const QByteArray smallPng = png(small), twicePng = png(twice);
  gdi::Picture p = gdi::PictureFromBytes(smallPng.constData(), smallPng.size());
  EXPECT_TRUE(gdi::addFinePicture(p, 2, twicePng.constData(), twicePng.size()));
  return p;
}

// Draws on a box a red line along pixel row 2, kept (AutoRedraw), and an inverted marker down
// pixel column 8 on the screen layer, and lets it be shown.
inline void drawALineAndAMarker(PictureBox& box) {
  box.setAutoRedraw(true);
  box.Line({0, 2}, {16, 2}, 0x0000FF);
  box.setAutoRedraw(false);
  box.setDrawMode(vbInvert);
  box.Line({8, 0}, {8, 12});
  box.setDrawMode(vbCopyPen);
  processEvents();
}

// A red box of 16 x 12 at (20, 20) on a form of 0x404040 whose region is its left half (pixels
// 0 to 7), with an outline traced at twice the size that ends half a pixel before the region
// does (at 7.5) and takes a pixel past it (10 to 11), where it must not show.
struct ShapedBox : TestForm {
  PictureBox box{*this, "Picture20"};
  ShapedBox() {
    box.setPixelGeometry(20, 20, 16, 12);
    box.setBackColor(0x0000FF);
    SetWindowRgn(box.hWnd(), gdi::CreateRectRgn(0, 0, 8, 12), 1);
    gdi::HRGN outline = gdi::CreateRectRgn(0, 0, 15, 24);
    gdi::HRGN beside = gdi::CreateRectRgn(20, 0, 22, 24);
    gdi::CombineRgn(outline, outline, beside, gdi::RGN_OR);
    gdi::DeleteObject(beside);
    EXPECT_EQ(SetWindowFineRgn(box.hWnd(), outline, 2), 1);
    Show();
  }
  // The mouse goes by the region, a pixel at a time: its last pixel takes a click, the one past
  // it none.
  void expectTheMouseGoesByTheRegion() {
    Recorder r;
    r.hook(box);
    click(box, 7, 5);
    click(box, 8, 5);
    EXPECT_EQ(r.log, (std::vector<std::string>{"Picture20 down 1 0 7,5", "Picture20 up 1 7,5",
                                               "Picture20 click"}));
  }
};

} // namespace forms::testing
