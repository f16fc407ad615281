// A window's outline traced on the device pixels of a screen of scale 2 or
// more (SetWindowFineRgn). The window's region stays what the mouse and drops
// go by; the fine outline, kept within it, is what is drawn: a child window
// leaves its container showing through the device pixels outside it, and a
// top-level window's shape on the X screen is made of them.

#include <QGuiApplication>
#include <QPainter>
#include <QVariant>
#include <QWidget>
#include <vector>

#include "platform/forms/internal.h"
#include "platform/gdi/picture.h"

// Last: its macros (None, Bool) clash with everything else.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace forms::detail {

namespace {

constexpr const char* kFineMask = "fineMask"; // a QRegion in device pixels

// Whether any window was ever given a fine outline: on a screen of scale 1
// none is, and every paint is spared looking for one by name.
bool anyFineMask = false;

// Shapes a top-level window on the X screen by its fine outline, as Qt shapes
// it by its mask in pixels, each a block.
void shapeOnScreen(QWidget* w, const QRegion& fine) {
  if (QGuiApplication::platformName() != "xcb" || !w->testAttribute(Qt::WA_WState_Created)) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return;
  std::vector<XRectangle> rects;
  for (const QRect& r : fine)
    rects.push_back({static_cast<short>(r.x()), static_cast<short>(r.y()),
                     static_cast<unsigned short>(r.width()),
                     static_cast<unsigned short>(r.height())});
  XShapeCombineRectangles(display, static_cast<::Window>(w->winId()), ShapeBounding, 0, 0,
                          rects.data(), static_cast<int>(rects.size()), ShapeSet, YXBanded);
  XFlush(display);
}

} // namespace

void setFineMask(QWidget* w, const QRegion& fine) {
  if (fine.isEmpty() && !w->property(kFineMask).isValid()) return;
  anyFineMask = anyFineMask || !fine.isEmpty();
  w->setProperty(kFineMask, fine.isEmpty() ? QVariant() : QVariant::fromValue(fine));
  if (w->isWindow() && !fine.isEmpty()) shapeOnScreen(w, fine);
}

QRegion fineMaskOf(const QWidget* w) {
  if (!anyFineMask) return QRegion();
  return w->property(kFineMask).value<QRegion>();
}

void reshapeOnScreen(QWidget* w) {
  if (!anyFineMask) return;
  const QVariant fine = w->property(kFineMask);
  if (fine.isValid()) shapeOnScreen(w, fine.value<QRegion>());
}

void clipToFineMask(QPainter& painter, QWidget* w) {
  if (!anyFineMask || w->isWindow()) return; // its shape on the screen does it
  const QVariant fine = w->property(kFineMask);
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // The outline is in the device pixels of the screen the runtime started on.
  if (!fine.isValid() || ratio != gdi::deviceScale()) return;
  // The device pixels themselves: a pixel's worth is ratio of them.
  const QTransform kept = painter.worldTransform();
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
  painter.setClipRegion(fine.value<QRegion>(), Qt::IntersectClip);
  painter.setWorldTransform(kept);
}

} // namespace forms::detail
