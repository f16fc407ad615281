// Huewright on a Wayland desktop: sway on its headless backend with the real
// screenshot portal, started by tests/wayland/desktop-session, the program on
// XWayland as it runs there. The desktop's background is painted by another
// Wayland client (swaybg, through sway), which XWayland cannot show us: the
// eyedropper reads it from the still picture the portal takes.
//
// WaylandDesktop runs with the portal and the screenshot permission,
// WaylandWithoutPortal on a desktop that has no portal at all.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "huewright/shell/tests/program_fixture.h"
#include "platform/system/desktop.h"
#include "tests/x11_support.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
using x11_support::waitFor;
using x11_support::X;

// The two halves of the painted desktop, 0xRRGGBB.
constexpr uint32_t kLeftHalf = 0x2A7F3C, kRightHalf = 0xD0641E;
constexpr int kWidth = 1280, kHeight = 800;

RGBLong rgbLong(uint32_t rrggbb) {
  return static_cast<RGBLong>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) |
                              ((rrggbb & 0xFF) << 16));
}

// What a command prints, and whether it succeeded.
bool run(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    text.append(buffer, n);
  const bool ok = pclose(p) == 0;
  if (out) *out = std::move(text);
  return ok;
}

// The desktop's pixel as the compositor shows it, read by grim (another
// Wayland client), 0xRRGGBB; -1 when it cannot be read.
long desktopPixel(int x, int y) {
  std::string ppm;
  if (!run("grim -t ppm -g '" + std::to_string(x) + "," + std::to_string(y) + " 1x1' -", &ppm) ||
      ppm.size() < 3)
    return -1;
  const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size() - 3);
  return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}

// The window that shows the still picture.
QWindow* stillWindow() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible() && w->geometry() == screen) return w;
  return nullptr;
}

// The eyedropper's button pressed and released; the window, when it stays open.
eyedropper1* openEyedropper(Form1& f) {
  press(f.Image9(0), vbLeftButton, 5, 5);
  release(f.Image9(1), vbLeftButton, 5, 5);
  return eyedropperWindow().isLoaded() ? &*eyedropperWindow() : nullptr;
}

class WaylandDesktop : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(sys::waylandSession());
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  }

  // sway has swaybg paint the background: the left half one colour, the right
  // half another. Waits until the compositor shows it.
  static void paintDesktop() {
    QImage halves(kWidth, kHeight, QImage::Format_RGB32);
    halves.fill(QColor::fromRgb(kLeftHalf));
    for (int y = 0; y < kHeight; ++y)
      for (int x = kWidth / 2; x < kWidth; ++x)
        halves.setPixel(x, y, 0xFF000000u | kRightHalf);
    const std::string file = std::string(std::getenv("HOME")) + "/halves.png";
    ASSERT_TRUE(halves.save(QString::fromStdString(file)));
    ASSERT_TRUE(run("swaymsg output '*' bg " + file + " stretch"));
    ASSERT_TRUE(waitFor(
        [] {
          return desktopPixel(10, 10) == long{kLeftHalf} &&
                 desktopPixel(kWidth - 10, kHeight - 10) == long{kRightHalf};
        },
        std::chrono::seconds(30)))
        << "swaybg painted no background";
  }
};

TEST_F(WaylandDesktop, APickOnTheStillScreenGivesThePaintedColour) {
  paintDesktop();
  X x;
  ASSERT_NE(x.d, nullptr);
  Form1& f = start();
  f.adoptColor(0);
  // The last point below lies where the main window stands: the picture is
  // taken with the main window hidden, as the live screen is read on X11.
  const int mainLeft = static_cast<int>(f.Left() / 15), mainTop = static_cast<int>(f.Top() / 15);
  ASSERT_TRUE(mainLeft < 640 && 640 < mainLeft + f.Width() / 15);
  ASSERT_TRUE(mainTop < 400 && 400 < mainTop + f.Height() / 15);
  TestClock clock;
  eyedropper1* opened = openEyedropper(f);
  ASSERT_NE(opened, nullptr);
  eyedropper1& dropper = *opened;
  ASSERT_TRUE(dropper.stillScreen && dropper.stillScreen->shown());
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(dropper.unmanaged());
  EXPECT_NE(stillWindow(), nullptr);

  const struct {
    const char* where;
    int x, y;
    uint32_t colour;
  } points[] = {{"left half", 200, 600, kLeftHalf},
                {"right half", 1100, 150, kRightHalf},
                {"first column of the right half", 640, 400, kRightHalf}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    x.moveTo(p.x, p.y);
    gdi::POINT at;
    ASSERT_TRUE(waitFor([&] { return sys::GetCursorPos(&at) && at.x == p.x && at.y == p.y; }));
    clock.advance(50); // one sampling tick
    EXPECT_EQ(dropper.sampledColor, rgbLong(p.colour));
    EXPECT_EQ(dropper.Shape1.FillColor(), rgbLong(p.colour));
  }
  // On the border the magnifier shows both halves, about four times their size.
  const Snapshot view = grab(dropper.Picture1);
  EXPECT_EQ(view.pixel(10, 60), kLeftHalf);
  EXPECT_EQ(view.pixel(70, 60), kLeftHalf);
  EXPECT_EQ(view.pixel(80, 60), kRightHalf);
  EXPECT_EQ(view.pixel(140, 60), kRightHalf);

  // The eyedropper is drawn over the still picture: its swatch shows the left
  // half's colour where the right half lies beneath.
  x.moveTo(200, 600);
  clock.advance(50);
  const int swatchX = static_cast<int>(dropper.Left() / 15) + 101 + 27;
  const int swatchY = static_cast<int>(dropper.Top() / 15) + 152 + 10;
  ASSERT_GE(swatchX, kWidth / 2);
  EXPECT_TRUE(waitFor([&] { return desktopPixel(swatchX, swatchY) == long{kLeftHalf}; }));

  // The keys reach our windows, also once the still picture has the focus.
  x.tap(XK_KP_Add);
  ASSERT_TRUE(waitFor([&] { return dropper.samplePercent != 25; }));
  EXPECT_EQ(dropper.samplePercent, 23);
  // The still picture takes the keyboard, as when the user clicks on it.
  QWindow* still = stillWindow();
  ASSERT_NE(still, nullptr);
  XSetInputFocus(x.d, static_cast<Window>(still->winId()), RevertToParent, CurrentTime);
  XSync(x.d, False);
  ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == still; }));
  x.moveTo(200, 600);
  clock.advance(50);
  x.tap(XK_Escape);
  ASSERT_TRUE(waitFor([&] { return !eyedropperWindow().isLoaded(); }));
  EXPECT_EQ(colourState.currentRGB, rgbLong(kLeftHalf));
  EXPECT_EQ(f.Label3(4).Caption(), std::to_string(rgbLong(kLeftHalf)));
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_EQ(stillWindow(), nullptr); // the still picture went with the eyedropper
}

class WaylandWithoutPortal : public WaylandDesktop {};

TEST_F(WaylandWithoutPortal, TheEyedropperSaysTheDesktopGaveNoPictureAndKeepsTheColour) {
  Form1& f = start();
  f.adoptColor(0x123456);
  MessageBoxScript boxes;
  EXPECT_EQ(openEyedropper(f), nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt,
            "The desktop gave no picture of the screen: it offers no screenshot portal.");
  EXPECT_EQ(colourState.currentRGB, 0x123456);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_FALSE(f.Image9(2).Visible());
  EXPECT_EQ(stillWindow(), nullptr);
  // It opens again as it did, and says it again.
  EXPECT_EQ(openEyedropper(f), nullptr);
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_TRUE(f.Visible());
}

} // namespace
} // namespace huewright::testing
