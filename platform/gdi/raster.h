#pragma once
// Internal: drawing primitives on a target with a pen mix. Every pixel of a
// primitive is mixed exactly once, so drawing in invert mode twice restores
// what was there. Coordinates are pixels of the target; parts outside it are
// clipped.

#include <QPoint>
#include <QRect>

#include "platform/gdi/bitmap.h"

namespace gdi::detail {

// A line from a to b; the end point itself is drawn only when asked (the
// system's LineTo leaves it out).
void drawLine(Target& t, QPoint a, QPoint b, uint32_t rgb, int rop2, int width, bool withEnd);
// A box whose corners are both inside it.
void fillBox(Target& t, QRect box, uint32_t rgb, int rop2);
void drawBoxOutline(Target& t, QRect box, uint32_t rgb, int rop2, int width);
// An ellipse around centre with the given radii, outlined or filled.
void drawEllipse(Target& t, QPointF centre, double rx, double ry, uint32_t rgb, int rop2, int width,
                 bool filled);
void mixPixel(Target& t, int x, int y, uint32_t rgb, int rop2);

} // namespace gdi::detail
