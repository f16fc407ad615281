#pragma once
// The X window a program shows under a title, found by walking the window tree: used by
// window_shot to picture the main window and by the tests that drive the built program.
// Include it after any Qt header: Xlib's macros clash with Qt.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace xwindow {

struct Found {
  int x = 0, y = 0, w = 0, h = 0; // on the root window
  bool ok = false;
};

// A viewable window below w of that title at least minWidth wide, w itself first.
inline Found findWindow(Display* d, Window w, const std::string& title, int minWidth) {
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

} // namespace xwindow
