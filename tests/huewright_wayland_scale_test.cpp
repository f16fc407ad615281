// Huewright on a Wayland desktop whose output scale changes while it runs:
// sway on its headless backend (one 1280 x 800 output), started by
// tests/wayland/desktop-session, the program on XWayland as it runs there.
// sway scales XWayland's windows itself, so the program stays at scale 1; at
// scale 2 the X screen is half as large, 640 x 400, and the desktop may make
// the main window smaller to fit it, and its own size again at scale 1.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <string>

#include "huewright/shell/tests/program_fixture.h"
#include "platform/system/desktop.h"
#include "tests/scaled_screen.h"

namespace huewright::testing {
namespace {

using scaled_screen::shapeOf;
using scaled_screen::windowImage;
using x11_support::waitFor;
using x11_support::X;

bool swaymsg(const std::string& command) {
  FILE* p = popen(("swaymsg " + command + " >/dev/null 2>&1").c_str(), "r");
  return p && pclose(p) == 0;
}

class WaylandScale : public ProgramTest {
protected:
  X x;

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(x.d, nullptr);
    ASSERT_TRUE(sys::waylandSession());
  }
  void TearDown() override {
    swaymsg("output '*' scale 1");
    ProgramTest::TearDown();
  }

  static bool screenIs(QSize size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().size() == size;
  }
};

// The output scale goes to 2 and back to 1: the main window shows what it showed before, every
// device pixel of its shape, the read-outs, "EXPORT LIST", the paint strip and the buttons below
// them too, though the desktop cut the window to the smaller screen meanwhile.
TEST_F(WaylandScale, AfterTheOutputScaleChangesTheWholeWindowIsPaintedAgain) {
  forms::Form& f = start();
  QWidget* window = f.containerWidget();
  const Window w = static_cast<Window>(window->winId());
  ASSERT_TRUE(waitFor([] { return screenIs(QSize(1280, 800)); }, std::chrono::seconds(10)));
  // The desktop places the window (a tiling desktop gives it a tile's size), and lets it be.
  QSize placed = window->size();
  waitFor(
      [&] {
        if (window->size() != placed) {
          placed = window->size();
          return false;
        }
        return !windowImage(x.d, w).isNull();
      },
      std::chrono::seconds(3));
  QImage before;
  ASSERT_TRUE(waitFor([&] {
    forms::testing::processEvents();
    const QImage now = windowImage(x.d, w);
    const bool settled = !now.isNull() && now == before;
    before = now;
    return settled;
  }));
  const QSize size = window->size();
  ASSERT_TRUE(swaymsg("output '*' scale 2"));
  ASSERT_TRUE(waitFor([] { return screenIs(QSize(640, 400)); }, std::chrono::seconds(10)));
  // A desktop that tiles the window cuts it to the smaller screen.
  waitFor([&] { return window->height() <= 400; }, std::chrono::seconds(3));
  ASSERT_TRUE(swaymsg("output '*' scale 1"));
  ASSERT_TRUE(waitFor([] { return screenIs(QSize(1280, 800)); }, std::chrono::seconds(10)));
  EXPECT_TRUE(waitFor([&] { return window->size() == size; }, std::chrono::seconds(10)));
  QImage after;
  QRect differs;
  const bool same = waitFor(
      [&] {
        after = windowImage(x.d, w);
        if (after.size() != before.size()) return false;
        differs = QRect();
        for (const QRect& part : shapeOf(x.d, w) & QRect(QPoint(0, 0), after.size()))
          for (int y = part.top(); y <= part.bottom(); ++y)
            for (int px = part.left(); px <= part.right(); ++px)
              if (after.pixel(px, y) != before.pixel(px, y)) differs |= QRect(px, y, 1, 1);
        return differs.isEmpty();
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(same) << "the window shows otherwise within " << differs.x() << ", " << differs.y()
                    << " " << differs.width() << " x " << differs.height() << " (of "
                    << after.width() << " x " << after.height() << ")";
}

} // namespace
} // namespace huewright::testing
