// Huewright on a real X server (a private Xvfb of 1024 x 768 started by the
// test's main): the shaped main window on the screen, the program's icon on
// every window, the hue grid over the whole screen, and the eyedropper
// sampling the screen and taking Escape through the keyboard hook while it
// has no focus; and the mixer's views, redrawn piece by piece on every
// change of colour, showing what the whole window draws afresh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <string>

#include "huewright/colour/hue_grid.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/system/desktop.h"
#include "tests/x11_compositor.h"
#include "tests/x11_support.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
using x11_support::isProgramsIcon;
using x11_support::screenPixel;
using x11_support::shownWindows;
using x11_support::waitFor;
using x11_support::windowIcon;
using x11_support::X;

class OnScreen : public ProgramTest {};

// The eyedropper opened by its button, pressed and released.
eyedropper1& openEyedropper(Form1& f) {
  press(f.Image9(0), vbLeftButton, 5, 5);
  release(f.Image9(1), vbLeftButton, 5, 5);
  return *eyedropperWindow();
}

TEST_F(OnScreen, TheMainWindowAndItsSwatchesAreShapedOnTheScreen) {
  X x;
  ASSERT_NE(x.d, nullptr);
  x.paintDesktop(0x2060A0);
  Form1& f = start();
  const int left = static_cast<int>(f.Left() / 15), top = static_cast<int>(f.Top() / 15);
  const gdi::COLORREF desktop = gdi::RGB(0x20, 0x60, 0xA0);
  ASSERT_TRUE(waitFor([&] { return screenPixel(left + 350, top + 300) != desktop; }));
  EXPECT_EQ(screenPixel(left + 1, top + 1), desktop); // outside the outline
  EXPECT_EQ(screenPixel(left + 5, top + 5), desktop); // the rounded corner
  EXPECT_NE(screenPixel(left + 20, top + 300), desktop);
  // Swatch 0, a hexagon at (113, 192): its colour in the middle, not in its
  // corner.
  const gdi::COLORREF swatch = static_cast<gdi::COLORREF>(f.Picture20(0).BackColor());
  EXPECT_EQ(screenPixel(left + 113 + 21, top + 192 + 18), swatch);
  EXPECT_NE(screenPixel(left + 113 + 1, top + 192 + 1), swatch);
}

// The mixer's views are repainted only where a change of colour changed
// them. What the X server then shows, step after step of a script of colour
// changes and drags in each slider model, is what the window's widgets draw
// afresh, all of them: nothing that changed was left unpainted, nothing is
// stale.
TEST_F(OnScreen, AfterEveryChangeOfColourTheScreenShowsWhatTheWindowDrawsAfresh) {
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0); // a value box's caret shown steadily
  Form1& f = start();
  f.clickTab(1);
  QWidget* window = f.containerWidget();
  auto shown = [&] {
    for (int i = 0; i < 3; ++i)
      processEvents();
    return QGuiApplication::primaryScreen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  auto check = [&](const std::string& step) {
    const QImage piecewise = shown();
    // Drawn afresh by every widget's paint, into a picture of its own.
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(piecewise.size(), whole.size()) << step;
    // Inside the window's outline: outside it the screen shows what lies below.
    const QRegion outline = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
    int differing = 0, firstX = -1, firstY = -1;
    for (const QRect& r : outline)
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if (piecewise.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
            firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << "after " << step << ", first at (" << firstX << ", " << firstY
                            << ")";
  };
  // A drag over a control, checked after each move.
  auto dragOver = [&](Control& c, const std::vector<std::pair<float, float>>& path,
                      const std::string& name) {
    press(c, vbLeftButton, path.front().first, path.front().second);
    for (size_t i = 1; i < path.size(); ++i) {
      move(c, path[i].first, path[i].second);
      check(name + " move " + std::to_string(i));
    }
    release(c, vbLeftButton, path.back().first, path.back().second);
    check(name + " released");
  };
  for (int16_t model = 1; model <= 3; ++model) {
    const std::string m = "model " + std::to_string(model) + ": ";
    f.clickModelButton(model);
    check(m + "chosen");
    for (const RGBLong colour : {0x000000, 0xFFFFFF, 0x123456, 0x00FF00, 0x3399CC, 0x010203}) {
      f.adoptColor(colour);
      check(m + "colour " + std::to_string(colour));
    }
    PictureBox* strips[4] = {&f.Picture19, &f.Picture21, &f.Picture22, &f.Picture6};
    for (int s = 0; s < (model == 3 ? 4 : 3); ++s)
      dragOver(*strips[s], {{10, 5}, {90, 6}, {250, 5}, {300, 5}, {-20, 5}, {128, 5}},
               m + "strip " + std::to_string(s));
    dragOver(f.mixerPage.Picture3, {{111, 111}, {150, 80}, {60, 140}, {200, 111}, {111, 30}},
             m + "wheel");
    dragOver(f.mixerPage.Picture4, {{10, 100}, {10, 20}, {10, 199}, {10, 60}}, m + "bar");
    f.adoptColor(0x808080);
    check(m + "grey");
    const float x = f.mixerPage.Shape2.Left() + f.mixerPage.Shape2.Width() / 2,
                y = f.mixerPage.Shape2.Top() + f.mixerPage.Shape2.Height() / 2;
    dragOver(f.mixerPage.Picture2, {{x, y}, {x - 10, y + 4}, {x + 20, y + 15}, {x - 30, y - 30}},
             m + "axes");
  }
  QApplication::setCursorFlashTime(flashTime);
}

// What a window manager shows for each window is the program's own icon,
// whichever window it is: the main window, a modal dialog over it, the
// full-screen hue grid.
TEST_F(OnScreen, EveryWindowOnTheScreenCarriesTheProgramsIcon) {
  X x;
  ASSERT_NE(x.d, nullptr);
  auto expectTheIconOnEveryWindow = [&](const char* what, size_t windows) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(waitFor([&] { return shownWindows(x.d).size() == windows; }));
    for (Window w : shownWindows(x.d))
      EXPECT_TRUE(isProgramsIcon(windowIcon(x.d, w)));
  };
  Form1& f = start();
  expectTheIconOnEveryWindow("the main window", 1);
  bool dialogShown = false;
  onNextModal([&](Form& dialog) {
    dialogShown = true;
    expectTheIconOnEveryWindow("the options dialog over the main window", 2);
    keyDown(dialog, vbKeyEscape);
  });
  press(f.Picture79(0), vbLeftButton, 13, 13);
  release(f.Picture79(1), vbLeftButton, 13, 13);
  EXPECT_TRUE(dialogShown);
  press(f.Image10(0), vbLeftButton, 5, 5);
  release(f.Image10(1), vbLeftButton, 5, 5);
  ASSERT_TRUE(hueGridWindow().isLoaded());
  expectTheIconOnEveryWindow("the hue grid over the main window", 2);
}

TEST_F(OnScreen, TheHueGridCoversTheScreenOneDegreePerCell) {
  Form1& f = start();
  const ColorConverter cc;
  f.adoptColor(cc.HSBToRGB(cc.HSBToLong(350, 80, 60)));
  // From the colour back: the grid starts from currentHSB as it now stands.
  const int32_t h = cc.Hue(colourState.currentHSB), s = cc.Saturation(colourState.currentHSB),
                b = cc.Brightness(colourState.currentHSB);
  ASSERT_EQ(h, 350);
  const RGBLong before = colourState.currentRGB;
  press(f.Image10(0), vbLeftButton, 5, 5);
  release(f.Image10(1), vbLeftButton, 5, 5);
  ASSERT_TRUE(hueGridWindow().isLoaded());
  Form2& grid = *hueGridWindow();
  EXPECT_EQ(grid.Width(), 1024 * 15);
  EXPECT_EQ(grid.Height(), 768 * 15);
  EXPECT_EQ(grid.gridCellCount, 64);
  const struct {
    int16_t cell;
    int32_t hue;
  } cells[] = {{0, 350}, {9, 359}, {10, 0}, {63, 53}};
  for (const auto& c : cells)
    EXPECT_EQ(grid.Picture1(c.cell).BackColor(), cc.HSBToRGB(cc.HSBToLong(c.hue, s, b))) << c.cell;
  const GridCell geometry = hueGridCell(9, 8, 1024, 768);
  EXPECT_EQ(grid.Picture1(9).Left(), geometry.left);
  EXPECT_EQ(grid.Picture1(9).Top(), geometry.top);
  keyDown(grid, vbKeyMultiply);
  EXPECT_EQ(grid.gridCellCount, 81);
  keyDown(grid, vbKeyEscape);
  processEvents();
  EXPECT_FALSE(hueGridWindow().isLoaded());
  EXPECT_EQ(colourState.currentRGB, before);
  // A pick makes the cell's colour current, the read-outs included.
  press(f.Image10(0), vbLeftButton, 5, 5);
  release(f.Image10(1), vbLeftButton, 5, 5);
  Form2& again = *hueGridWindow();
  const RGBLong picked = again.Picture1(10).BackColor();
  click(again.Picture1(10), 60, 60);
  processEvents();
  EXPECT_FALSE(hueGridWindow().isLoaded());
  EXPECT_EQ(colourState.currentRGB, picked);
  EXPECT_EQ(f.Label3(4).Caption(), std::to_string(picked));
}

TEST_F(OnScreen, TheEyedropperSamplesTheScreenAndTakesEscapeThroughTheHook) {
  X x;
  ASSERT_NE(x.d, nullptr);
  x.paintDesktop(0x123456); // (18, 52, 86)
  Form1& f = start();
  sys::SetCursorPos(40, 700);
  TestClock clock;
  eyedropper1& dropper = openEyedropper(f);
  ASSERT_TRUE(eyedropperWindow().isLoaded());
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(dropper.topmost());
  clock.advance(50); // one sampling tick
  const RGBLong sample = 18 + 256 * 52 + 65536 * 86;
  EXPECT_EQ(dropper.sampledColor, sample);
  EXPECT_EQ(dropper.Shape1.FillColor(), sample);
  // The magnifier shows the screen around the pointer, stretched.
  const Snapshot view = grab(dropper.Picture1);
  EXPECT_EQ(view.pixel(10, 10), 0x123456u);
  EXPECT_EQ(view.pixel(140, 110), 0x123456u);
  // Within half the sampled area of an edge the magnified area stays where
  // it was, while the sample still follows the pointer.
  EXPECT_EQ(dropper.sampleCentreX, 40);
  EXPECT_EQ(dropper.sampleCentreY, 700);
  sys::SetCursorPos(1020, 5);
  clock.advance(50);
  EXPECT_EQ(dropper.sampleCentreX, 40);
  EXPECT_EQ(dropper.sampleCentreY, 700);
  sys::SetCursorPos(300, 200);
  clock.advance(50);
  EXPECT_EQ(dropper.sampleCentreX, 300);
  EXPECT_EQ(dropper.sampleCentreY, 200);
  EXPECT_EQ(dropper.sampledColor, sample);
  // Zoom keys through the hook too, one step each.
  x.tap(XK_KP_Add);
  ASSERT_TRUE(waitFor([&] { return dropper.samplePercent != 25; }));
  EXPECT_EQ(dropper.samplePercent, 23);
  x.tap(XK_Escape); // another client's key: the hook hears it
  ASSERT_TRUE(waitFor([&] { return !eyedropperWindow().isLoaded(); }));
  EXPECT_EQ(colourState.currentRGB, sample);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_FALSE(f.Image9(2).Visible());
  EXPECT_EQ(f.Label3(4).Caption(), std::to_string(sample));
}

// Two keys in one burst reach the hook together: the first Escape takes the
// sample and closes the window; what follows in the burst finds it closed.
TEST_F(OnScreen, ABurstOfKeysThroughTheHookTakesTheSampleOnce) {
  const struct {
    const char* name;
    KeySym second;
  } bursts[] = {{"Escape twice", XK_Escape}, {"Escape then zoom", XK_KP_Add}};
  for (const auto& b : bursts) {
    SCOPED_TRACE(b.name);
    X x;
    ASSERT_NE(x.d, nullptr);
    x.paintDesktop(0x123456);
    Form1& f = start();
    f.adoptColor(0);
    sys::SetCursorPos(40, 700);
    TestClock clock;
    openEyedropper(f);
    ASSERT_TRUE(eyedropperWindow().isLoaded());
    clock.advance(50);
    x.tap(XK_Escape);
    x.tap(b.second);
    ASSERT_TRUE(waitFor([&] { return !eyedropperWindow().isLoaded(); }));
    processEvents();
    EXPECT_EQ(colourState.currentRGB, 18 + 256 * 52 + 65536 * 86);
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(f.Image9(0).Visible());
  }
}

// Escape on the eyedropper itself: the same colour, the read-outs and the
// opener button follow.
TEST_F(OnScreen, EscapeOnTheEyedropperTakesTheSampleAndResetsItsButton) {
  X x;
  ASSERT_NE(x.d, nullptr);
  x.paintDesktop(0x406080);
  Form1& f = start();
  sys::SetCursorPos(40, 700);
  TestClock clock;
  eyedropper1& dropper = openEyedropper(f);
  clock.advance(50);
  const RGBLong sample = 0x40 + 256 * 0x60 + 65536 * 0x80;
  ASSERT_EQ(dropper.sampledColor, sample);
  keyDown(dropper, vbKeyEscape, vbShiftMask); // Shift+Escape is not the window's
  EXPECT_TRUE(eyedropperWindow().isLoaded());
  keyDown(dropper, vbKeyEscape);
  processEvents();
  EXPECT_FALSE(eyedropperWindow().isLoaded());
  EXPECT_EQ(colourState.currentRGB, sample);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_FALSE(f.Image9(2).Visible());
  EXPECT_EQ(f.Label3(4).Caption(), std::to_string(sample));
  EXPECT_EQ(f.Picture1.BackColor(), sample);
}

// Under a compositor that draws every window whole (a Wayland desktop's, or
// an X11 compositing manager), the window is transparent outside its shape
// and opaque within it.
TEST_F(OnScreen, UnderACompositorNothingIsDrawnOutsideTheOutline) {
  x11_compositor::Compositor compositor;
  ASSERT_TRUE(compositor.ok());
  Form1& f = start();
  EXPECT_TRUE(
      compositor.drawsOnlyTheShapeOncePainted(static_cast<Window>(f.containerWidget()->winId())));
}

} // namespace
} // namespace huewright::testing
