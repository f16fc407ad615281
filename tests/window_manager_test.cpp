// The skinned windows under a window manager (openbox on the private Xvfb),
// driven through the X server as a user drives them: a window moves only
// when the pointer moves with the button held on its background, and a
// dragged About box closes for good.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "huewright/shell/tests/program_fixture.h"
#include "platform/forms/internal.h"
#include "tests/x11_support.h"

#include <X11/Xatom.h>

extern char** environ;

namespace huewright::testing {
namespace {

using namespace forms;
using forms::testing::keyDown;
using forms::testing::onNextModal;
using x11_support::waitFor;
using x11_support::X;

// Lets the program and the window manager work for a while.
void settle(int ms = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class UnderWindowManager : public ProgramTest {
protected:
  X x;
  pid_t wm = 0;

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(x.d, nullptr);
    char openbox[] = "openbox", noSession[] = "--sm-disable";
    char* argv[] = {openbox, noSession, nullptr};
    ASSERT_EQ(posix_spawnp(&wm, argv[0], nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(waitFor([this] { return managed(); })) << "openbox did not start";
  }
  void TearDown() override {
    ProgramTest::TearDown();
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
  }
  // The window manager has announced itself on the root window.
  bool managed() {
    const Atom check = XInternAtom(x.d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(x.d, DefaultRootWindow(x.d), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        count == 1;
    if (data) XFree(data);
    return found;
  }
  // Where the form's window is on the screen, as the X server has it.
  QPoint placeOf(Form& form) {
    Window child;
    int left = 0, top = 0;
    XTranslateCoordinates(x.d, form.impl().window->winId(), DefaultRootWindow(x.d), 0, 0, &left,
                          &top, &child);
    return {left, top};
  }
  void pointTo(QPoint p) {
    XTestFakeMotionEvent(x.d, -1, p.x(), p.y(), 0);
    XSync(x.d, False);
    settle(100);
  }
  void button(bool down) {
    XTestFakeButtonEvent(x.d, 1, down, 0);
    XSync(x.d, False);
    settle(100);
  }
  // A quick click: pressed and released at once, as a user taps the button.
  void clickAt(QPoint p) {
    pointTo(p);
    XTestFakeButtonEvent(x.d, 1, True, 0);
    XTestFakeButtonEvent(x.d, 1, False, 0);
    XSync(x.d, False);
    settle(100);
  }
  // A drag: pressed at `from`, a small step, then on to `to`, released there.
  void drag(QPoint from, QPoint to) {
    pointTo(from);
    button(true);
    pointTo(from + QPoint(2, 1));
    pointTo(to);
    button(false);
    settle();
  }
};

TEST_F(UnderWindowManager, AQuickClickOnTheBackgroundMovesNothing) {
  Form1& f = start();
  settle(500);
  const QPoint at = placeOf(f);
  const QPoint background = at + QPoint(215, 580);
  clickAt(background);
  pointTo(background + QPoint(100, 50));
  pointTo(background + QPoint(150, 80));
  settle();
  EXPECT_EQ(placeOf(f), at) << "the window stays where it was";
  // Moved with the button held, it follows the pointer.
  drag(background, background + QPoint(60, 30));
  const QPoint moved = placeOf(f) - at;
  EXPECT_NEAR(moved.x(), 60, 3);
  EXPECT_NEAR(moved.y(), 30, 3);
}

TEST_F(UnderWindowManager, TheAboutBoxClosesForGoodAfterADrag) {
  Form1& f = start();
  settle(500);
  int abouts = 0;
  QPoint dragged;
  bool closed = false;
  onNextModal([&](Form& options) {
    settle();
    onNextModal([&](Form& about) {
      ++abouts;
      // Should a second box open, it is closed at once and counted.
      onNextModal([&](Form& again) {
        ++abouts;
        keyDown(again, vbKeyEscape);
      });
      settle();
      const QPoint at = placeOf(about);
      drag(at + QPoint(100, 100), at + QPoint(300, 200));
      dragged = placeOf(about) - at;
      clickAt(placeOf(about) + QPoint(381, 17)); // the close box
      closed = waitFor([] { return !splashWindow().isLoaded(); });
    });
    clickAt(placeOf(options) + QPoint(251, 254)); // About
    settle(1000);
    options.Unload();
  });
  clickAt(placeOf(f) + QPoint(394 + 13, 549 + 13)); // Options
  settle();
  EXPECT_NEAR(dragged.x(), 200, 3);
  EXPECT_NEAR(dragged.y(), 100, 3);
  EXPECT_TRUE(closed);
  EXPECT_EQ(abouts, 1);
  EXPECT_FALSE(splashWindow().isLoaded());
}

} // namespace
} // namespace huewright::testing
