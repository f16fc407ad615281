// The skinned windows under a window manager (openbox on the private Xvfb),
// driven through the X server as a user drives them: a window moves only
// when the pointer moves with the button held on its background, follows it
// from its first motion and stops with the button, and a dragged About box
// closes for good. Every window tells the window manager its fixed size, and
// every dialog its owner, as a tiling desktop needs to float them.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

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
  // A drag from `from` by `by` in `steps` equal motions.
  void dragInSteps(QPoint from, QPoint by, int steps) {
    pointTo(from);
    button(true);
    for (int i = 1; i <= steps; ++i)
      pointTo(from + by * i / steps);
    button(false);
    settle();
  }
  // The least and greatest size the window asks of the window manager
  // (empty when it states none).
  std::pair<QSize, QSize> sizeHints(Form& form) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(x.d, form.impl().window->winId(), &hints, &supplied)) return {};
    return {hints.flags & PMinSize ? QSize(hints.min_width, hints.min_height) : QSize(),
            hints.flags & PMaxSize ? QSize(hints.max_width, hints.max_height) : QSize()};
  }
  // The window the form's window is transient for (None when it is not).
  Window ownerOf(Form& form) {
    Window owner = None;
    if (!XGetTransientForHint(x.d, form.impl().window->winId(), &owner)) return None;
    return owner;
  }
  // Its _NET_WM_WINDOW_TYPE: the types it names, most wanted first.
  std::vector<std::string> typesOf(Form& form) {
    const Atom property = XInternAtom(x.d, "_NET_WM_WINDOW_TYPE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(x.d, form.impl().window->winId(), property, 0, 16, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
      for (unsigned long i = 0; i < count; ++i) {
        char* text = XGetAtomName(x.d, reinterpret_cast<Atom*>(data)[i]);
        names.emplace_back(text ? text : "");
        if (text) XFree(text);
      }
    if (data) XFree(data);
    return names;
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

// A click or a double click on a window's background stays the program's:
// the window manager is asked to move the window only once the pointer has
// left the drag distance with the button held, as once asked it may take the
// button's next press and release itself.
TEST_F(UnderWindowManager, AClickOnTheBackgroundAsksTheWindowManagerNothing) {
  Form1& f = start();
  settle(500);
  const Window desktop = DefaultRootWindow(x.d);
  const Window window = f.impl().window->winId();
  const Atom moveResize = XInternAtom(x.d, "_NET_WM_MOVERESIZE", False);
  XSelectInput(x.d, desktop, SubstructureNotifyMask); // requests go to the root window
  // The requests to move the window made since last asked.
  auto moveRequests = [&] {
    settle(200);
    XSync(x.d, False);
    int count = 0;
    XEvent e;
    while (XCheckTypedEvent(x.d, ClientMessage, &e))
      if (e.xclient.message_type == moveResize && e.xclient.window == window &&
          e.xclient.data.l[2] == 8) // _NET_WM_MOVERESIZE_MOVE
        ++count;
    return count;
  };
  const QPoint background = placeOf(f) + QPoint(215, 580);
  // The button down (D) and up (U), the pointer a pixel or two on (m).
  const struct {
    const char* how;
    const char* steps;
  } gestures[] = {{"a click", "DU"},
                  {"a double click", "DUDU"},
                  {"a click that wavers within the drag distance", "DmU"}};
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.how);
    pointTo(background);
    for (const char* step = g.steps; *step; ++step) {
      if (*step == 'm')
        XTestFakeMotionEvent(x.d, -1, background.x() + 2, background.y() + 1, 0);
      else
        XTestFakeButtonEvent(x.d, 1, *step == 'D', 0);
      XSync(x.d, False);
      settle(20);
    }
    settle(500); // the next gesture's first click is no second click
    EXPECT_EQ(moveRequests(), 0);
  }
  // Moved on beyond it, the window manager is asked once.
  drag(background, background + QPoint(60, 30));
  EXPECT_EQ(moveRequests(), 1);
  XSelectInput(x.d, desktop, NoEventMask);
}

// A window follows the pointer from its first motion, however the pointer
// gets there, and only while the button is held.
TEST_F(UnderWindowManager, TheMainWindowFollowsTheDragFromItsFirstMotion) {
  Form1& f = start();
  settle(500);
  const struct {
    const char* how;
    QPoint by;
    int steps;
  } drags[] = {{"in steps of 20", {100, 0}, 5},
               {"in one jump", {100, 0}, 1},
               {"back in one jump", {-100, -40}, 1},
               {"on in steps of 10", {30, 60}, 6}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.how);
    const QPoint at = placeOf(f);
    dragInSteps(at + QPoint(215, 580), d.by, d.steps);
    EXPECT_EQ(placeOf(f) - at, d.by);
  }
  // The dialogs alike: Options, dragged by its background in one jump.
  QPoint optionsMoved;
  onNextModal([&](Form& options) {
    settle();
    const QPoint at = placeOf(options);
    dragInSteps(at + QPoint(20, 150), {-60, 50}, 1);
    optionsMoved = placeOf(options) - at;
    options.Unload();
  });
  clickAt(placeOf(f) + QPoint(394 + 13, 549 + 13)); // Options
  settle();
  EXPECT_EQ(optionsMoved, QPoint(-60, 50));
}

TEST_F(UnderWindowManager, AWindowMoveEndsWithTheButtonThatMadeIt) {
  Form1& f = start();
  settle(500);
  const QPoint at = placeOf(f);
  const QPoint background = at + QPoint(215, 580);
  dragInSteps(background, {40, 20}, 2);
  EXPECT_EQ(placeOf(f) - at, QPoint(40, 20));
  // The button is up: the pointer goes on alone, and a click elsewhere moves nothing.
  pointTo(background + QPoint(140, 70));
  pointTo(background + QPoint(200, 90));
  clickAt(background + QPoint(200, 90));
  pointTo(background + QPoint(100, 10));
  settle();
  EXPECT_EQ(placeOf(f) - at, QPoint(40, 20));
}

// Every window of a fixed size says so (least = greatest), and every dialog is
// one, of the window it belongs to.
TEST_F(UnderWindowManager, EveryWindowStatesItsSizeAndEveryDialogItsOwner) {
  Form1& f = start();
  settle(500);
  struct Seen {
    std::pair<QSize, QSize> hints;
    QSize size;
    Window owner = None, ownerExpected = None;
    std::vector<std::string> types;
  };
  std::map<std::string, Seen> seen;
  auto look = [&](Form& form, Form* owner) {
    Seen& s = seen[form.Name()];
    s.hints = sizeHints(form);
    s.size = form.impl().window->size();
    s.owner = ownerOf(form);
    s.ownerExpected = owner ? owner->impl().window->winId() : None;
    s.types = typesOf(form);
  };
  look(f, nullptr);
  onNextModal([&](Form& options) {
    settle();
    look(options, &f);
    onNextModal([&](Form& about) {
      settle();
      look(about, &options);
      keyDown(about, vbKeyEscape);
    });
    clickAt(placeOf(options) + QPoint(251, 254)); // About
    settle(1000);
    options.Unload();
  });
  clickAt(placeOf(f) + QPoint(394 + 13, 549 + 13)); // Options
  settle();
  const struct {
    const char* form;
    QSize size;
    const char* type;
  } expected[] = {{"Form1", {706, 603}, "_NET_WM_WINDOW_TYPE_NORMAL"},
                  {"Form3", {400, 290}, "_NET_WM_WINDOW_TYPE_DIALOG"},
                  {"Form5", {400, 300}, "_NET_WM_WINDOW_TYPE_DIALOG"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.form);
    ASSERT_TRUE(seen.count(e.form));
    const Seen& s = seen[e.form];
    EXPECT_EQ(s.size, e.size);
    EXPECT_EQ(s.hints.first, e.size);
    EXPECT_EQ(s.hints.second, e.size);
    EXPECT_EQ(s.owner, s.ownerExpected);
    // Qt names a type of KDE's first for a window without a frame.
    EXPECT_NE(std::find(s.types.begin(), s.types.end(), e.type), s.types.end())
        << (s.types.empty() ? "none" : s.types.back());
  }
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
