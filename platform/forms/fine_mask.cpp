// A window's outline traced finer than its pixels (SetWindowFineRgn). The
// window's region stays what the mouse and drops go by; the outline, kept
// within it, is what is drawn on a screen of scale 2 or more, or of a scale
// in between: a child window leaves its container showing through the device
// pixels outside it, and a top-level window's shape on the X screen is made
// of them. Where a compositor draws the windows it draws each whole, its
// shape aside: a shaped window there has an alpha channel, and paints only
// within its shape, so that outside it the window is transparent. The outline is kept as traced and
// turned into device pixels for the scale the window is painted at, so a change of the desktop's
// scale finds it still there.

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/forms/internal.h"
#include "platform/system/desktop.h"

// Last: its macros (None, Bool) clash with everything else.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace forms::detail {

namespace {

struct Outline {
  QRegion traced; // in units of 1/scale pixel
  int scale = 1;
  // The device pixels last made, and what they were made for.
  double madeScale = 0, madeX = 0, madeY = 0;
  QRegion madeMask, made;
};

std::unordered_map<const QWidget*, Outline>& outlines() {
  static auto& map = *new std::unordered_map<const QWidget*, Outline>();
  return map;
}

// Whether any window was ever given an outline: on a screen of scale 1 with
// none, every paint is spared looking for one.
bool anyOutline = false;

bool whole(double s) {
  return std::abs(s - std::round(s)) < 1e-9;
}

// The outline in device pixels for a window at scale s whose pixels fall on
// the grids given (their origins are the part of a device pixel the window
// lies off the device grid); empty where the window is shown by its region's
// blocks, at an odd whole scale.
const QRegion& devicePixelsOf(const QWidget* w, Outline& o, double s,
                              const gdi::detail::DeviceGrid& gx,
                              const gdi::detail::DeviceGrid& gy) {
  const QRegion mask = w->mask();
  if (o.madeScale == s && o.madeX == gx.origin && o.madeY == gy.origin && o.madeMask == mask)
    return o.made;
  o.madeScale = s;
  o.madeX = gx.origin;
  o.madeY = gy.origin;
  o.madeMask = mask;
  if (!whole(s)) {
    o.made = gdi::detail::deviceOutline(mask, o.traced, o.scale, gx, gy);
  } else if (const int device = static_cast<int>(std::round(s));
             device >= 2 && device % o.scale == 0) {
    const int k = device / o.scale;
    o.made =
        QTransform::fromScale(k, k).map(o.traced) & QTransform::fromScale(device, device).map(mask);
  } else {
    o.made = QRegion();
  }
  return o.made;
}

Outline* outlineOf(const QWidget* w) {
  if (!anyOutline) return nullptr;
  auto it = outlines().find(w);
  return it == outlines().end() ? nullptr : &it->second;
}

// A top-level window's shape in device pixels at scale s: its outline's, or
// where it has none for the scale its region's.
QRegion screenShapeOf(const QWidget* w, Outline* o, double s) {
  const gdi::detail::DeviceGrid g{s, 0};
  QRegion fine = o ? devicePixelsOf(w, *o, s, g, g) : QRegion();
  if (fine.isEmpty()) fine = gdi::detail::deviceRegion(w->mask(), g, g);
  return fine;
}

// Shapes a top-level window on the X screen by its outline in device pixels,
// or where it has none for its scale by its region's device pixels, as Qt
// shapes it by its mask at start. At scale 1 Qt's shape is the region's
// pixels already, unless the scale changed since. A window a compositor
// draws whole by its alpha keeps no shape for drawing, where the X server
// would keep the pixels outside it from ever being drawn transparent: its
// shape then only takes the pointer.
void shapeOnScreen(QWidget* w, Outline* o, bool evenAtOne) {
  if (QGuiApplication::platformName() != "xcb" || !w->testAttribute(Qt::WA_WState_Created) ||
      w->mask().isEmpty())
    return;
  const bool byAlpha = w->testAttribute(Qt::WA_TranslucentBackground);
  const double s = w->devicePixelRatioF();
  if (s == 1 && !evenAtOne && !byAlpha) return;
  const QRegion fine = screenShapeOf(w, o, s);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return;
  std::vector<XRectangle> rects;
  for (const QRect& r : fine)
    rects.push_back({static_cast<short>(r.x()), static_cast<short>(r.y()),
                     static_cast<unsigned short>(r.width()),
                     static_cast<unsigned short>(r.height())});
  const auto window = static_cast<::Window>(w->winId());
  XShapeCombineRectangles(display, window, byAlpha ? ShapeInput : ShapeBounding, 0, 0, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
  if (byAlpha) XShapeCombineMask(display, window, ShapeBounding, 0, 0, 0, ShapeSet);
  XFlush(display);
}

} // namespace

void setFineMask(QWidget* w, const QRegion& traced, int scale) {
  if (traced.isEmpty() || scale < 1) {
    if (anyOutline) outlines().erase(w);
    return;
  }
  if (!anyOutline || !outlines().count(w))
    QObject::connect(w, &QObject::destroyed, [w] { outlines().erase(w); });
  anyOutline = true;
  outlines()[w] = Outline{traced, scale};
  if (w->isWindow()) shapeOnScreen(w, &outlines()[w], false);
}

void copyFineMask(QWidget* to, const QWidget* from) {
  const Outline* o = outlineOf(from);
  setFineMask(to, o ? o->traced : QRegion(), o ? o->scale : 1);
}

bool hasFineMaskAt(const QWidget* w, const QPainter& painter) {
  if (!anyOutline) return false;
  const QPaintDevice* device = painter.device();
  return device && device->devicePixelRatioF() != 1 && outlineOf(w);
}

void reshapeOnScreen(QWidget* w, bool scaleChanged) {
  shapeOnScreen(w, outlineOf(w), scaleChanged);
}

bool compositorDrawsWindows() {
  if (QGuiApplication::platformName() != "xcb") return false;
  if (sys::waylandSession()) return true; // XWayland hands each window whole to the compositor
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != 0;
}

void giveAlphaWhereComposited(QWidget* w) {
  if (!w->isWindow() || w->testAttribute(Qt::WA_WState_Created) ||
      w->testAttribute(Qt::WA_TranslucentBackground) || !compositorDrawsWindows())
    return;
  w->setAttribute(Qt::WA_TranslucentBackground);
}

void clearOutsideOutline(QPainter& painter, QWidget* w, const QRegion& area) {
  if (!w->isWindow() || !w->testAttribute(Qt::WA_TranslucentBackground) || w->mask().isEmpty() ||
      !painter.device())
    return;
  const qreal ratio = painter.device()->devicePixelRatioF();
  const QRegion shape = screenShapeOf(w, outlineOf(w), ratio);
  // The area painted, in device pixels: every device pixel it touches.
  QRegion device;
  for (const QRect& r : area)
    device += QRect(QPoint(static_cast<int>(std::floor(r.x() * ratio)),
                           static_cast<int>(std::floor(r.y() * ratio))),
                    QPoint(static_cast<int>(std::ceil((r.x() + r.width()) * ratio)) - 1,
                           static_cast<int>(std::ceil((r.y() + r.height()) * ratio)) - 1));
  const QRegion outside = device - shape;
  if (outside.isEmpty()) return;
  painter.save();
  painter.setClipping(false);
  painter.resetTransform();
  painter.scale(1 / ratio, 1 / ratio); // device pixels
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : outside)
    painter.fillRect(r, Qt::transparent);
  painter.restore();
}

void clipToFineMask(QPainter& painter, QWidget* w) {
  if (!anyOutline || w->isWindow()) return; // its shape on the screen does it
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  if (ratio == 1) return;
  Outline* o = outlineOf(w);
  if (!o) return;
  if (const std::optional<DevicePaint> at = devicePaintOf(painter)) {
    const QRegion& fine = devicePixelsOf(w, *o, ratio, at->gx, at->gy);
    // In device pixels from the one the widget's origin lies on.
    const QTransform kept = painter.worldTransform();
    const QTransform after = kept.inverted() * painter.deviceTransform();
    painter.setWorldTransform(QTransform::fromTranslate(at->origin.x(), at->origin.y()) *
                              after.inverted());
    painter.setClipRegion(fine, Qt::IntersectClip);
    painter.setWorldTransform(kept);
    return;
  }
  const QRegion& fine = devicePixelsOf(w, *o, ratio, {ratio, 0}, {ratio, 0});
  if (fine.isEmpty()) return;
  // The device pixels themselves: a pixel's worth is ratio of them.
  const QTransform kept = painter.worldTransform();
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
  painter.setClipRegion(fine, Qt::IntersectClip);
  painter.setWorldTransform(kept);
}

} // namespace forms::detail
