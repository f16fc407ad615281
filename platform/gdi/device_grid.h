#pragma once
// Internal to the platform layer: where the pixels of a window fall on the
// device pixels of a screen whose scale is not whole (1.25, 1.5, 1.75 ...).
//
// A pixel's edge at x lies on the device pixel edge nearest to origin + x *
// scale, a half rounding up, as Qt places widgets and fills rectangles on such
// a screen: the pixels of a window tile its device pixels without a gap or an
// overlap, each one or two device pixels wide at 1.5, and every device pixel
// belongs to exactly one pixel. At a whole scale the same rule gives blocks
// of that many device pixels. Regions, pictures and clicks all go by it, so
// what is drawn, what is clipped and what the mouse hits agree to the device
// pixel.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cmath>

namespace gdi::detail {

struct DeviceGrid {
  double scale = 1;
  double origin = 0; // where the edge of pixel 0 lies, in device pixels

  // The device pixel edge of pixel edge x.
  int edge(int x) const { return static_cast<int>(std::floor(origin + x * scale + 0.5)); }
  // The pixel whose device pixels hold device pixel d.
  int pixelAt(int d) const;
};

// A region of pixels in device pixels: every rectangle from its edges.
QRegion deviceRegion(const QRegion& pixels, const DeviceGrid& gx, const DeviceGrid& gy);

// The device pixels whose centres lie inside an outline traced at k times the
// size (in units of 1/k pixel), kept within the device pixels of `pixels`:
// the outline's edges step by device pixels, and nothing shows where the
// region in pixels says the window is not.
QRegion deviceOutline(const QRegion& pixels, const QRegion& traced, int k, const DeviceGrid& gx,
                      const DeviceGrid& gy);

// The device pixels `area` (in the grids' device pixels) of an image of
// pixels `own` (Format_RGB32), with `fine` (Format_RGB32, k times its size)
// where the image has fine pixels, a null image where it has none.
//
// A device pixel shows its pixel's colour where that pixel's fine pixels are
// all one colour, as a pixel drawn on at run time is and a flat part of a
// picture: its edges stay hard and where the grid puts them. Elsewhere (the
// detail of a picture drawn at twice the size) it shows the average of the
// fine pixels it covers, each weighted by the part of it covered: an area
// filter, which keeps a fine line's weight and mixes no colour that lies
// outside the device pixel. Pixels outside the image take the colour of the
// nearest one at its edge.
QImage resampleToDevice(const QImage& own, const QImage& fine, int k, const QRect& area,
                        const DeviceGrid& gx, const DeviceGrid& gy);

} // namespace gdi::detail
