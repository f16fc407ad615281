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

// Last: its macros clash with Qt.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Found {
  int x = 0, y = 0, w = 0, h = 0;
  bool ok = false;
};

Found findWindow(Display* d, Window w, const std::string& title, int minWidth) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width >= minWidth) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      const bool match = title == name;
      XFree(name);
      if (match) {
        Window child;
        int rx = 0, ry = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
        return Found{rx, ry, a.width, a.height, true};
      }
    }
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Found result;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !result.ok; ++i)
      result = findWindow(d, children[i], title, minWidth);
    if (children) XFree(children);
  }
  return result;
}

} // namespace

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
