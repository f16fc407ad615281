// Huewright on a screen of scale 2: a private Xvfb of 3840 x 2160 whose
// desktop asks for twice the size through Xft.dpi (192), started by the
// test's main. The windows keep their layout in pixels, each a block of 2 x 2
// device pixels: the main window is 1412 x 1206 device pixels, it and its
// swatches shaped by their outlines traced at twice the size, its skin drawn
// at that scale (no colour of an edge mixed where the drawing's edge is hard),
// a click lands on the control under it, and the eyedropper reads the
// screen's own device pixels.

#include <gtest/gtest.h>

#include <QColor>
#include <QRegion>
#include <QWidget>
#include <set>

#include "huewright/shell/tests/program_fixture.h"
#include "platform/gdi/picture.h"
#include "platform/system/desktop.h"
#include "platform/system/resources.h"
#include "tests/scaled_screen.h"
#include "tests/x11_compositor.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
using scaled_screen::deviceGeometry;
using scaled_screen::regionOfResource;
using scaled_screen::screenRow;
using scaled_screen::shapeOf;
using x11_support::shownWindows;
using x11_support::waitFor;
using x11_support::X;

class ScaleTwo : public ProgramTest {
protected:
  X x; // the tests' own connection to the screen

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(x.d, nullptr);
  }
};

// The main window, once it is on the screen.
Window mainWindowOnScreen(Display* d) {
  Window found = 0;
  waitFor([&] {
    for (Window w : shownWindows(d))
      if (deviceGeometry(d, w).width() > 1000) found = w;
    return found != 0;
  });
  return found;
}

// Its shape on the screen is its outline traced on device pixels (resource 953), within its
// region (53) in pixels: rounder corners than the region's blocks of 2 x 2.
// The outline of region data `id` traced at twice the size (resource id + 900), as shown: within
// the region's pixels, each a block of 2 x 2; asserted to differ from those blocks.
QRegion tracedOutline(int id) {
  const QRegion blocks = regionOfResource(id, 2);
  QRegion traced = regionOfResource(id + 900, 1) & blocks;
  EXPECT_NE(traced, blocks) << id;
  return traced;
}

TEST_F(ScaleTwo, TheMainWindowIsTwiceAsLargeAndShapedByItsOutlineAtTwiceTheSize) {
  Form1& f = start();
  EXPECT_EQ(gdi::deviceScale(), 2);
  EXPECT_EQ(f.ScaleWidth(), 706); // the layout stays in pixels
  const Window w = mainWindowOnScreen(x.d);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(deviceGeometry(x.d, w).size(), QSize(1412, 1206));
  EXPECT_EQ(shapeOf(x.d, w), tracedOutline(53));
}

// A hexagonal swatch, a box shaped by its region (50): of its region's device pixels, those its
// outline traced at twice the size (950) takes show the swatch's colour, the others the socket
// beneath, so its slanted edges step by device pixels, not by blocks of 2 x 2.
TEST_F(ScaleTwo, TheSwatchesFollowTheirOutlineTracedOnDevicePixels) {
  Form1& f = start();
  const Window w = mainWindowOnScreen(x.d);
  ASSERT_NE(w, 0u);
  const QRegion blocks = regionOfResource(50, 2);
  const QRegion traced = tracedOutline(50);
  const uint32_t colour = displayRgb(f.Picture20(0).BackColor());
  const QPoint at = f.Picture20(0).widget()->mapToGlobal(QPoint(0, 0)) * 2;
  ASSERT_TRUE(waitFor([&] {
    const std::vector<uint32_t> middle = screenRow(x.d, at.x() + 42, at.y() + 37, 1);
    return !middle.empty() && middle[0] == colour;
  }));
  int edges = 0;
  for (int y = 0; y < 74; ++y) {
    const std::vector<uint32_t> row = screenRow(x.d, at.x(), at.y() + y, 84);
    ASSERT_EQ(row.size(), 84u);
    for (int i = 0; i < 84; ++i) {
      if (!blocks.contains(QPoint(i, y))) continue;
      EXPECT_EQ(row[static_cast<size_t>(i)] == colour, traced.contains(QPoint(i, y)))
          << "device pixel " << i << ", " << y;
      edges += !traced.contains(QPoint(i, y));
    }
  }
  EXPECT_GT(edges, 0);
}

// Along a row through the signature plate's twelve swatches, whose edges fall on half pixels
// in the drawing (12.5 pixels apart), every device pixel is a swatch's colour or the plate's:
// drawn at twice the size those edges are whole device pixels, where a picture enlarged from
// the small one would show mixed colours at every other edge.
TEST_F(ScaleTwo, TheSkinIsDrawnAtTwiceTheSizeWithItsHardEdgesHard) {
  start();
  const Window w = mainWindowOnScreen(x.d);
  ASSERT_NE(w, 0u);
  const QRect window = deviceGeometry(x.d, w);
  std::vector<uint32_t> row;
  ASSERT_TRUE(waitFor([&] {
    row = screenRow(x.d, window.x() + 2 * 508, window.y() + 2 * 563, 2 * 160);
    return !row.empty() && row[0] != row[40];
  }));
  std::set<uint32_t> allowed{row[0]}; // the plate beside the swatches
  for (int i = 0; i < 12; ++i)
    allowed.insert(QColor::fromHsvF(i * 30 / 360.0f, 0.62f, 0.88f).rgb() & 0xFFFFFF);
  std::set<uint32_t> seen;
  for (size_t i = 0; i < row.size(); ++i) {
    EXPECT_TRUE(allowed.count(row[i])) << "device pixel " << i << ": " << std::hex << row[i];
    seen.insert(row[i]);
  }
  EXPECT_EQ(seen, allowed);
}

// Clicks are told in device pixels: both device pixels of a pixel land on it, on the control
// under it, and the first device pixel past a control's last pixel does not.
TEST_F(ScaleTwo, AClickLandsOnTheControlUnderIt) {
  Form1& f = start();
  const Window w = mainWindowOnScreen(x.d);
  ASSERT_NE(w, 0u);
  const QRect window = deviceGeometry(x.d, w);
  ASSERT_EQ(mixerState.activeMixMode, 1);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100); // the window takes input
  // The picker's tab, Image8 at (222, 110), 75 x 21: its last column of pixels, 296.
  x.clickAt(window.x() + 2 * 296 + 1, window.y() + 2 * 120 + 1, 1);
  ASSERT_TRUE(waitFor([] { return mixerState.activeMixMode == 0; }));
  EXPECT_TRUE(f.Image8(2).Visible());
  // The mixer's tab, Image7 at (222, 89): at its first column of pixels; then one device pixel
  // past the picker's tab, on the panel behind it, which is no tab.
  x.clickAt(window.x() + 2 * 222, window.y() + 2 * 95, 1);
  ASSERT_TRUE(waitFor([] { return mixerState.activeMixMode == 1; }));
  x.clickAt(window.x() + 2 * 297, window.y() + 2 * 120, 1);
  waitFor([] { return mixerState.activeMixMode != 1; }, std::chrono::seconds(1));
  EXPECT_EQ(mixerState.activeMixMode, 1);
}

// The desktop shows a pattern of single device pixels: colour A at even columns of even rows,
// B everywhere else. A pixel of the screen reads as its block's top-left device pixel: A, a
// colour on the screen, never a mix; the magnifier shows the device pixels themselves,
// magnified: only A and B, a quarter of them A.
TEST_F(ScaleTwo, TheEyedropperReadsTheScreensOwnDevicePixels) {
  const unsigned long a = 0xC03010, b = 0x1070E0;
  const Window desktop = DefaultRootWindow(x.d);
  const Pixmap tile =
      XCreatePixmap(x.d, desktop, 2, 2, static_cast<unsigned>(DefaultDepth(x.d, 0)));
  GC gc = XCreateGC(x.d, tile, 0, nullptr);
  XSetForeground(x.d, gc, b);
  XFillRectangle(x.d, tile, gc, 0, 0, 2, 2);
  XSetForeground(x.d, gc, a);
  XDrawPoint(x.d, tile, gc, 0, 0);
  XSetWindowBackgroundPixmap(x.d, desktop, tile);
  XClearWindow(x.d, desktop);
  XSync(x.d, False);
  XFreeGC(x.d, gc);
  XFreePixmap(x.d, tile);
  Form1& f = start();
  sys::SetCursorPos(100, 900);
  TestClock clock;
  press(f.Image9(0), vbLeftButton, 5, 5);
  release(f.Image9(1), vbLeftButton, 5, 5);
  ASSERT_TRUE(eyedropperWindow().isLoaded());
  eyedropper1& dropper = *eyedropperWindow();
  clock.advance(50);
  const RGBLong sampleA = 0xC0 + 256 * 0x30 + 65536 * 0x10;
  EXPECT_EQ(dropper.sampledColor, sampleA);
  processEvents();
  const Snapshot view = grab(dropper.Picture1);
  ASSERT_EQ(view.width, 300); // 150 pixels of 2 x 2
  // Around the centre marker (Shape2, 5 x 5 at (73, 59)).
  const QRect marker(2 * 73, 2 * 59, 10, 10);
  size_t as = 0, all = 0;
  for (int row = 0; row < view.height; ++row)
    for (int column = 0; column < view.width; ++column) {
      if (marker.contains(column, row)) continue;
      const uint32_t p = view.pixel(column, row);
      ASSERT_TRUE(p == a || p == b) << column << ", " << row << ": " << std::hex << p;
      as += p == a;
      ++all;
    }
  EXPECT_NEAR(static_cast<double>(as) / all, 0.25, 0.05);
  x.paintDesktop(0x000000);
}

// Under a compositor that draws every window whole (a Wayland desktop's, or
// an X11 compositing manager), the window is transparent outside its shape
// and opaque within it, traced on device pixels.
TEST_F(ScaleTwo, UnderACompositorNothingIsDrawnOutsideTheOutline) {
  x11_compositor::Compositor compositor;
  ASSERT_TRUE(compositor.ok());
  Form1& f = start();
  EXPECT_TRUE(
      compositor.drawsOnlyTheShapeOncePainted(static_cast<Window>(f.containerWidget()->winId())));
}

} // namespace
} // namespace huewright::testing
