// Painting on a screen whose scale is not whole. Qt draws the runtime's text,
// lines and shapes at device resolution by itself; what this adds is the
// pictures: each device pixel computed from the pixels and the fine pixels of
// the image shown (see gdi's resampleToDevice), and drawn one to one, so that
// nothing of Qt's own scaling of images blurs or shifts them.

#include <QPainter>
#include <cmath>

#include "platform/forms/internal.h"

namespace forms::detail {

using gdi::detail::DeviceGrid;

std::optional<DevicePaint> devicePaintOf(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  if (!device) return std::nullopt;
  const qreal ratio = device->devicePixelRatioF();
  if (std::abs(ratio - std::round(ratio)) < 1e-9) return std::nullopt;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0) return std::nullopt;
  // The device pixel the origin lies on, as Qt moves a region or an image by
  // a part of a device pixel; the grid keeps the rest.
  const QPoint origin(qRound(t.dx()), qRound(t.dy()));
  return DevicePaint{origin, DeviceGrid{t.m11(), t.dx() - origin.x()},
                     DeviceGrid{t.m22(), t.dy() - origin.y()}};
}

QRect devicePixelsOf(const DevicePaint& at, const QRect& area) {
  return QRect(QPoint(at.gx.edge(area.left()), at.gy.edge(area.top())),
               QPoint(at.gx.edge(area.right() + 1) - 1, at.gy.edge(area.bottom() + 1) - 1));
}

void drawDevicePixels(QPainter& painter, const DevicePaint& at, const QPoint& where,
                      const QImage& pixels, const QRect& part) {
  // The painter's units become device pixels from the origin: the world
  // transform that, with what Qt puts after it, moves by whole device pixels.
  const QTransform world = painter.worldTransform();
  const QTransform after = world.inverted() * painter.deviceTransform();
  painter.setWorldTransform(QTransform::fromTranslate(at.origin.x(), at.origin.y()) *
                            after.inverted());
  if (part.isNull())
    painter.drawImage(where, pixels);
  else
    painter.drawImage(where, pixels, part);
  painter.setWorldTransform(world);
}

void drawResampled(QPainter& painter, const DevicePaint& at, const QRect& area, const QImage& own,
                   const QImage& fine, int k, QSize shown) {
  if (area.isEmpty() || own.isNull() || shown.isEmpty()) return;
  // A picture shown larger or smaller than itself: its pixels on a grid of
  // that many device pixels each.
  const DeviceGrid gx{at.gx.scale * shown.width() / own.width(), at.gx.origin};
  const DeviceGrid gy{at.gy.scale * shown.height() / own.height(), at.gy.origin};
  const QRect part = area & QRect(QPoint(0, 0), shown);
  if (part.isEmpty()) return;
  const QRect device = devicePixelsOf(at, part);
  if (device.isEmpty()) return;
  drawDevicePixels(painter, at, device.topLeft(),
                   gdi::detail::resampleToDevice(own, fine, k, device, gx, gy));
}

} // namespace forms::detail
