/*
 * Shapes are mixed into a Target pixel by pixel under a ROP2 mode, and the rectangle they touched
 * is then reported through changed(). Wide lines and ellipses are first painted by QPainter into a
 * black mask, and applyMask mixes in the pixels that were set. Thin lines are stepped directly,
 * and box outlines are split into boxes for fillBox. Clipping to the target happens here, so
 * callers may pass coordinates outside it.
 */
#include "platform/gdi/raster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace gdi::detail {

namespace {

// Mixes every set pixel of a coverage mask placed at origin.
void applyMask(Target& t, const QImage& mask, QPoint origin, uint32_t rgb, int rop2) {
  const int w = t.width(), h = t.height();
  // The bounds start inside out, and right stays -1 until a pixel is drawn, so a mask wholly
  // outside the target reports no change.
  int left = w, top = h, right = -1, bottom = -1; // the pixels drawn
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    const int ty = origin.y() + y;
    if (ty < 0 || ty >= h) continue;
    for (int x = 0; x < mask.width(); ++x) {
      // The alpha byte is left out of the test, since black in an RGB32 image is 0xFF000000.
      if (!(line[x] & 0xFFFFFF)) continue;
      const int tx = origin.x() + x;
      if (tx < 0 || tx >= w) continue;
      t.mix(tx, ty, rgb, rop2);
      left = std::min(left, tx), right = std::max(right, tx);
      top = std::min(top, ty), bottom = std::max(bottom, ty);
    }
  }
  if (right >= 0) t.changed(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// A new QImage has undefined contents, so it must be filled before painting.
QImage blankMask(QSize size) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(Qt::black);
  return mask;
}

} // namespace

void mixPixel(Target& t, int x, int y, uint32_t rgb, int rop2) {
  if (x < 0 || y < 0 || x >= t.width() || y >= t.height()) return;
  t.mix(x, y, rgb, rop2);
  t.changed(QRect(x, y, 1, 1));
}

void drawLine(Target& t, QPoint a, QPoint b, uint32_t rgb, int rop2, int width, bool withEnd) {
  if (width <= 1) {
    // Bresenham: each pixel once.
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    // From (0, 0) to (3, 1), dx is 3, dy is -1 and err starts at 2; the pixels are (0, 0), (1, 0),
    // (2, 1) and (3, 1).
    int err = dx + dy;
    const int w = t.width(), h = t.height();
    int left = w, top = h, right = -1, bottom = -1; // the pixels drawn
    while (true) {
      const bool atEnd = x == b.x() && y == b.y();
      // Without its end, a line from a point to itself draws nothing.
      if (atEnd && !withEnd) break;
      if (x >= 0 && y >= 0 && x < w && y < h) {
        t.mix(x, y, rgb, rop2);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
      if (atEnd) break;
      // Taken once for both tests, because the first step changes err.
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
    if (right >= 0) t.changed(QRect(QPoint(left, top), QPoint(right, bottom)));
    return;
  }
  // A wide pen: the line's coverage, square ends, drawn into a mask first.
  const QRect bounds = QRect(a, b).normalized().adjusted(-width, -width, width, width);
  QImage mask = blankMask(bounds.size());
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The square cap carries the line half a width past both ends, which the margin around the
  // bounds leaves room for. withEnd plays no part for wide pens.
  p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(a - bounds.topLeft(), b - bounds.topLeft());
  p.end();
  applyMask(t, mask, bounds.topLeft(), rgb, rop2);
}

void fillBox(Target& t, QRect box, uint32_t rgb, int rop2) {
  // Normalised as QRect::normalized does and clipped to the target, inline:
  // a gradient is hundreds of these boxes.
  int left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
  // Edges 5 and 2 become 3 and 4. An empty box with edges 5 and 4 comes out as 5 and 4 again, so
  // it stays empty and is dropped below.
  if (right < left) std::swap(left, right), ++left, --right;
  if (bottom < top) std::swap(top, bottom), ++top, --bottom;
  left = std::max(0, left), top = std::max(0, top);
  right = std::min(t.width() - 1, right), bottom = std::min(t.height() - 1, bottom);
  if (left > right || top > bottom) return;
  const QRect r(QPoint(left, top), QPoint(right, bottom));
  // Writing directly is right for plain copying only; other modes depend on the pixel already
  // there.
  if (Bitmap* b = t.direct(); b && rop2 == R2_COPYPEN) {
    // A box of the colour it already has changes nothing, and asks for no
    // repaint: a gradient drawn again the same is most of a redraw.
    if (b->holds(r, rgb)) return;
    b->fillRect(r, rgb);
  } else {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        t.mix(x, y, rgb, rop2);
  }
  t.changed(r);
}

void drawBoxOutline(Target& t, QRect box, uint32_t rgb, int rop2, int width) {
  const QRect r = box.normalized();
  const int w = std::max(1, width);
  QRegion outline(r);
  // The frame lies inside the box: 10x10 with width 2 leaves a 6x6 hole, while 4x4 is filled
  // whole. The region's rectangles do not overlap, so corners are mixed once, which matters for
  // modes such as XOR.
  if (r.width() > 2 * w && r.height() > 2 * w) outline -= r.adjusted(w, w, -w, -w);
  for (const QRect& part : outline)
    fillBox(t, part, rgb, rop2);
}

void drawEllipse(Target& t, QPointF centre, double rx, double ry, uint32_t rgb, int rop2, int width,
                 bool filled) {
  // Half the pen lies outside the ellipse, so the mask needs a margin.
  const int pad = std::max(1, width) + 2;
  const QRect bounds(static_cast<int>(std::floor(centre.x() - rx)) - pad,
                     static_cast<int>(std::floor(centre.y() - ry)) - pad,
                     static_cast<int>(2 * rx) + 2 * pad + 2,
                     static_cast<int>(2 * ry) + 2 * pad + 2);
  // Keeps the mask to at most 32768 pixels each way; a larger ellipse is not drawn at all.
  if (bounds.width() <= 0 || bounds.height() <= 0 || bounds.width() > 1 << 15 ||
      bounds.height() > 1 << 15)
    return;
  QImage mask = blankMask(bounds.size());
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::white, std::max(1, width)));
  // Filling and outline are both white, so they form one shape in the mask and no pixel is mixed
  // twice.
  p.setBrush(filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
  p.drawEllipse(centre - QPointF(bounds.topLeft()), rx, ry);
  p.end();
  applyMask(t, mask, bounds.topLeft(), rgb, rop2);
}

} // namespace gdi::detail
