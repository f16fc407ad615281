// Huewright on a Wayland desktop: sway on its headless backend with the real
// screenshot portal, started by tests/wayland/desktop-session, the program on
// XWayland as it runs there. The desktop's background is painted by another
// Wayland client (swaybg, through sway), which XWayland cannot show us: the
// eyedropper reads it from the still picture the portal takes.
//
// WaylandDesktop runs with the portal and the screenshot permission,
// WaylandWithoutPortal on a desktop that has no portal at all. The pointer
// and the keyboard are the compositor's own (tests/desktop_input.h), so a
// click lands where sway sends it, as a user's does; the tests run at the
// scale QT_SCALE_FACTOR gives the program too (1, 1.5, 2).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRasterWindow>
#include <QScreen>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "huewright/shell/tests/program_fixture.h"
#include "platform/system/desktop.h"
#include "tests/desktop_input.h"
#include "tests/x11_support.h"

#undef KeyPress // X11's macro; QEvent::KeyPress is meant below

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
using desktop_input::DesktopInput;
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
  if (!run("timeout 10 grim -t ppm -g '" + std::to_string(x) + "," + std::to_string(y) + " 1x1' -",
           &ppm) ||
      ppm.size() < 3)
    return -1;
  const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size() - 3);
  return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}

// The window that shows the still picture (none of the forms' windows, which
// the desktop may make as large as the screen).
QWindow* stillWindow() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible() && w->geometry() == screen && qobject_cast<QRasterWindow*>(w)) return w;
  return nullptr;
}

// The eyedropper's button pressed and released; the window, when it stays open.
// Should the eyedropper say it got no picture, its box is recorded in `boxes`
// (none given: the test fails with its text), not left on the screen for a
// hand that never comes.
eyedropper1* openEyedropper(Form1& f, MessageBoxScript* boxes = nullptr) {
  std::optional<MessageBoxScript> own;
  if (!boxes) own.emplace();
  press(f.Image9(0), vbLeftButton, 5, 5);
  release(f.Image9(1), vbLeftButton, 5, 5);
  if (own)
    for (const ShownMessageBox& box : own->shown())
      ADD_FAILURE() << "the eyedropper said: " << box.prompt;
  return eyedropperWindow().isLoaded() ? &*eyedropperWindow() : nullptr;
}

// Lets the program and the desktop work for a while.
void settle(int ms = 200) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class WaylandDesktop : public ProgramTest {
protected:
  X x;
  DesktopInput hands;

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(sys::waylandSession());
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_NE(x.d, nullptr);
    ASSERT_TRUE(hands.ok()) << "no virtual pointer and keyboard";
  }

  // The program's scale (device pixels to a pixel).
  static double scale() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

  // Where the form's window is on the screen and how large, as the X server
  // has it: in device pixels.
  QRect placeOf(Form& form) {
    const Window w = static_cast<Window>(form.containerWidget()->winId());
    Window rootWindow = 0, child = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const x11_support::QuietErrors quiet;
    if (!XGetGeometry(x.d, w, &rootWindow, &left, &top, &width, &height, &border, &depth) ||
        !XTranslateCoordinates(x.d, w, DefaultRootWindow(x.d), 0, 0, &left, &top, &child))
      return {};
    return {left, top, static_cast<int>(width), static_cast<int>(height)};
  }
  // Waits until the desktop has placed the window, as large as given, and
  // lets it be; its place then.
  QRect placedAt(Form& form, QSize size) {
    QRect at, before;
    waitFor(
        [&] {
          before = at;
          at = placeOf(form);
          settle(50);
          return at.size() == size && at == before;
        },
        std::chrono::seconds(10));
    return at;
  }
  // The pointer of the desktop, at a point of a form in its pixels.
  QPoint pointIn(Form& form, QPoint pixel) {
    const double s = scale();
    return placeOf(form).topLeft() +
           QPoint(static_cast<int>(pixel.x() * s + s / 2), static_cast<int>(pixel.y() * s + s / 2));
  }
  // The pointer there, as a hand brings it: it arrives beside the point and
  // rests on it. (Jumped onto a window from elsewhere in one motion, it
  // reaches the window's X11 client only with its next motion.) Then once
  // our windows see it there (they see it only over one of them).
  void pointTo(QPoint p, Form* over = nullptr) {
    hands.moveTo(p.x() + 2, p.y() + 1);
    hands.moveTo(p.x(), p.y());
    // Over a form: once its window has seen the pointer come in.
    if (over) waitFor([&] { return over->containerWidget()->underMouse(); });
    gdi::POINT at;
    waitFor(
        [&] {
          return sys::GetCursorPos(&at) && std::abs(at.x - p.x() / scale()) < 1 &&
                 std::abs(at.y - p.y() / scale()) < 1;
        },
        std::chrono::seconds(2));
    settle(60);
  }
  void button(bool down) {
    hands.button(1, down);
    settle(100);
  }
  void clickAt(QPoint p) {
    pointTo(p);
    button(true);
    button(false);
  }
  // Whether the X server has the pointer over one of its windows (XWayland
  // has it only while the compositor lets an X11 window have it).
  bool pointerOverX11Window() {
    Window rootWindow = 0, child = 0;
    int rootX = 0, rootY = 0, x11X = 0, x11Y = 0;
    unsigned mask = 0;
    return XQueryPointer(x.d, DefaultRootWindow(x.d), &rootWindow, &child, &rootX, &rootY, &x11X,
                         &x11Y, &mask) &&
           child != None;
  }
  // A window dragged from `from` by `by`, the button held. The program hands
  // the move to the compositor once the pointer leaves the drag distance, and
  // the compositor moves the window with the pointer from where it is then:
  // the pointer leaves it in one hop and rests until the compositor has taken
  // it (our windows lose the pointer, so only the compositor sees it), then
  // goes on in a few motions. The hop, which the window does not follow.
  QPoint dragBy(QPoint from, QPoint by) {
    pointTo(from);
    button(true);
    const int beyond =
        static_cast<int>((QGuiApplication::styleHints()->startDragDistance() + 3) * scale());
    const int way = by.x() < 0 ? -1 : 1;
    hands.moveTo(from.x() + way, from.y()); // within the drag distance: still a click
    settle(60);
    const QPoint hop(way * beyond, 0);
    hands.moveTo(from.x() + hop.x(), from.y());
    EXPECT_TRUE(waitFor([&] { return !pointerOverX11Window(); }))
        << "the compositor did not take the move";
    for (int i = 1; i <= 4; ++i) {
      const QPoint p = from + hop + (by - hop) * i / 4;
      hands.moveTo(p.x(), p.y());
      settle(60);
    }
    button(false);
    settle();
    return hop;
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
    ASSERT_TRUE(run("timeout 10 swaymsg output '*' bg " + file + " stretch"));
    ASSERT_TRUE(waitFor(
        [] {
          return desktopPixel(10, 10) == long{kLeftHalf} &&
                 desktopPixel(kWidth - 10, kHeight - 10) == long{kRightHalf};
        },
        std::chrono::seconds(30)))
        << "swaybg painted no background";
  }
  // The desktop's pointer, which the desktop's pictures of the screen show,
  // out of the way in the bottom right corner.
  void parkPointer() {
    hands.moveTo(kWidth - 1, kHeight - 1);
    settle(100);
  }
};

TEST_F(WaylandDesktop, APickOnTheStillScreenGivesThePaintedColour) {
  paintDesktop();
  parkPointer();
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
  ASSERT_NE(stillWindow(), nullptr);
  // Its dialog, which the desktop keeps above it.
  EXPECT_EQ(dropper.containerWidget()->windowHandle()->transientParent(), stillWindow());

  const struct {
    const char* where;
    int x, y;
    uint32_t colour;
  } points[] = {{"left half", 200, 600, kLeftHalf},
                {"right half", 1100, 150, kRightHalf},
                {"first column of the right half", 640, 400, kRightHalf}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    pointTo({p.x, p.y});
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
  pointTo({200, 600});
  clock.advance(50);
  const int swatchX = static_cast<int>(dropper.Left() / 15) + 101 + 27;
  const int swatchY = static_cast<int>(dropper.Top() / 15) + 152 + 10;
  ASSERT_GE(swatchX, kWidth / 2);
  EXPECT_TRUE(waitFor([&] { return desktopPixel(swatchX, swatchY) == long{kLeftHalf}; }));

  // The keys reach our windows, also once the still picture has the focus.
  x.tap(XK_KP_Add);
  ASSERT_TRUE(waitFor([&] { return dropper.samplePercent != 25; }));
  EXPECT_EQ(dropper.samplePercent, 23);
  // The still picture takes the keyboard when the user clicks on it (the
  // desktop focuses it); Escape then arrives there.
  QWindow* still = stillWindow();
  ASSERT_NE(still, nullptr);
  clickAt({200, 600});
  pointTo({200, 600});
  clock.advance(50);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(still, &escape);
  ASSERT_TRUE(waitFor([&] { return !eyedropperWindow().isLoaded(); }));
  EXPECT_EQ(colourState.currentRGB, rgbLong(kLeftHalf));
  EXPECT_EQ(f.Label3(4).Caption(), std::to_string(rgbLong(kLeftHalf)));
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_EQ(stillWindow(), nullptr); // the still picture went with the eyedropper
}

// The eyedropper over its still picture: every control of it answers the
// pointer, and closing it without Escape keeps the colour.
TEST_F(WaylandDesktop, EveryControlOfTheEyedropperWorksWithThePointer) {
  paintDesktop();
  Form1& f = start();
  f.adoptColor(0x123456);
  TestClock clock;
  eyedropper1* opened = openEyedropper(f);
  ASSERT_NE(opened, nullptr);
  eyedropper1& dropper = *opened;
  const QSize size = dropper.containerWidget()->window()->size() * scale();
  QRect at = placedAt(dropper, size);
  ASSERT_EQ(at.size(), size);

  // "+" and "-" held: a step at each tick while held, none after.
  const struct {
    const char* button;
    QPoint where;
    bool eyedropper1::*held;
    int16_t after;
  } zooms[] = {{"+", {7 + 11, 151 + 11}, &eyedropper1::zoomInHeld, 23},
               {"-", {36 + 11, 151 + 11}, &eyedropper1::zoomOutHeld, 25}};
  for (const auto& z : zooms) {
    SCOPED_TRACE(z.button);
    pointTo(pointIn(dropper, z.where), &dropper);
    button(true);
    EXPECT_TRUE(waitFor([&] { return dropper.*z.held; }));
    clock.advance(50);
    EXPECT_EQ(dropper.samplePercent, z.after);
    button(false);
    EXPECT_TRUE(waitFor([&] { return !(dropper.*z.held); }));
    clock.advance(50);
    EXPECT_EQ(dropper.samplePercent, z.after);
  }

  // Dragged by its title, it follows the pointer.
  const QPoint by(-90, 60);
  const QPoint hop = dragBy(pointIn(dropper, {60, 9}), by);
  // At a scale in between, Qt keeps the window's place in pixels: a device
  // pixel either way.
  const int slack = scale() == std::round(scale()) ? 0 : 1;
  EXPECT_TRUE(waitFor([&] {
    const QPoint off = placeOf(dropper).topLeft() - (at.topLeft() + by - hop);
    return std::abs(off.x()) <= slack && std::abs(off.y()) <= slack;
  })) << "moved by "
      << (placeOf(dropper).x() - at.x()) << ", " << (placeOf(dropper).y() - at.y());

  // The close box: the colour stays, the main window comes back.
  clickAt(pointIn(dropper, {145 + 6, 6 + 5}));
  EXPECT_TRUE(waitFor([] { return !eyedropperWindow().isLoaded(); }));
  EXPECT_EQ(colourState.currentRGB, 0x123456);
  EXPECT_TRUE(waitFor([&] { return f.Visible(); }));
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_EQ(stillWindow(), nullptr);

  // A double-click on its background, likewise.
  settle();
  eyedropper1* again = openEyedropper(f);
  ASSERT_NE(again, nullptr);
  at = placedAt(*again, size);
  ASSERT_EQ(at.size(), size);
  const QPoint background = pointIn(*again, {60, 9});
  pointTo(background, again);
  for (bool down : {true, false, true, false}) {
    hands.button(1, down);
    settle(40); // a hand's double-click
  }
  EXPECT_TRUE(waitFor([] { return !eyedropperWindow().isLoaded(); }));
  EXPECT_EQ(colourState.currentRGB, 0x123456);
  EXPECT_TRUE(waitFor([&] { return f.Visible(); }));
}

// A tiling desktop floats every window at its own size: the main window, and
// Options over it, the main window keeping its size.
TEST_F(WaylandDesktop, TheWindowsFloatAtTheirSize) {
  Form1& f = start();
  const QSize mainSize = QSize(706, 603) * scale();
  const QRect main = placedAt(f, mainSize);
  EXPECT_EQ(main.size(), mainSize);
  QRect options, mainMeanwhile;
  onNextModal([&](Form& dialog) {
    options = placedAt(dialog, QSize(400, 290) * scale());
    mainMeanwhile = placeOf(f);
    dialog.Unload();
  });
  clickAt(pointIn(f, {394 + 13, 549 + 13}));
  EXPECT_TRUE(waitFor([] { return !optionsWindow().isLoaded(); }, std::chrono::seconds(15)));
  EXPECT_EQ(options.size(), QSize(400, 290) * scale());
  EXPECT_TRUE(main.contains(options.center())) << "Options lies over the main window";
  EXPECT_EQ(mainMeanwhile, main);
}

TEST_F(WaylandDesktop, TheMainWindowFollowsADragOnItsBackground) {
  Form1& f = start();
  const QRect at = placedAt(f, QSize(706, 603) * scale());
  const QPoint by(-120, 45);
  const QPoint hop = dragBy(pointIn(f, {215, 580}), by);
  EXPECT_TRUE(waitFor([&] { return placeOf(f).topLeft() == at.topLeft() + by - hop; }))
      << "moved by " << (placeOf(f).x() - at.x()) << ", " << (placeOf(f).y() - at.y());
}

// Where the window's outline leaves its rectangle, the compositor shows the
// desktop.
TEST_F(WaylandDesktop, NothingIsDrawnOutsideTheMainWindowsOutline) {
  paintDesktop();
  Form1& f = start();
  const double s = scale();
  placedAt(f, QSize(706, 603) * s);
  auto painted = [](QPoint p) { return p.x() < kWidth / 2 ? kLeftHalf : kRightHalf; };
  const QPoint outside[] = {{1, 1}, {704, 1}, {1, 601}, {704, 601}, {5, 5}};
  for (const QPoint& pixel : outside) {
    SCOPED_TRACE(std::to_string(pixel.x()) + ", " + std::to_string(pixel.y()));
    const QPoint p = pointIn(f, pixel);
    if (!QRect(0, 0, kWidth, kHeight).contains(p)) continue;
    EXPECT_TRUE(waitFor([&] { return desktopPixel(p.x(), p.y()) == long{painted(p)}; }))
        << std::hex << desktopPixel(p.x(), p.y());
  }
  const QPoint inside = pointIn(f, {350, 300});
  EXPECT_NE(desktopPixel(inside.x(), inside.y()), long{painted(inside)});
}

class WaylandWithoutPortal : public WaylandDesktop {};

TEST_F(WaylandWithoutPortal, TheEyedropperSaysTheDesktopGaveNoPictureAndKeepsTheColour) {
  Form1& f = start();
  f.adoptColor(0x123456);
  MessageBoxScript boxes;
  EXPECT_EQ(openEyedropper(f, &boxes), nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt,
            "The desktop gave no picture of the screen: it offers no screenshot portal.");
  EXPECT_EQ(colourState.currentRGB, 0x123456);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.Image9(0).Visible());
  EXPECT_FALSE(f.Image9(2).Visible());
  EXPECT_EQ(stillWindow(), nullptr);
  // It opens again as it did, and says it again.
  EXPECT_EQ(openEyedropper(f, &boxes), nullptr);
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_TRUE(f.Visible());
}

} // namespace
} // namespace huewright::testing
