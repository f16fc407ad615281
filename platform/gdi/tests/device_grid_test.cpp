#include "platform/gdi/device_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace gdi::detail {
namespace {

const double kScales[] = {1, 1.25, 1.5, 1.75, 2, 2.5, 3};
const double kOrigins[] = {0, 0.25, 0.5, -0.5, -0.25};

// Every pixel covers the whole number of device pixels just below or above its share, the
// pixels tile the device pixels without a gap or an overlap, and every device pixel says which
// pixel it belongs to.
TEST(DeviceGrid, PixelsTileTheDevicePixels) {
  for (const double s : kScales)
    for (const double origin : kOrigins) {
      SCOPED_TRACE(std::to_string(s) + " from " + std::to_string(origin));
      const DeviceGrid g{s, origin};
      for (int x = -40; x < 80; ++x) {
        const int width = g.edge(x + 1) - g.edge(x);
        ASSERT_TRUE(width == std::floor(s) || width == std::ceil(s)) << x << ": " << width;
        for (int d = g.edge(x); d < g.edge(x + 1); ++d)
          ASSERT_EQ(g.pixelAt(d), x) << "device pixel " << d;
      }
    }
}

// The edges where Qt puts a window's and a rectangle's: halves rounding up.
TEST(DeviceGrid, EdgesLieOnTheNearestDevicePixelEdge) {
  const struct {
    double scale;
    std::vector<int> edges; // of pixels 0, 1, 2 ...
  } cases[] = {
      {1.25, {0, 1, 3, 4, 5, 6, 8}},
      {1.5, {0, 2, 3, 5, 6, 8}},
      {1.75, {0, 2, 4, 5, 7, 9, 11, 12}},
      {2, {0, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const DeviceGrid g{c.scale, 0};
    for (size_t x = 0; x < c.edges.size(); ++x)
      EXPECT_EQ(g.edge(static_cast<int>(x)), c.edges[x]) << x;
  }
  // The main window, 706 x 603 pixels, in device pixels as Qt sizes it.
  EXPECT_EQ(DeviceGrid({1.5, 0}).edge(706), 1059);
  EXPECT_EQ(DeviceGrid({1.5, 0}).edge(603), 905);
  EXPECT_EQ(DeviceGrid({1.25, 0}).edge(603), 754);
  EXPECT_EQ(DeviceGrid({1.75, 0}).edge(706), 1236);
}

// A region's device pixels are exactly those whose pixel lies in it.
TEST(DeviceGrid, ARegionCoversTheDevicePixelsOfItsPixels) {
  QRegion hexagon;
  for (int y = 0; y < 12; ++y) {
    const int inset = std::abs(y - 6) / 2;
    hexagon += QRect(inset - 3, y - 2, 14 - 2 * inset, 1);
  }
  hexagon += QRect(20, 3, 2, 2); // apart from it
  for (const double s : kScales)
    for (const double origin : kOrigins) {
      SCOPED_TRACE(std::to_string(s) + " from " + std::to_string(origin));
      const DeviceGrid g{s, origin};
      const QRegion device = deviceRegion(hexagon, g, g);
      for (int dy = -10; dy < 40; ++dy)
        for (int dx = -10; dx < 80; ++dx)
          ASSERT_EQ(device.contains(QPoint(dx, dy)),
                    hexagon.contains(QPoint(g.pixelAt(dx), g.pixelAt(dy))))
              << dx << ", " << dy;
    }
}

// An outline traced at twice the size takes the device pixels whose centres it holds, and
// never one outside the region's pixels.
TEST(DeviceGrid, AnOutlineTakesTheDevicePixelsWhoseCentresItHolds) {
  const QRegion pixels(0, 0, 4, 4);
  const DeviceGrid g{1.5, 0}; // pixels 0..3 on device pixels 0-1, 2, 3-4, 5
  const struct {
    const char* what;
    QRegion traced;
    QRegion device;
  } cases[] = {
      // From 0.5 to 3.5 pixels: centres 0.5 / 1.5 = 0.33 (out) up to 5.5 / 1.5 = 3.67 (out).
      {"half a pixel in all round", QRegion(1, 1, 6, 6), QRegion(1, 1, 4, 4)},
      {"the pixels themselves", QRegion(0, 0, 8, 8), QRegion(0, 0, 6, 6)},
      {"past the region", QRegion(-4, -4, 20, 20), QRegion(0, 0, 6, 6)},
      {"a corner cut", QRegion(0, 0, 8, 8) - QRegion(0, 0, 1, 1),
       QRegion(0, 0, 6, 6) - QRegion(0, 0, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(deviceOutline(pixels, c.traced, 2, g, g), c.device);
  }
}

QImage filled(int w, int h, const std::vector<QRgb>& row) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, row[static_cast<size_t>(x)]);
  return image;
}

std::vector<QRgb> rowOf(const QImage& image) {
  std::vector<QRgb> row;
  for (int x = 0; x < image.width(); ++x)
    row.push_back(image.pixel(x, 0) & 0xFFFFFF);
  return row;
}

const QRgb kA = qRgb(0, 0, 0), kB = qRgb(200, 100, 40), kM = qRgb(100, 50, 20);

// Three pixels A, M, B whose drawing at twice the size has its edge in the middle one (at 1.5
// pixels): at scale 1.5 the flat pixels show their colour over all their device pixels, and
// the middle one's single device pixel covers a third of an A and a whole B of the finer
// drawing, a quarter A and three quarters B. Without the finer drawing every device pixel
// shows its pixel's own colour, M in the middle.
TEST(Resample, AFinerDrawingIsAveragedOverEachDevicePixelAndFlatPixelsStayExact) {
  const QImage own = filled(3, 1, {kA, kM, kB});
  const QImage fine = filled(6, 2, {kA, kA, kA, kB, kB, kB});
  const DeviceGrid g{1.5, 0};
  const QRect area(0, 0, 5, 1);
  EXPECT_EQ(rowOf(resampleToDevice(own, fine, 2, area, g, g)),
            (std::vector<QRgb>{kA & 0xFFFFFF, kA & 0xFFFFFF, qRgb(150, 75, 30) & 0xFFFFFF,
                               kB & 0xFFFFFF, kB & 0xFFFFFF}));
  EXPECT_EQ(rowOf(resampleToDevice(own, QImage(), 2, area, g, g)),
            (std::vector<QRgb>{kA & 0xFFFFFF, kA & 0xFFFFFF, kM & 0xFFFFFF, kB & 0xFFFFFF,
                               kB & 0xFFFFFF}));
}

// Pixels drawn on (a block of one colour in the finer drawing) keep their colour and their
// edges wherever the grid puts them, whatever the scale and the part of a device pixel the
// image lies off it; device pixels past the image take the nearest pixel at its edge.
TEST(Resample, PixelsOfOneColourShowOnTheirDevicePixels) {
  const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                     qRgb(9, 9, 9), qRgb(250, 250, 0)};
  const QImage own = filled(5, 1, colours);
  const QImage fine = own.scaled(10, 2);
  for (const double s : kScales)
    for (const double origin : kOrigins) {
      SCOPED_TRACE(std::to_string(s) + " from " + std::to_string(origin));
      const DeviceGrid g{s, origin};
      const QRect area(g.edge(0) - 2, 0, g.edge(5) - g.edge(0) + 4, 1);
      for (const QImage& withFine : {fine, QImage()}) {
        const std::vector<QRgb> row = rowOf(resampleToDevice(own, withFine, 2, area, g, g));
        for (int i = 0; i < area.width(); ++i) {
          const int pixel = std::clamp(g.pixelAt(area.left() + i), 0, 4);
          ASSERT_EQ(row[static_cast<size_t>(i)], colours[static_cast<size_t>(pixel)] & 0xFFFFFF)
              << "device pixel " << area.left() + i;
        }
      }
    }
}

} // namespace
} // namespace gdi::detail
