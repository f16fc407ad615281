// What reaches the screen: drawing asks for repaints that are gathered and
// handed to Qt later, a box with a region is repainted through its container,
// and the image with its screen layer is composed again only where something
// changed. The window's own pixels (its backing store, as the screen gets it)
// must then always equal a fresh paint of the whole form.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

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

// The form's pixels in Qt's backing store, once pending events ran: what the
// window system is sent from whenever it asks again. Only the colour counts,
// as on the screen, which keeps no alpha.
Snapshot inBackingStore(Form& f) {
  processEvents();
  QWidget* w = f.impl().window;
  QPaintDevice* device = w->backingStore()->paintDevice();
  if (device->devType() != QInternal::Image) {
    ADD_FAILURE() << "the backing store is no image";
    return Snapshot{};
  }
  const QImage& image = *static_cast<QImage*>(device);
  Snapshot s;
  s.width = std::min(image.width(), w->width());
  s.height = std::min(image.height(), w->height());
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

// Where two pictures of the same size differ, in words; empty when they do not.
std::string difference(const Snapshot& a, const Snapshot& b) {
  if (a.width != b.width || a.height != b.height) return "the sizes differ";
  int n = 0;
  QRect where;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n, where |= QRect(x, y, 1, 1);
  if (n == 0) return "";
  return std::to_string(n) + " pixels differ within (" + std::to_string(where.left()) + ", " +
         std::to_string(where.top()) + ")-(" + std::to_string(where.right()) + ", " +
         std::to_string(where.bottom()) + ")";
}

// A box with a region, a hexagon's rough outline: its corners show what lies
// beneath.
void shapeAsHexagon(PictureBox& box) {
  const int w = static_cast<int>(box.pixelWidth()), h = static_cast<int>(box.pixelHeight());
  gdi::HRGN shape = gdi::CreateRectRgn(w / 4, 0, w - w / 4, h);
  gdi::HRGN middle = gdi::CreateRectRgn(0, h / 4, w, h - h / 4);
  gdi::CombineRgn(shape, shape, middle, gdi::RGN_OR);
  gdi::DeleteObject(middle);
  SetWindowRgn(box.hWnd(), shape, 1);
}

struct Swatches : TestForm {
  PictureBox under{*this, "Picture5"}; // made first: below the swatches
  ControlArray<PictureBox> swatch{*this, "Picture20", {0, 1}};
  Label caption{*this, "Label4"};
  Swatches() {
    under.setPixelGeometry(150, 100, 40, 40);
    under.setBackColor(0x00FFFF);
    for (int16_t i = 0; i <= 1; ++i) {
      swatch(i).setPixelGeometry(10 + 36 * i, 10 + 20 * (i % 2), 40, 32);
      swatch(i).setBackColor(0x0000FF + 0x200000 * i);
      shapeAsHexagon(swatch(i));
    }
    caption.setPixelGeometry(10, 120, 100, 16);
    caption.setBackStyle(vbTransparent);
    caption.setCaption("Analogous");
    Show();
  }
};

TEST(Repaint, ABoxWithARegionShowsWhereverItGoes) {
  Swatches f;
  PictureBox& s = f.swatch(1);
  auto extra = std::make_unique<PictureBox>(f, "Picture9");
  extra->setPixelGeometry(10, 100, 40, 32);
  extra->setBackColor(0xFF0000);
  shapeAsHexagon(*extra);
  struct Change {
    const char* what;
    std::function<void()> change;
  };
  const Change changes[] = {
      {"a new colour", [&] { s.setBackColor(0x00FF00); }},
      {"hidden", [&] { s.setVisible(false); }},
      {"shown again", [&] { s.setVisible(true); }},
      {"moved", [&] { s.Move(60, 70); }},
      {"made larger", [&] { s.Move(60, 70, 50, 40); }},
      {"given a new region", [&] { shapeAsHexagon(s); }},
      {"drawn on",
       [&] {
         s.Line({0, 0}, {49, 39}, 0xFFFFFF);
       }},
      {"its region taken away", [&] { SetWindowRgn(s.hWnd(), nullptr, 1); }},
      {"its region again", [&] { shapeAsHexagon(s); }},
      {"moved onto the box below it", [&] { s.Move(140, 90); }},
      {"the box below raised over it", [&] { f.under.ZOrder(0); }},
      {"the box below sent back under it", [&] { f.under.ZOrder(1); }},
      {"moved off the box below", [&] { s.Move(60, 70); }},
      {"moved into the box below",
       [&] {
         s.setContainer(f.under);
         s.Move(-10, -10);
         EXPECT_EQ(grab(f).pixel(150 - 10 + 35, 100 - 10 + 15), 0x00FF00u);
       }},
      {"and back onto the form",
       [&] {
         s.setContainer(f);
         s.Move(60, 70);
       }},
      {"the caption moved into it", [&] { f.caption.Move(60, 80); }},
      {"a swatch unloaded", [&] { f.swatch.Unload(2); }},
      {"a box with a region deleted", [&] { extra.reset(); }},
  };
  f.swatch.Load(2); // an element made at run time, so that it can go
  f.swatch(2).setPixelGeometry(100, 60, 40, 32);
  f.swatch(2).setBackColor(0xFF00FF);
  f.swatch(2).setVisible(true);
  shapeAsHexagon(f.swatch(2));
  EXPECT_EQ(difference(onScreen(f), grab(f)), "");
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(difference(onScreen(f), grab(f)), "");
    // Nor is anything drawn where the form's paint does not reach (a box
    // over the swatch): the window system would show it when it next asks.
    EXPECT_EQ(difference(inBackingStore(f), grab(f)), "");
  }
  // And the pixels themselves: the box where it is, and its corner and the
  // places boxes left showing the form.
  const Snapshot screen = onScreen(f);
  EXPECT_EQ(screen.pixel(60 + 35, 70 + 15), 0x00FF00u);
  EXPECT_EQ(screen.pixel(60 + 1, 70 + 1), rgbOf(0x404040));
  EXPECT_EQ(screen.pixel(140 + 5, 90 + 20), rgbOf(0x404040));
  EXPECT_EQ(screen.pixel(100 + 20, 60 + 16), rgbOf(0x404040));
  const Snapshot box = grab(s);
  EXPECT_EQ(box.pixel(35, 15), 0x00FF00u);
}

// Every pixel of a swatch's rectangle on the screen: its colour inside its
// region, the form's outside it, through new colours (one it had before
// among them), a new size and region, a drawing on it and its colour after.
TEST(Repaint, ASwatchShowsItsColourInsideItsRegionAndTheFormOutsideIt) {
  Swatches f;
  PictureBox& s = f.swatch(0);
  s.Move(60, 70);
  QRgb inside = rgbOf(0x0000FF);
  int drawnRow = -1; // the row a line was drawn on, from x 0 to 48
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"as made", [] {}},
      {"a new colour",
       [&] {
         s.setBackColor(0x00FF00);
         inside = 0x00FF00;
       }},
      {"another",
       [&] {
         s.setBackColor(0x123456);
         inside = rgbOf(0x123456);
       }},
      {"the first again",
       [&] {
         s.setBackColor(0x00FF00);
         inside = 0x00FF00;
       }},
      {"made larger, the same region", [&] { s.Move(60, 70, 50, 44); }},
      {"its region made for the new size", [&] { shapeAsHexagon(s); }},
      // A line in another colour than the box's: a kept picture of the colour alone would lose it.
      {"drawn on",
       [&] {
         s.Line({0, 20}, {49, 20}, 0x0000FF);
         drawnRow = 20;
       }},
      {"cleared and a colour after",
       [&] {
         s.Cls();
         s.setBackColor(0xFF8000);
         inside = rgbOf(0xFF8000);
         drawnRow = -1;
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const Snapshot screen = onScreen(f);
    QRegion region = s.widget()->mask();
    if (region.isEmpty()) region = s.widget()->rect();
    int wrong = 0;
    for (int y = 0; y < s.widget()->height(); ++y)
      for (int x = 0; x < s.widget()->width(); ++x)
        wrong += screen.pixel(60 + x, 70 + y) != (!region.contains(QPoint(x, y)) ? rgbOf(0x404040)
                                                  : y == drawnRow && x < 49      ? rgbOf(0x0000FF)
                                                                                 : inside);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(screen, grab(f));
  }
}

TEST(Repaint, ABoxWithARegionStaysAboveAWindowedBoxBelowIt) {
  Swatches f;
  PictureBox& s = f.swatch(0);
  // Over the box made before it, which Qt draws over whatever its container
  // draws: the swatch draws itself there, and again once it is moved off.
  for (const QPoint at : {QPoint(140, 90), QPoint(10, 10), QPoint(152, 102)}) {
    SCOPED_TRACE(at.x());
    s.Move(at.x(), at.y());
    const Snapshot screen = onScreen(f);
    EXPECT_EQ(screen, grab(f));
    EXPECT_EQ(screen.pixel(at.x() + 20, at.y() + 16), rgbOf(0x0000FF));
    EXPECT_EQ(screen.pixel(at.x() + 1, at.y() + 1),
              QRect(150, 100, 40, 40).contains(at.x() + 1, at.y() + 1) ? rgbOf(0x00FFFF)
                                                                       : rgbOf(0x404040));
  }
}

TEST(Repaint, ASwatchUnderAWindowedBoxTakesItsColourAroundTheBoxAlone) {
  Swatches f;
  PictureBox& s = f.swatch(0);
  s.Move(140, 90);
  f.under.ZOrder(0); // over the swatch, which its container draws around it
  for (const OLE_COLOR colour : {0x00FF00, 0xFF8000, 0x0000FF}) {
    SCOPED_TRACE(colour);
    s.setBackColor(colour);
    const Snapshot fresh = grab(f);
    EXPECT_EQ(difference(onScreen(f), fresh), "");
    // Not even in the backing store, which the window system is sent from
    // whenever it asks again for a part the form did not paint.
    EXPECT_EQ(difference(inBackingStore(f), fresh), "");
    EXPECT_EQ(fresh.pixel(140 + 5, 90 + 16), rgbOf(colour));
    EXPECT_EQ(fresh.pixel(150 + 20, 100 + 20), rgbOf(0x00FFFF));
  }
}

// A round button beside the swatches: a box with a region showing a picture
// smaller than itself, its back colour around the picture.
TEST(Repaint, ABoxWithARegionAndAPictureShowsThemInsideItsRegionAlone) {
  Swatches f;
  PictureBox source(f, "Picture6");
  source.setPixelGeometry(0, 0, 20, 16);
  source.setAutoRedraw(true);
  source.Line({0, 0}, Step(20, 16), 0xFF00FF, BF);
  source.setVisible(false);
  PictureBox button(f, "Picture7");
  button.setPixelGeometry(90, 110, 40, 32);
  button.setBackColor(0x00FF00);
  button.setPicture(source.Image());
  shapeAsHexagon(button);
  // The caption's rectangle meets the button's: each new caption repaints
  // the form over part of the button's rectangle, inside its region and out.
  const QRect captionRect(10, 120, 100, 16);
  for (const char* caption : {"Triad", "Analogous", "x"}) {
    SCOPED_TRACE(caption);
    f.caption.setCaption(caption);
    const Snapshot screen = onScreen(f);
    EXPECT_EQ(screen, grab(f));
    const QRegion region = button.widget()->mask();
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 40; ++x) {
        const QPoint at(90 + x, 110 + y);
        const bool inside = region.contains(QPoint(x, y));
        // Outside its region the caption's rectangle shows the form (the
        // caption's text ends further left); the rest is the form's, which
        // the comparison with a fresh drawing above covers.
        if (!inside && !captionRect.contains(at)) continue;
        const QRgb want = !inside              ? rgbOf(0x404040)
                          : (x < 20 && y < 16) ? rgbOf(0xFF00FF)
                                               : rgbOf(0x00FF00);
        wrong += screen.pixel(at.x(), at.y()) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Repaint, BoxesWithRegionsAreRepaintedByTheirContainerAsOneRectangle) {
  Swatches f;
  processEvents();
  PaintCounter form, boxes;
  f.containerWidget()->installEventFilter(&form);
  for (int16_t i = 0; i <= 1; ++i)
    f.swatch(i).widget()->installEventFilter(&boxes);
  QRegion painted;
  struct Region : QObject {
    QRegion& area;
    explicit Region(QRegion& a) : area(a) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) area += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } region(painted);
  f.containerWidget()->installEventFilter(&region);
  // The two swatches touch: one new colour each is one paint of the form,
  // over one rectangle, and none of the swatches' own widgets.
  for (int16_t i = 0; i <= 1; ++i)
    f.swatch(i).setBackColor(0x00FF00 + i);
  processEvents();
  EXPECT_EQ(form.paints, 1);
  EXPECT_EQ(boxes.paints, 0);
  EXPECT_EQ(painted.rectCount(), 1);
  EXPECT_EQ(painted.boundingRect(), QRect(10, 10, 76, 52));
  EXPECT_EQ(onScreen(f), grab(f));
}

TEST(Repaint, ANewTextInATextBoxRepaintsTheTextBoxAndNotTheBoxBelow) {
  struct Values : TestForm {
    PictureBox panel{*this, "Picture1"};
    TextBox value{panel, "Text1"};
    Values() {
      panel.setPixelGeometry(10, 10, 120, 60);
      panel.setBackColor(0x203040);
      value.setPixelGeometry(20, 20, 40, 19);
      value.setBackColor(0xE0E0E0);
      value.setText("12");
      Show();
    }
  } f;
  processEvents();
  PaintCounter panel, value;
  f.containerWidget()->installEventFilter(&panel);
  f.panel.widget()->installEventFilter(&panel);
  f.value.widget()->installEventFilter(&value);
  for (const char* text : {"255", "7", ""}) {
    SCOPED_TRACE(text);
    panel.paints = value.paints = 0;
    f.value.setText(text);
    processEvents();
    EXPECT_EQ(value.paints, 1);
    EXPECT_EQ(panel.paints, 0);
    // The text box covers its whole rectangle: the screen holds nothing of
    // an earlier paint there.
    EXPECT_EQ(onScreen(f), grab(f));
  }
}

} // namespace
} // namespace forms::testing
