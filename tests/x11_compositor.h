#pragma once
// A compositing manager played by the test on its private X server, one that
// draws every window whole, as a Wayland compositor draws XWayland's windows:
// it owns the _NET_WM_CM_S<screen> selection, as compositing managers do, and
// has the server keep every top-level window's pixels off the screen in a
// pixmap of its own (redirection, manual), where the test reads them as such
// a compositor reads them, alpha and all. It must be there before the
// program's windows are made; while it lives the screen shows no window.
// A shaped window's outline is where it takes the pointer (its input shape,
// which is its bounding shape where it sets none of its own).

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <string>

#include "tests/scaled_screen.h"

// Last: its macros clash with everything above.
#include <X11/extensions/Xcomposite.h>

namespace x11_compositor {

class Compositor {
public:
  Compositor() {
    if (!d_) return;
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(d_, &event, &error)) return;
    const Window root = DefaultRootWindow(d_);
    owner_ = XCreateSimpleWindow(d_, root, -1, -1, 1, 1, 0, 0, 0);
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d_));
    const Atom selection = XInternAtom(d_, name.c_str(), False);
    XSetSelectionOwner(d_, selection, owner_, CurrentTime);
    XCompositeRedirectSubwindows(d_, root, CompositeRedirectManual);
    XSync(d_, False);
    ok_ = XGetSelectionOwner(d_, selection) == owner_;
  }
  ~Compositor() {
    if (!d_) return;
    if (owner_) {
      XCompositeUnredirectSubwindows(d_, DefaultRootWindow(d_), CompositeRedirectManual);
      XDestroyWindow(d_, owner_);
    }
    XCloseDisplay(d_);
  }
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  bool ok() const { return ok_; }
  Display* display() const { return d_; }

  // A window's pixels as the compositor draws them: ARGB, opaque where the
  // window has no alpha channel.
  QImage windowPixels(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return {};
    const Pixmap pixels = XCompositeNameWindowPixmap(d_, w);
    XImage* image = XGetImage(d_, pixels, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    XFreePixmap(d_, pixels);
    if (!image) return {};
    QImage out(a.width, a.height, QImage::Format_ARGB32);
    for (int y = 0; y < a.height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < a.width; ++x) {
        const auto v = static_cast<uint32_t>(XGetPixel(image, x, y));
        line[x] = a.depth == 32 ? v : 0xFF000000u | (v & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return out;
  }

  // Whether the compositor draws nothing of the window outside its shape
  // (where it takes the pointer) and all of it within: transparent without,
  // opaque within.
  ::testing::AssertionResult drawsOnlyTheShape(Window w) {
    const QImage pixels = windowPixels(w);
    const QRegion shape = scaled_screen::shapeOf(d_, w, ShapeInput);
    if (pixels.isNull() || shape.isEmpty() || shape == QRegion(pixels.rect()))
      return ::testing::AssertionFailure() << "no pixels, or no shape";
    int outsideDrawn = 0, insideClear = 0;
    QPoint firstOutside(-1, -1);
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) {
        const int alpha = qAlpha(pixels.pixel(x, y));
        if (shape.contains(QPoint(x, y))) {
          insideClear += alpha != 255;
        } else if (alpha != 0 && outsideDrawn++ == 0) {
          firstOutside = QPoint(x, y);
        }
      }
    if (outsideDrawn == 0 && insideClear == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << outsideDrawn << " device pixels drawn outside the shape (the first at "
           << firstOutside.x() << ", " << firstOutside.y() << ": " << std::hex
           << pixels.pixel(firstOutside.x() < 0 ? 0 : firstOutside.x(),
                           firstOutside.y() < 0 ? 0 : firstOutside.y())
           << std::dec << "), " << insideClear << " not opaque within it";
  }

  // The same, once the window has painted (within five seconds).
  ::testing::AssertionResult drawsOnlyTheShapeOncePainted(Window w) {
    ::testing::AssertionResult drawn = ::testing::AssertionFailure();
    x11_support::waitFor([&] {
      drawn = drawsOnlyTheShape(w);
      return bool(drawn);
    });
    return drawn;
  }

private:
  Display* d_ = XOpenDisplay(nullptr);
  Window owner_ = 0;
  bool ok_ = false;
};

} // namespace x11_compositor
