// Saves a picture of a program's window as it is on the X screen:
//
//   window_shot <title> <out.png> [<min-width> [<timeout-seconds>]]
//
// waits (polling, with a deadline) for a viewable top-level window of that
// title at least min-width pixels wide, lets it paint, and writes what the
// screen shows there. Used by `make run` to show the main window on a machine
// without a display.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Last: Xlib's macros clash with Qt.
#include "tools/screenshot/find_window.h"

using xwindow::findWindow;
using xwindow::Found;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_shot <title> <out.png> [<min-width> [<timeout>]]\n");
    return 1;
  }
  const std::string title = argv[1];
  const int minWidth = argc > 3 ? std::atoi(argv[3]) : 1;
  const int timeout = argc > 4 ? std::atoi(argv[4]) : 60;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "window_shot: no X display\n");
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  Found f;
  while (!(f = findWindow(d, DefaultRootWindow(d), title, minWidth)).ok) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "window_shot: no window \"%s\" appeared\n", title.c_str());
      XCloseDisplay(d);
      return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  XCloseDisplay(d);
  // Let it finish its first paint.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  qputenv("QT_QPA_PLATFORM", "xcb");
  // The window's place and size are the X server's, in device pixels: so is
  // the picture, whatever the desktop's scale.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QImage shot = screen->grabWindow(0, f.x, f.y, f.w, f.h).toImage();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "window_shot: cannot write %s\n", argv[2]);
    return 4;
  }
  return 0;
}
