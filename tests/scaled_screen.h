#pragma once
// What the tests of the program on a scaled screen share: a window's place,
// size and shape on the X screen in device pixels, the screen's device pixels
// themselves, and the program's region data as regions.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/system/resources.h"
#include "tests/x11_support.h"

// Last: its macros clash with everything above.
#include <X11/extensions/shape.h>

namespace scaled_screen {

// A top-level window's place on the screen and its size, in device pixels.
inline QRect deviceGeometry(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return QRect(x, y, a.width, a.height);
}

// A window's shape on the screen (its bounding shape, or the part that takes
// the pointer: ShapeInput), in its device pixels.
inline QRegion shapeOf(Display* d, Window w, int kind = ShapeBounding) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, kind, &count, &ordering);
  QRegion shape;
  for (int i = 0; i < count; ++i)
    shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  if (rects) XFree(rects);
  return shape;
}

// The device pixels of a drawable over an area, as the X server holds them (Format_RGB32).
inline QImage imageOf(Display* d, Drawable from, const QRect& area) {
  XImage* image = XGetImage(d, from, area.x(), area.y(), static_cast<unsigned>(area.width()),
                            static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
  if (!image) return {};
  QImage out(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < area.width(); ++x)
      line[x] = 0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return out;
}

// The screen's device pixels over an area.
inline QImage screenImage(Display* d, const QRect& area) {
  return imageOf(d, DefaultRootWindow(d), area);
}

// A window's own device pixels: on XWayland, where the screen's root shows nothing of the
// windows, what the window gives the compositor.
inline QImage windowImage(Display* d, Window w) {
  return imageOf(d, w, QRect(QPoint(0, 0), deviceGeometry(d, w).size()));
}

// The device pixels of a row of the screen, 0xRRGGBB.
inline std::vector<uint32_t> screenRow(Display* d, int x, int y, int width) {
  std::vector<uint32_t> row;
  const QImage line = screenImage(d, QRect(x, y, width, 1));
  for (int i = 0; i < line.width(); ++i)
    row.push_back(line.pixel(i, 0) & 0xFFFFFF);
  return row;
}

// The region data of a resource as a region, each rectangle scaled.
inline QRegion regionOfResource(int id, int scale) {
  const std::vector<uint8_t> data = sys::LoadResData(id, sys::RT_RCDATA);
  auto at = [&](size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, data.data() + offset, 4);
    return v;
  };
  QRegion region;
  for (size_t k = 32; k + 16 <= data.size(); k += 16)
    region += QRect(QPoint(at(k) * scale, at(k + 4) * scale),
                    QPoint(at(k + 8) * scale - 1, at(k + 12) * scale - 1));
  return region;
}

} // namespace scaled_screen
