#include "platform/system/withdrawn_windows.h"

#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <thread>
#include <vector>

// Last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sys::detail {

namespace {

// Whether a window manager still shows the window: its WM_STATE says normal.
bool shownByWindowManager(Display* display, Atom wmState, ::Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type,
                                       &format, &count, &after, &data) == Success;
  // Xlib hands 32-bit items over as longs.
  const bool normal = read && data && format == 32 && count >= 1 &&
                      reinterpret_cast<const unsigned long*>(data)[0] == NormalState;
  if (data) XFree(data);
  return normal;
}

} // namespace

void waitUntilHiddenWindowsAreWithdrawn(int deadlineMs) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return;
  const Atom wmState = XInternAtom(display, "WM_STATE", True);
  if (wmState == 0) return; // no window manager has named it on this display
  std::vector<::Window> hidden;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->handle() && !w->isVisible()) hidden.push_back(static_cast<::Window>(w->winId()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    bool shown = false;
    for (::Window w : hidden)
      shown = shown || shownByWindowManager(display, wmState, w);
    if (!shown || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace sys::detail
