// A window moved by the window manager with the pointer, as a caption drag
// moves it: the client asks with a _NET_WM_MOVERESIZE message to the root
// window (EWMH), naming the pointer's point and the button held, after letting
// go of the pointer so that the window manager can take it. The window
// manager then moves the window by the pointer's motion from that point, and
// ends with the button. Should the button come up before the window manager
// took the pointer, the release comes to us instead, and we withdraw the
// request (its cancel action), or the window would stay on the pointer until
// the next click.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/forms/internal.h"

// Last: its macros clash with everything else.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace forms::detail {

namespace {

constexpr long kMove = 8, kCancel = 11; // _NET_WM_MOVERESIZE_MOVE, _NET_WM_MOVERESIZE_CANCEL
constexpr long kNormalSource = 1;       // asked by a program, for the user's pointer

Display* displayOf(QWidget* window) {
  if (QGuiApplication::platformName() != "xcb" || !window || !window->windowHandle() ||
      window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
    return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

// Whether the window manager says it moves windows on request.
bool windowManagerMoves(Display* display) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 1024, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i)
      found = atoms[i] == moveResize;
  }
  if (data) XFree(data);
  return found;
}

void send(Display* display, QWidget* window, QPoint device, long action) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(window->winId());
  e.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = device.x();
  e.xclient.data.l[1] = device.y();
  e.xclient.data.l[2] = action;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = kNormalSource;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

// A point of the desktop in the screen's device pixels: a screen keeps its
// corner where it is, and its pixels are the scale's device pixels.
QPoint devicePoint(QWidget* window, QPoint global) {
  QScreen* screen = window->screen();
  if (!screen) return global;
  const QPoint corner = screen->geometry().topLeft();
  const QPointF along = QPointF(global - corner) * screen->devicePixelRatio();
  return corner + along.toPoint();
}

} // namespace

bool windowManagerMovesWindows(QWidget* window) {
  Display* display = displayOf(window);
  return display && windowManagerMoves(display);
}

bool askWindowManagerToMove(QWidget* window, QPoint from) {
  Display* display = displayOf(window);
  if (!display) return false;
  XUngrabPointer(display, CurrentTime);
  send(display, window, devicePoint(window, from), kMove);
  return true;
}

void withdrawWindowManagerMove(QWidget* window) {
  if (Display* display = displayOf(window)) send(display, window, QPoint(), kCancel);
}

} // namespace forms::detail
