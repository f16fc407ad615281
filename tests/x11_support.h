#pragma once
// What the end-to-end tests on the private Xvfb share: waiting with a
// deadline, a second X client that paints the desktop and types keys, and
// reading a pixel of the screen.

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "platform/gdi/gdi.h"

// Last: its macros clash with everything above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11_support {

// Polls until the condition holds or the time given (five seconds) has passed.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::seconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (condition()) return true;
  }
  return condition();
}

// Another X client.
struct X {
  Display* d = XOpenDisplay(nullptr);
  ~X() {
    if (d) XCloseDisplay(d);
  }
  // Paints the desktop (the root window) one colour, 0xRRGGBB.
  void paintDesktop(unsigned long rgb) {
    const Window root = DefaultRootWindow(d);
    XSetWindowBackground(d, root, rgb);
    XClearWindow(d, root);
    XSync(d, False);
  }
  // Moves the pointer to a screen position.
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XSync(d, False);
  }
  // Moves the pointer to a screen position and clicks the left button `times` times in
  // quick succession.
  void clickAt(int x, int y, int times) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(d, 1, True, 0);
      XTestFakeButtonEvent(d, 1, False, 0);
    }
    XSync(d, False);
  }
  // Presses and releases a key, wherever the keyboard focus is.
  void tap(KeySym s) {
    const KeyCode code = XKeysymToKeycode(d, s);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XSync(d, False);
  }
};

inline gdi::COLORREF screenPixel(int x, int y) {
  gdi::HDC dc = gdi::GetDC(nullptr);
  const gdi::COLORREF c = gdi::GetPixel(dc, x, y);
  gdi::ReleaseDC(gdi::GetDesktopWindow(), dc);
  return c;
}

} // namespace x11_support
