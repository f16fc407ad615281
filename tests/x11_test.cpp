// End-to-end tests on a real X server (a private Xvfb started by the test's
// main): window shapes seen on the screen, screen reading, the keyboard hook
// hearing another X client's keys, and the still picture of the screen asked
// for only once the window manager has taken our hidden windows away.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRasterWindow>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/gdi/gdi.h"
#include "platform/system/desktop.h"
#include "platform/system/keyboard_hook.h"
#include "platform/system/still_screen.h"
#include "platform/system/tests/fake_portal.h"
#include "platform/system/tests/temp_home.h"
#include "tests/x11_support.h"

#undef KeyPress // X11's macro; QEvent::KeyPress is meant below

namespace {

using x11_support::screenPixel;
using x11_support::waitFor;
using x11_support::X;

TEST(X11, AShapedFormShowsTheDesktopThroughItsCutOut) {
  X x;
  ASSERT_NE(x.d, nullptr);
  x.paintDesktop(0x2060A0);
  forms::Form f;
  f.setBorderStyle(0);
  f.setClientSizePixels(100, 100);
  f.setBackColor(0x0000FF); // red
  f.Move(60 * 15, 40 * 15);
  gdi::HRGN outline = gdi::CreateRectRgn(0, 0, 100, 100);
  gdi::HRGN hole = gdi::CreateRectRgn(20, 20, 40, 40);
  gdi::CombineRgn(outline, outline, hole, gdi::RGN_DIFF);
  gdi::DeleteObject(hole);
  ASSERT_EQ(forms::SetWindowRgn(f.hWnd(), outline, 1), 1);
  f.Show();
  ASSERT_TRUE(waitFor([] { return screenPixel(65, 45) == gdi::RGB(255, 0, 0); }));
  EXPECT_EQ(screenPixel(90, 70), gdi::RGB(0x20, 0x60, 0xA0)); // through the hole
  EXPECT_EQ(screenPixel(150, 45), gdi::RGB(255, 0, 0));       // the form's right part
  EXPECT_EQ(screenPixel(-1, 5), gdi::CLR_INVALID);            // off the screen
  f.Unload();
}

TEST(X11, ARealDoubleClickRaisesTheRuntimesEventsInOrder) {
  X x;
  ASSERT_NE(x.d, nullptr);
  forms::Form f;
  f.setBorderStyle(0);
  f.setClientSizePixels(100, 100);
  f.Move(200 * 15, 200 * 15);
  forms::PictureBox box(f, "Box");
  box.setPixelGeometry(10, 10, 50, 50);
  std::vector<std::string> log;
  box.MouseDown = [&](int16_t, int16_t, float, float) { log.push_back("down"); };
  box.MouseUp = [&](int16_t, int16_t, float, float) { log.push_back("up"); };
  box.Click = [&] { log.push_back("click"); };
  box.DblClick = [&] { log.push_back("dblclick"); };
  f.Show();
  ASSERT_TRUE(waitFor([&] { return f.Visible(); }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  x.clickAt(225, 225, 2);
  ASSERT_TRUE(waitFor([&] { return log.size() >= 5; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click", "dblclick", "up"}));
  f.Unload();
}

TEST(X11, APixelPaintedOnTheScreenIsReadBackExactly) {
  X x;
  ASSERT_NE(x.d, nullptr);
  x.paintDesktop(0x000000);
  const Window root = DefaultRootWindow(x.d);
  GC gc = XCreateGC(x.d, root, 0, nullptr);
  XSetForeground(x.d, gc, 0x123456);
  XFillRectangle(x.d, root, gc, 700, 600, 1, 1);
  XFreeGC(x.d, gc);
  XSync(x.d, False);
  EXPECT_EQ(screenPixel(700, 600), gdi::RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(screenPixel(701, 600), gdi::RGB(0, 0, 0));
  // A stretched copy of the screen, clamped at its edge.
  gdi::HDC mem = gdi::CreateCompatibleDC(nullptr);
  gdi::HBITMAP b = gdi::CreateCompatibleBitmap(mem, 4, 4);
  gdi::SelectObject(mem, b);
  gdi::HDC screen = gdi::GetDC(nullptr);
  ASSERT_TRUE(gdi::StretchBlt(mem, 0, 0, 4, 4, screen, 699, 599, 2, 2, gdi::SRCCOPY));
  EXPECT_EQ(gdi::GetPixel(mem, 2, 2), gdi::RGB(0x12, 0x34, 0x56));
  ASSERT_TRUE(gdi::BitBlt(mem, 0, 0, 4, 4, screen, 1022, 766, gdi::SRCCOPY));
  EXPECT_EQ(gdi::GetPixel(mem, 3, 3), gdi::RGB(0, 0, 0)); // beyond the edge: black
  gdi::ReleaseDC(gdi::GetDesktopWindow(), screen);
  gdi::DeleteDC(mem);
  gdi::DeleteObject(b);
}

TEST(X11, TheScreenSizeAndThePointerAreTheServers) {
  X x;
  ASSERT_NE(x.d, nullptr);
  const Screen* s = DefaultScreenOfDisplay(x.d);
  EXPECT_EQ(sys::screenWidthPixels(), WidthOfScreen(s));
  EXPECT_EQ(sys::screenHeightPixels(), HeightOfScreen(s));
  EXPECT_FLOAT_EQ(forms::Screen::Width(), WidthOfScreen(s) * 15.0f);
  ASSERT_TRUE(sys::SetCursorPos(123, 45));
  gdi::POINT p;
  ASSERT_TRUE(waitFor([&] { return sys::GetCursorPos(&p) && p.x == 123 && p.y == 45; }));
  // Where the other client sees it too.
  Window root, child;
  int rootX = 0, rootY = 0, winX, winY;
  unsigned mask;
  XQueryPointer(x.d, DefaultRootWindow(x.d), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
  EXPECT_EQ(rootX, 123);
  EXPECT_EQ(rootY, 45);
}

TEST(X11, AKeyPressedInAnotherClientReachesTheHook) {
  sys::SysHook hook;
  hook.setKeys({27, 107});
  std::vector<int> seen;
  hook.KeyDown = [&](int16_t& k, int16_t) { seen.push_back(k); };
  ASSERT_EQ(hook.installHook(), 1);
  ASSERT_TRUE(hook.systemWide());
  X other; // another X client, with the keyboard focus wherever it is
  ASSERT_NE(other.d, nullptr);
  auto tap = [&](KeySym s) { other.tap(s); };
  tap(XK_a); // not asked for: never passed on
  tap(XK_Escape);
  tap(XK_KP_Add);
  ASSERT_TRUE(waitFor([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen, (std::vector<int>{27, 107}));
  hook.removeHook();
  tap(XK_Escape);
  // Anything still to come would be here within a short while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(seen.size(), 2u);
}

// Through XWayland the record extension would hear X11 programs' keys only:
// on a Wayland desktop the hook hears the program's own keys, and X11 is
// not asked.
TEST(X11, OnAWaylandDesktopTheHookHearsTheProgramsOwnKeys) {
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  sys::SysHook hook;
  hook.setKeys({27});
  std::vector<int> seen;
  hook.KeyDown = [&](int16_t& k, int16_t) { seen.push_back(k); };
  const int32_t installed = hook.installHook();
  unsetenv("XDG_SESSION_TYPE");
  ASSERT_EQ(installed, 1);
  EXPECT_FALSE(hook.systemWide());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &escape);
  EXPECT_EQ(seen, (std::vector<int>{27}));
}

// A window manager played by the test, and a slow one: it has shown our
// window (WM_STATE normal), and once it sees it unmapped it takes it off the
// screen only after a while, as a busy desktop may. The desktop's picture of
// the screen is asked for only then, so our hidden window is not in it.
TEST(StillScreenOnX, TheDesktopIsAskedOnceTheWindowManagerHasWithdrawnOurHiddenWindows) {
  TempHome home;
  sys::PrivateBus bus(home.dir);
  ASSERT_TRUE(bus.up()) << "dbus-daemon did not start";
  QDBusConnection portalBus =
      QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "fake-portal");
  ASSERT_TRUE(portalBus.isConnected());
  sys::FakePortal portal;
  portal.pictureFile = QString::fromStdString((home.dir / "screen.png").string());
  QImage picture(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
  picture.fill(Qt::gray);
  ASSERT_TRUE(picture.save(portal.pictureFile));
  ASSERT_TRUE(portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                              &portal, QDBusConnection::SubPath));
  ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

  X wm;
  ASSERT_NE(wm.d, nullptr);
  QRasterWindow ours;
  ours.resize(100, 100);
  ours.show();
  const Window w = static_cast<Window>(ours.winId());
  ASSERT_TRUE(waitFor([&] { return ours.isExposed(); }));
  const Atom wmState = XInternAtom(wm.d, "WM_STATE", False);
  auto setState = [&](long state) {
    const long value[2] = {state, 0};
    XChangeProperty(wm.d, w, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
    XSync(wm.d, False);
  };
  setState(NormalState);
  XSelectInput(wm.d, w, StructureNotifyMask);
  XSync(wm.d, False);
  std::atomic<bool> unmapped{false};
  std::chrono::steady_clock::time_point withdrawnAt;
  std::thread slow([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!unmapped && std::chrono::steady_clock::now() < deadline) {
      while (XPending(wm.d)) {
        XEvent e;
        XNextEvent(wm.d, &e);
        unmapped = unmapped || e.type == UnmapNotify;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    withdrawnAt = std::chrono::steady_clock::now();
    setState(WithdrawnState);
  });
  ours.hide();
  bool shown = false;
  {
    sys::StillScreen still;
    shown = still.shown();
  }
  slow.join();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(unmapped);
  EXPECT_GE(portal.calledAt, withdrawnAt)
      << "asked "
      << std::chrono::duration_cast<std::chrono::milliseconds>(withdrawnAt - portal.calledAt)
             .count()
      << " ms before the window manager let the window go";
  portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
  QDBusConnection::disconnectFromBus("fake-portal");
}

} // namespace
