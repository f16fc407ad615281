#pragma once
// What the end-to-end tests on the private Xvfb share: waiting with a
// deadline, a second X client that paints the desktop and types keys, reading
// a pixel of the screen, and the windows on the screen with their icons as a
// window manager sees them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/system/resources.h"

// Last: its macros clash with everything above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// Windows may go while they are looked at: errors about them are ignored
// while this lives, instead of ending the process.
struct QuietErrors {
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ~QuietErrors() { XSetErrorHandler(previous); }
};

// The top-level windows on the screen: the root's children that are mapped
// (no window manager runs on the test's server).
inline std::vector<Window> shownWindows(Display* d) {
  const QuietErrors quiet;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<Window> shown;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      shown.push_back(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

// The instance part of a window's WM_CLASS ("huewright" for the program).
inline std::string windowInstance(Display* d, Window w) {
  const QuietErrors quiet;
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return {};
  std::string instance = hint.res_name ? hint.res_name : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return instance;
}

// A window's _NET_WM_ICON: its pictures by width, each non-premultiplied
// ARGB row by row. Empty when the window has none or it does not parse.
using WindowIcon = std::map<int, std::vector<uint32_t>>;
inline WindowIcon windowIcon(Display* d, Window w) {
  const QuietErrors quiet;
  const Atom property = XInternAtom(d, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  WindowIcon icon;
  if (XGetWindowProperty(d, w, property, 0, 1L << 22, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success)
    return icon;
  // Xlib hands 32-bit items over as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long at = 0; data && format == 32 && count - at >= 2;) {
    const unsigned long width = items[at], height = items[at + 1];
    at += 2;
    if (width == 0 || width != height || (count - at) / width < height) return {};
    std::vector<uint32_t>& argb = icon[static_cast<int>(width)];
    for (unsigned long k = 0; k < width * height; ++k)
      argb.push_back(static_cast<uint32_t>(items[at + k]));
    at += width * height;
  }
  if (data) XFree(data);
  return icon;
}

// Whether a window's icon is the program's: every picture the build compiled
// in (RT_ICON 1, 2, ...) and no other, pixel for pixel. The colour of a pixel
// that is not opaque counts only by its alpha, since Qt premultiplies it on
// the way.
inline ::testing::AssertionResult isProgramsIcon(const WindowIcon& icon) {
  WindowIcon expected;
  for (int id = 1; sys::hasResource(id, sys::RT_ICON); ++id) {
    const std::vector<uint8_t> png = sys::LoadResData(id, sys::RT_ICON);
    const QImage picture = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
                               .convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t>& argb = expected[picture.width()];
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        argb.push_back(picture.pixel(x, y));
  }
  if (expected.empty()) return ::testing::AssertionFailure() << "the program has no icon";
  if (icon.size() != expected.size())
    return ::testing::AssertionFailure() << "the window's icon has " << icon.size()
                                         << " sizes, the program's " << expected.size();
  for (const auto& [width, argb] : expected) {
    const auto found = icon.find(width);
    if (found == icon.end())
      return ::testing::AssertionFailure() << "no " << width << "-pixel picture";
    for (size_t k = 0; k < argb.size(); ++k) {
      const uint32_t want = argb[k], got = found->second[k];
      if ((want >> 24) != (got >> 24) || ((want >> 24) == 0xFF && want != got))
        return ::testing::AssertionFailure() << width << "-pixel picture, pixel " << k << ": "
                                             << std::hex << got << " for " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

} // namespace x11_support
