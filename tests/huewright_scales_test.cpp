// Huewright on a 1920 x 1080 screen whose desktop asks for a scale through
// its settings manager (Xft/DPI), started by the test's main at HW_TEST_DPI.
//
// FractionalScale runs at the scales laptops use, 1.25, 1.5 and 1.75 (120,
// 144 and 168 dpi): every window is its layout times the scale, the skin is
// drawn on the device pixels from its drawing at twice the size, the window's
// shape follows its outline on device pixels, clicks land on the pixel drawn
// under the pointer, and the eyedropper reads the screen's device pixels.
//
// ScaleChange starts at 1 and has the desktop change its scale while the
// program runs, as a user picking another scale does: each time the whole
// window is painted again at the new scale.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include "huewright/lists/colour_name_window.h"
#include "huewright/output/output_choice_window.h"
#include "huewright/output/print_preview_window.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/forms/private_display.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/device_grid.h"
#include "platform/system/desktop.h"
#include "tests/scaled_screen.h"
#include "tests/x11_compositor.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
using gdi::detail::DeviceGrid;
using scaled_screen::deviceGeometry;
using scaled_screen::regionOfResource;
using scaled_screen::screenImage;
using scaled_screen::shapeOf;
using x11_support::waitFor;
using x11_support::X;

constexpr QSize kMainWindow(706, 603); // the main window's layout, in pixels

// The scale the test's main asked the desktop for.
double askedScale() {
  const char* dpi = std::getenv("HW_TEST_DPI");
  return (dpi ? std::atoi(dpi) : 96) / 96.0;
}

QSize timesScale(QSize layout, double s) {
  return QSize(qRound(layout.width() * s), qRound(layout.height() * s));
}

Window windowOf(Form& f) {
  return static_cast<Window>(f.containerWidget()->winId());
}

// A picture of the skin as drawn at its own size or at twice it, as the build compiled it in.
QImage skinDrawing(int archive, const std::string& name) {
  const std::vector<uint8_t> bytes = sys::LoadResData(archive, sys::RT_RCDATA);
  std::vector<SkinEntry> entries;
  EXPECT_TRUE(parseSkinArchive(bytes.data(), bytes.size(), entries));
  for (const SkinEntry& e : entries)
    if (e.name == name)
      return QImage::fromData(e.data, static_cast<int>(e.size))
          .convertToFormat(QImage::Format_RGB32);
  ADD_FAILURE() << "no picture " << name;
  return {};
}

// Rows of the main window's skin: through the signature plate's twelve swatches, whose edges
// fall on half pixels in the drawing (12.5 pixels apart), and through the title's letters.
struct SkinRow {
  int left, right, y;
};
constexpr SkinRow kSignaturePlate{508, 668, 563}, kTitle{15, 195, 25};

// Along a row of the skin the device pixels the screen shows are the drawing at twice the size
// resampled to them, which at a scale in between mixes the colours on both sides of an edge
// in a device pixel that straddles it, where a picture enlarged from the small one would show
// its own pixels' colours instead. At scale 2 the drawing at twice the size is shown as it is.
::testing::AssertionResult showsTheSkinResampled(Display* d, Window w, double s, SkinRow at) {
  const QImage own = skinDrawing(kSkinResourceId, "Form1/Background");
  const QImage twice = skinDrawing(kSkinTwiceResourceId, "Form1/Background");
  const DeviceGrid g{s, 0};
  const QRect row(g.edge(at.left), g.edge(at.y), g.edge(at.right) - g.edge(at.left), 1);
  const QImage expected = gdi::detail::resampleToDevice(own, twice, 2, row, g, g);
  const QImage enlarged = gdi::detail::resampleToDevice(own, QImage(), 2, row, g, g);
  if (expected == enlarged)
    return ::testing::AssertionFailure() << "the row shows nothing of the finer drawing";
  const QRect window = deviceGeometry(d, w);
  QImage shown;
  if (!waitFor([&] {
        shown = screenImage(d, row.translated(window.topLeft()));
        return shown == expected;
      })) {
    for (int i = 0; i < row.width(); ++i)
      if (shown.pixel(i, 0) != expected.pixel(i, 0))
        return ::testing::AssertionFailure()
               << "device pixel " << row.left() + i << " shows " << std::hex << shown.pixel(i, 0)
               << ", not " << expected.pixel(i, 0);
    return ::testing::AssertionFailure() << "the row could not be read";
  }
  return ::testing::AssertionSuccess();
}

// Every device pixel of the window's shape on the screen shows what the window draws at the
// screen's scale (the line edit with the keyboard's caret aside, which blinks): nothing is left
// unpainted or painted at another scale.
::testing::AssertionResult showsWhatItDraws(Display* d, Form& f) {
  QWidget* window = f.containerWidget();
  const Window w = windowOf(f);
  QRect left;
  const bool same = waitFor([&] {
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect place = deviceGeometry(d, w);
    if (drawn.size() != place.size()) return false;
    // The part on the screen: at scale 2 the window is taller than the screen.
    const QRect onScreen = place.intersected(QRect(0, 0, DisplayWidth(d, 0), DisplayHeight(d, 0)));
    const QImage shown = screenImage(d, onScreen);
    if (shown.isNull()) return false;
    QRegion caret;
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window) {
      const qreal s = window->devicePixelRatioF();
      const QRect r(focus->mapTo(window, QPoint(0, 0)), focus->size());
      caret = QRect(QPoint(std::floor(r.left() * s) - 1, std::floor(r.top() * s) - 1),
                    QPoint(std::ceil((r.right() + 1) * s), std::ceil((r.bottom() + 1) * s)));
    }
    left = QRect();
    const QPoint shift = onScreen.topLeft() - place.topLeft();
    for (const QRect& part : (shapeOf(d, w) - caret) & QRect(shift, onScreen.size()))
      for (int y = part.top(); y <= part.bottom(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y - shift.y()));
        const QRgb* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = part.left(); x <= part.right(); ++x)
          if (a[x - shift.x()] != b[x]) left |= QRect(x, y, 1, 1);
      }
    return left.isEmpty();
  });
  if (same) return ::testing::AssertionSuccess();
  if (const char* dump = std::getenv("HW_TEST_DUMP")) {
    const QString at = QString::number(window->devicePixelRatioF());
    const QRect place = deviceGeometry(d, w);
    const QRect onScreen = place.intersected(QRect(0, 0, DisplayWidth(d, 0), DisplayHeight(d, 0)));
    window->grab()
        .toImage()
        .copy(onScreen.translated(-place.topLeft()))
        .save(QString(dump) + at + "-drawn.png");
    screenImage(d, onScreen).save(QString(dump) + at + "-shown.png");
  }
  const QRect bounds = left;
  return ::testing::AssertionFailure()
         << "device pixels within " << bounds.x() << ", " << bounds.y() << " " << bounds.width()
         << " x " << bounds.height() << " differ from what it draws";
}

// The main window's shape at scale s: the device pixels whose centres its outline traced at
// twice the size holds (resource 953), within the device pixels of its region (53); finer than
// those pixels, and none outside them.
::testing::AssertionResult shapedByItsOutline(Display* d, Window w, double s) {
  const DeviceGrid g{s, 0};
  const QRegion pixels = regionOfResource(53, 1);
  const QRegion blocks = gdi::detail::deviceRegion(pixels, g, g);
  const QRegion expected =
      s == 2 ? regionOfResource(953, 1) & blocks
             : gdi::detail::deviceOutline(pixels, regionOfResource(953, 1), 2, g, g);
  if (expected == blocks) return ::testing::AssertionFailure() << "the outline is the blocks";
  if (!(expected - blocks).isEmpty())
    return ::testing::AssertionFailure() << "the outline reaches past the region";
  QRegion shape;
  waitFor([&] { return (shape = shapeOf(d, w)) == expected; });
  if (shape != expected)
    return ::testing::AssertionFailure()
           << "the shape differs in " << (shape ^ expected).rectCount() << " rectangles, within "
           << (shape ^ expected).boundingRect().x() << ", "
           << (shape ^ expected).boundingRect().y();
  return ::testing::AssertionSuccess();
}

class FractionalScale : public ProgramTest {
protected:
  X x; // the tests' own connection to the screen
  double s = askedScale();

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(x.d, nullptr);
    ASSERT_NE(s, std::round(s)) << "run with HW_TEST_DPI at a scale in between";
  }
};

// The main window and every dialog take their layout times the scale in device pixels, Qt's
// own programs' size at that scale: at 1.5 the main window is 1059 x 905 and the whole of it
// stands on a 1920 x 1080 screen.
TEST_F(FractionalScale, EveryWindowIsItsLayoutTimesTheScale) {
  Form1& f = start();
  EXPECT_EQ(f.containerWidget()->devicePixelRatioF(), s);
  EXPECT_EQ(f.ScaleWidth(), 706); // the layout stays in pixels
  const Window w = windowOf(f);
  ASSERT_TRUE(waitFor([&] { return deviceGeometry(x.d, w).size() == timesScale(kMainWindow, s); }))
      << deviceGeometry(x.d, w).width() << " x " << deviceGeometry(x.d, w).height();
  EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(deviceGeometry(x.d, w)));
  struct Dialog {
    const char* name;
    std::function<Form&()> open;
  };
  const Dialog dialogs[] = {
      {"options", []() -> Form& { return *optionsWindow(); }},
      {"about",
       []() -> Form& {
         shellState.splashMode = 2; // the About box, which stays
         return *splashWindow();
       }},
      {"eyedropper", []() -> Form& { return *eyedropperWindow(); }},
      {"hue grid", []() -> Form& { return *hueGridWindow(); }},
      {"colour name", []() -> Form& { return *colourNameWindow(); }},
      {"palette changed", []() -> Form& { return *paletteChangedWindow(); }},
      {"output choice", []() -> Form& { return *outputChoiceWindow(); }},
      {"printer", []() -> Form& { return *printerSelectWindow(); }},
      {"print preview", []() -> Form& { return *printPreviewWindow(); }},
  };
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    Form& form = dialog.open();
    form.Show();
    processEvents();
    const QSize layout = form.containerWidget()->size();
    const Window shown = windowOf(form);
    EXPECT_TRUE(waitFor([&] { return deviceGeometry(x.d, shown).size() == timesScale(layout, s); }))
        << layout.width() << " x " << layout.height() << " shown "
        << deviceGeometry(x.d, shown).width() << " x " << deviceGeometry(x.d, shown).height();
    form.Unload();
    processEvents();
  }
}

TEST_F(FractionalScale, TheWindowIsShapedByItsOutlineOnDevicePixels) {
  Form1& f = start();
  EXPECT_TRUE(shapedByItsOutline(x.d, windowOf(f), s));
}

TEST_F(FractionalScale, TheSkinIsResampledFromItsDrawingAtTwiceTheSize) {
  Form1& f = start();
  EXPECT_TRUE(showsTheSkinResampled(x.d, windowOf(f), s, kSignaturePlate));
  EXPECT_TRUE(showsWhatItDraws(x.d, f));
}

// A hexagonal swatch (a box shaped by its region, 50, with its outline traced at twice the size,
// 950): of the device pixels of its region, those whose centres the outline holds show the
// swatch's colour, the others the socket beneath.
TEST_F(FractionalScale, TheSwatchesFollowTheirOutlineOnDevicePixels) {
  Form1& f = start();
  const Window w = windowOf(f);
  PictureBox& swatch = f.Picture20(0);
  const uint32_t colour = displayRgb(swatch.BackColor());
  const QPoint at = swatch.widget()->mapTo(f.containerWidget(), QPoint(0, 0));
  const DeviceGrid gx{s, at.x() * s - qRound(at.x() * s)}, gy{s, at.y() * s - qRound(at.y() * s)};
  const QRegion pixels = regionOfResource(50, 1);
  const QRegion inside = gdi::detail::deviceOutline(pixels, regionOfResource(950, 1), 2, gx, gy);
  const QRegion blocks = gdi::detail::deviceRegion(pixels, gx, gy);
  ASSERT_NE(inside, blocks);
  const QRect device(QPoint(qRound(at.x() * s), qRound(at.y() * s)), blocks.boundingRect().size());
  QImage shown;
  ASSERT_TRUE(waitFor([&] {
    shown = screenImage(x.d, device.translated(deviceGeometry(x.d, w).topLeft()));
    const QPoint middle = blocks.boundingRect().center();
    return !shown.isNull() && (shown.pixel(middle) & 0xFFFFFF) == colour;
  }));
  int edges = 0;
  for (const QRect& r : blocks)
    for (int dy = r.top(); dy <= r.bottom(); ++dy)
      for (int dx = r.left(); dx <= r.right(); ++dx) {
        const bool swatchShown = (shown.pixel(dx, dy) & 0xFFFFFF) == colour;
        EXPECT_EQ(swatchShown, inside.contains(QPoint(dx, dy)))
            << "device pixel " << dx << ", " << dy;
        edges += !inside.contains(QPoint(dx, dy));
      }
  EXPECT_GT(edges, 0);
}

// Clicks are told in device pixels: every device pixel of a pixel lands on it, and so on the
// control drawn there; the first device pixel past a control's last pixel does not.
TEST_F(FractionalScale, AClickLandsOnThePixelDrawnUnderIt) {
  Form1& f = start();
  const Window w = windowOf(f);
  ASSERT_TRUE(waitFor([&] { return deviceGeometry(x.d, w).size() == timesScale(kMainWindow, s); }));
  const QPoint window = deviceGeometry(x.d, w).topLeft();
  const DeviceGrid g{s, 0};
  ASSERT_EQ(mixerState.activeMixMode, 1);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100); // the window takes input
  // The picker's tab, Image8 at (222, 110), 75 x 21: the last device pixel of its last column
  // of pixels, 296.
  x.clickAt(window.x() + g.edge(297) - 1, window.y() + g.edge(120), 1);
  ASSERT_TRUE(waitFor([] { return mixerState.activeMixMode == 0; }));
  // The mixer's tab, Image7 at (222, 89): at the first device pixel of its first column; then
  // the first device pixel past the picker's tab, on the panel behind it, which is no tab.
  x.clickAt(window.x() + g.edge(222), window.y() + g.edge(95), 1);
  ASSERT_TRUE(waitFor([] { return mixerState.activeMixMode == 1; }));
  x.clickAt(window.x() + g.edge(297), window.y() + g.edge(120), 1);
  waitFor([] { return mixerState.activeMixMode != 1; }, std::chrono::seconds(1));
  EXPECT_EQ(mixerState.activeMixMode, 1);
}

// The desktop shows a different colour at every device pixel of a tile of 256 x 256 (red and
// green say where in the tile it is). A pixel of the screen reads as its top-left device
// pixel, the first the desktop's device grid gives it: a colour on the screen, never a mix.
TEST_F(FractionalScale, TheEyedropperReadsTheScreensDevicePixels) {
  const Window desktop = DefaultRootWindow(x.d);
  const Pixmap tile =
      XCreatePixmap(x.d, desktop, 256, 256, static_cast<unsigned>(DefaultDepth(x.d, 0)));
  GC gc = XCreateGC(x.d, tile, 0, nullptr);
  for (int ty = 0; ty < 256; ++ty)
    for (int tx = 0; tx < 256; ++tx) {
      XSetForeground(x.d, gc, (static_cast<unsigned long>(tx) << 16) | (ty << 8) | 0x40);
      XDrawPoint(x.d, tile, gc, tx, ty);
    }
  XSetWindowBackgroundPixmap(x.d, desktop, tile);
  XClearWindow(x.d, desktop);
  XSync(x.d, False);
  XFreeGC(x.d, gc);
  XFreePixmap(x.d, tile);
  auto deviceColour = [](int dx, int dy) { return gdi::RGB(dx & 0xFF, dy & 0xFF, 0x40); };
  Form1& f = start();
  const DeviceGrid g{s, 0};
  for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(3, 7), QPoint(101, 203),
                         QPoint(150, 599), QPoint(255, 610)}) {
    SCOPED_TRACE(std::to_string(p.x()) + ", " + std::to_string(p.y()));
    EXPECT_EQ(x11_support::screenPixel(p.x(), p.y()), deviceColour(g.edge(p.x()), g.edge(p.y())));
  }
  sys::SetCursorPos(101, 599);
  TestClock clock;
  press(f.Image9(0), vbLeftButton, 5, 5);
  release(f.Image9(1), vbLeftButton, 5, 5);
  ASSERT_TRUE(eyedropperWindow().isLoaded());
  clock.advance(50);
  const gdi::COLORREF expected = deviceColour(g.edge(101), g.edge(599));
  EXPECT_EQ(eyedropperWindow()->sampledColor, static_cast<int32_t>(expected));
  x.paintDesktop(0x000000);
}

class ScaleChange : public ProgramTest {
protected:
  X x;

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(x.d, nullptr);
    ASSERT_EQ(askedScale(), 1) << "run with HW_TEST_DPI at 96";
  }
  void TearDown() override {
    changeDesktopDpi(96);
    waitFor([] { return QGuiApplication::primaryScreen()->devicePixelRatio() == 1; });
    ProgramTest::TearDown();
  }
};

// The desktop's scale goes from 1 to 2, to 1.5 and back to 1 while the main window is open: each
// time the window becomes its layout times the new scale, every device pixel of it shows what
// it draws at that scale, its skin is drawn from the drawing at twice the size, and its shape
// follows its outline at that scale.
TEST_F(ScaleChange, TheWholeWindowIsPaintedAgainAtEachNewScale) {
  Form1& f = start();
  const Window w = windowOf(f);
  ASSERT_TRUE(waitFor([&] { return deviceGeometry(x.d, w).size() == kMainWindow; }));
  for (const int dpi : {192, 144, 96}) {
    const double s = dpi / 96.0;
    SCOPED_TRACE(s);
    ASSERT_TRUE(changeDesktopDpi(dpi));
    ASSERT_TRUE(waitFor([&] {
      return deviceGeometry(x.d, w).size() == timesScale(kMainWindow, s);
    })) << deviceGeometry(x.d, w).width()
        << " x " << deviceGeometry(x.d, w).height();
    EXPECT_EQ(f.ScaleWidth(), 706);
    EXPECT_TRUE(showsWhatItDraws(x.d, f));
    if (s != 1) {
      // The window's top: at 1.5 and 2 its bottom is off the screen.
      EXPECT_TRUE(showsTheSkinResampled(x.d, w, s, kTitle));
      EXPECT_TRUE(shapedByItsOutline(x.d, w, s));
    } else {
      EXPECT_EQ(shapeOf(x.d, w), regionOfResource(53, 1));
    }
  }
}

// Under a compositor that draws every window whole (a Wayland desktop's, or
// an X11 compositing manager), the window is transparent outside its shape
// and opaque within it, on the device pixels of a scale in between.
TEST_F(FractionalScale, UnderACompositorNothingIsDrawnOutsideTheOutline) {
  x11_compositor::Compositor compositor;
  ASSERT_TRUE(compositor.ok());
  Form1& f = start();
  EXPECT_TRUE(
      compositor.drawsOnlyTheShapeOncePainted(static_cast<Window>(f.containerWidget()->winId())));
}

} // namespace
} // namespace huewright::testing
