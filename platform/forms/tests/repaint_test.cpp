// What reaches the screen: drawing asks for repaints that are gathered and
// handed to Qt later, a box with a region is repainted through its container,
// and the image with its screen layer is composed again only where something
// changed. The window's own pixels (its backing store, as the screen gets it)
// must then always equal a fresh paint of the whole form.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <functional>

#include "platform/forms/internal.h"
#include "platform/forms/tests/test_form.h"
#include "platform/gdi/gdi.h"

namespace forms::testing {
namespace {

// The form's pixels as the window system has them, once pending events ran.
Snapshot onScreen(Form& f) {
  processEvents();
  QWidget* w = f.impl().window;
  const QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(w->winId())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  Snapshot s;
  s.width = image.width();
  s.height = image.height();
  for (int y = 0; y < s.height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < s.width; ++x)
      s.pixels.push_back(line[x] & 0xFFFFFF);
  }
  return s;
}

struct Views : TestForm {
  PictureBox strip{*this, "Picture19"};  // columns and an inverted marker
  PictureBox swatch{*this, "Picture20"}; // a region with a cut-out corner
  PictureBox bar{*this, "Picture4"};     // drawn without AutoRedraw
  Label caption{*this, "Label3"};
  Views() {
    strip.setPixelGeometry(10, 10, 64, 20);
    strip.setBackColor(0x102030);
    swatch.setPixelGeometry(90, 10, 40, 30);
    gdi::HRGN shape = gdi::CreateRectRgn(0, 0, 40, 30);
    gdi::HRGN corner = gdi::CreateRectRgn(0, 0, 12, 10);
    gdi::CombineRgn(shape, shape, corner, gdi::RGN_DIFF);
    gdi::DeleteObject(corner);
    SetWindowRgn(swatch.hWnd(), shape, 1);
    bar.setPixelGeometry(150, 10, 20, 120);
    bar.setBackColor(0x808080);
    caption.setPixelGeometry(10, 100, 100, 16);
    Show();
  }
};

TEST(Repaint, TheScreenAlwaysShowsAFreshPaintOfTheForm) {
  Views f;
  struct Change {
    const char* what;
    std::function<void()> draw;
  };
  int marker = 5;
  const Change changes[] = {
      {"columns on the kept image",
       [&] {
         f.strip.setAutoRedraw(true);
         for (int x = 0; x < 64; ++x)
           f.strip.Line({float(x), 0}, Step(1, 20), x * 0x030201, BF);
       }},
      {"an inverted marker on the screen layer",
       [&] {
         f.strip.setAutoRedraw(false);
         f.strip.setDrawMode(vbInvert);
         f.strip.Line({float(marker), 0}, {float(marker), 20});
         f.strip.setDrawMode(vbCopyPen);
       }},
      {"the kept image changed under the marker and beside it",
       [&] {
         f.strip.setAutoRedraw(true);
         f.strip.Line({0, 5}, Step(63, 3), 0x00FFFF, BF);
       }},
      {"the marker moved",
       [&] {
         f.strip.Refresh();
         marker = 40;
         f.strip.setAutoRedraw(false);
         f.strip.setDrawMode(vbInvert);
         f.strip.Line({float(marker), 0}, {float(marker), 20});
         f.strip.setDrawMode(vbCopyPen);
       }},
      {"a new colour for the box with a region", [&] { f.swatch.setBackColor(0x0000FF); }},
      {"bands blitted into the bar",
       [&] {
         f.bar.setAutoRedraw(true);
         const gdi::HDC dc = f.bar.hDC();
         for (int n = 0; n < 6; ++n) {
           f.swatch.setBackColor(0x102000 * n);
           gdi::BitBlt(dc, 0, 20 * n, 20, 20, f.swatch.hDC(), 20, 20, gdi::SRCCOPY);
         }
       }},
      {"screen drawing on the bar, then cleared by Cls",
       [&] {
         f.bar.setAutoRedraw(false);
         f.bar.Line({0, 3}, {19, 3}, 0xFFFFFF);
         f.bar.Line({2, 110}, {17, 110}, 0xFFFFFF);
         EXPECT_EQ(onScreen(f), grab(f));
         f.bar.Cls();
       }},
      {"screen drawing on the bar again",
       [&] {
         f.bar.Line({0, 50}, {19, 50}, 0x00FF00);
       }},
      {"two far apart boxes on the form",
       [&] {
         f.setAutoRedraw(true);
         f.Line({2, 2}, Step(3, 3), 0x00FF00, BF);
         f.Line({190, 140}, Step(3, 3), 0x00FF00, BF);
       }},
      {"a new caption", [&] { f.caption.setCaption("#3A6EA5"); }},
  };
  EXPECT_EQ(onScreen(f), grab(f));
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.draw();
    EXPECT_EQ(onScreen(f), grab(f));
  }
  // And the pixels themselves: the marker inverts what lies below it, the
  // old one is gone, the region's corner shows the form.
  const Snapshot screen = onScreen(f);
  EXPECT_EQ(screen.pixel(10 + 40, 10 + 2), ~rgbOf(40 * 0x030201) & 0xFFFFFF);
  EXPECT_EQ(screen.pixel(10 + 5, 10 + 2), rgbOf(5 * 0x030201));
  EXPECT_EQ(screen.pixel(90 + 5, 10 + 5), rgbOf(0x404040));
  EXPECT_EQ(screen.pixel(90 + 20, 10 + 20), rgbOf(0x102000 * 5));
  EXPECT_EQ(screen.pixel(150 + 10, 10 + 3), rgbOf(0x000000)); // Cls kept the bands
  EXPECT_EQ(screen.pixel(150 + 10, 10 + 50), 0x00FF00u);
  EXPECT_EQ(screen.pixel(191, 141), 0x00FF00u);
}

TEST(Repaint, DrawingInABoxRepaintsTheBoxOnceAndNotTheFormBelow) {
  Views f;
  processEvents();
  int paints = 0;
  struct Counter : QObject {
    int& n;
    explicit Counter(int& count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } counter(paints);
  f.impl().window->installEventFilter(&counter);
  f.strip.widget()->installEventFilter(&counter);
  // Many columns drawn in one go are one repaint of the box, and none of the
  // form under it.
  f.strip.setAutoRedraw(true);
  for (int x = 0; x < 64; ++x)
    f.strip.Line({float(x), 0}, Step(1, 20), 0x111111 * (x % 8), BF);
  processEvents();
  EXPECT_EQ(paints, 1);
  processEvents();
  EXPECT_EQ(paints, 1);
}

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(Repaint, WhatAChangeLeavesAsItWasIsNotPaintedAgain) {
  Views f;
  Label swatch(f, "Label1000");
  PictureBox band(f, "Picture5"); // a one-colour source, hidden
  band.setPixelGeometry(0, 0, 26, 10);
  band.setAutoRedraw(true);
  band.setBackColor(0x0000FF);
  band.setVisible(false);
  swatch.setPixelGeometry(120, 120, 16, 16);
  swatch.setBackColor(0x00FF00);
  f.bar.setAutoRedraw(true);
  f.bar.Line({0, 0}, {19, 60}, 0x0000FF, BF);
  f.strip.setAutoRedraw(true);
  f.strip.Line({0, 0}, {1, 19}, 0x00FFFF, BF);
  processEvents();
  PaintCounter counter;
  for (QWidget* w : {f.containerWidget(), f.strip.widget(), f.swatch.widget(), f.bar.widget()})
    w->installEventFilter(&counter);
  struct Change {
    const char* what;
    std::function<void()> change;
    bool paints;
  };
  const Change changes[] = {
      {"a label's caption as it is", [&] { f.caption.setCaption(f.caption.Caption()); }, false},
      {"a label's colour as it is", [&] { swatch.setBackColor(0x00FF00); }, false},
      {"a box's back colour as it is, nothing drawn on it",
       [&] { f.swatch.setBackColor(f.swatch.BackColor()); }, false},
      {"a filled box in the colour already there",
       [&] {
         f.bar.Line({0, 10}, {19, 20}, 0x0000FF, BF);
       },
       false},
      {"a block copied onto pixels of its colour",
       [&] { gdi::BitBlt(f.bar.hDC(), 0, 30, 20, 10, band.hDC(), 0, 0, gdi::SRCCOPY); }, false},
      {"Refresh of a box with nothing drawn on its screen layer", [&] { f.bar.Refresh(); }, false},
      {"a control moved onto its own place", [&] { swatch.Move(120, 120); }, false},
      {"and, to show the count works, a new caption", [&] { f.caption.setCaption("#102030"); },
       true},
      {"a box's back colour as it is, with drawings on it",
       [&] { f.strip.setBackColor(f.strip.BackColor()); }, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    counter.paints = 0;
    c.change();
    processEvents();
    EXPECT_EQ(counter.paints > 0, c.paints);
  }
  EXPECT_EQ(onScreen(f), grab(f));
}

} // namespace
} // namespace forms::testing
