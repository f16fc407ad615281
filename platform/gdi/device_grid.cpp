#include "platform/gdi/device_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gdi::detail {

int DeviceGrid::pixelAt(int d) const {
  // The estimate is off by one at most where a device pixel's centre falls
  // on a pixel's edge; the edges themselves decide.
  int x = static_cast<int>(std::floor((d + 0.5 - origin) / scale));
  while (edge(x) > d)
    --x;
  while (edge(x + 1) <= d)
    ++x;
  return x;
}

namespace {

// A region from rectangles in bands, top to bottom, each band's left to
// right; rectangles of a band that touch are joined, as a region keeps them.
QRegion regionOfBands(std::vector<QRect>& rects) {
  std::vector<QRect> joined;
  joined.reserve(rects.size());
  for (const QRect& r : rects) {
    if (r.isEmpty()) continue;
    if (!joined.empty()) {
      QRect& last = joined.back();
      if (last.top() == r.top() && last.bottom() == r.bottom() && last.right() + 1 >= r.left()) {
        last.setRight(std::max(last.right(), r.right()));
        continue;
      }
    }
    joined.push_back(r);
  }
  QRegion region;
  if (!joined.empty()) region.setRects(joined.data(), static_cast<int>(joined.size()));
  return region;
}

// The first device pixel whose centre lies at or past position p (in pixels).
int firstCentreFrom(const DeviceGrid& g, double p) {
  return static_cast<int>(std::ceil(g.origin + p * g.scale - 0.5));
}

} // namespace

QRegion deviceRegion(const QRegion& pixels, const DeviceGrid& gx, const DeviceGrid& gy) {
  std::vector<QRect> rects;
  rects.reserve(static_cast<size_t>(pixels.rectCount()));
  for (const QRect& r : pixels) {
    const int left = gx.edge(r.left()), right = gx.edge(r.right() + 1);
    const int top = gy.edge(r.top()), bottom = gy.edge(r.bottom() + 1);
    rects.emplace_back(left, top, right - left, bottom - top);
  }
  return regionOfBands(rects);
}

QRegion deviceOutline(const QRegion& pixels, const QRegion& traced, int k, const DeviceGrid& gx,
                      const DeviceGrid& gy) {
  std::vector<QRect> rects;
  rects.reserve(static_cast<size_t>(traced.rectCount()));
  for (const QRect& r : traced) {
    const int left = firstCentreFrom(gx, double(r.left()) / k);
    const int right = firstCentreFrom(gx, double(r.right() + 1) / k);
    const int top = firstCentreFrom(gy, double(r.top()) / k);
    const int bottom = firstCentreFrom(gy, double(r.bottom() + 1) / k);
    rects.emplace_back(left, top, right - left, bottom - top);
  }
  return regionOfBands(rects) & deviceRegion(pixels, gx, gy);
}

namespace {

// What one device column (or row) takes from the image: its pixel, and the
// fine pixels its footprint covers with their weights.
struct Footprint {
  int pixel;    // the pixel the grid gives it, clamped to the image
  bool inside;  // that pixel lies in the image
  size_t first; // its taps in the shared list
  size_t count;
};

struct Tap {
  int at;
  float weight;
};

std::vector<Footprint> footprints(const DeviceGrid& g, int from, int to, int size, int k,
                                  std::vector<Tap>& taps) {
  std::vector<Footprint> out;
  out.reserve(static_cast<size_t>(to - from));
  const int fineSize = size * k;
  for (int d = from; d < to; ++d) {
    const int p = g.pixelAt(d);
    Footprint f{std::clamp(p, 0, size - 1), p >= 0 && p < size, taps.size(), 0};
    if (k > 0) {
      const double u0 = std::max(0.0, (d - g.origin) / g.scale * k);
      const double u1 = std::min(double(fineSize), (d + 1 - g.origin) / g.scale * k);
      for (int i = static_cast<int>(std::floor(u0)); i < u1; ++i) {
        const double w = std::min(u1, i + 1.0) - std::max(u0, double(i));
        if (w > 0) taps.push_back(Tap{i, static_cast<float>(w)});
      }
      f.count = taps.size() - f.first;
    }
    out.push_back(f);
  }
  return out;
}

// Rows of an image by their start and stride: QImage's own scanLine is a call
// per row, and a device pixel reads up to nine fine pixels.
struct Rows {
  const uchar* bits;
  qsizetype stride;
  explicit Rows(const QImage& image) : bits(image.constBits()), stride(image.bytesPerLine()) {}
  const QRgb* operator[](int y) const { return reinterpret_cast<const QRgb*>(bits + y * stride); }
};

// Whether the k x k fine pixels of a pixel are all one colour.
bool flat(const Rows& fine, int k, int x, int y) {
  const QRgb first = fine[y * k][x * k] & 0xFFFFFF;
  for (int dy = 0; dy < k; ++dy) {
    const QRgb* row = fine[y * k + dy] + x * k;
    for (int dx = 0; dx < k; ++dx)
      if ((row[dx] & 0xFFFFFF) != first) return false;
  }
  return true;
}

} // namespace

QImage resampleToDevice(const QImage& own, const QImage& fine, int k, const QRect& area,
                        const DeviceGrid& gx, const DeviceGrid& gy) {
  QImage out(area.size(), QImage::Format_RGB32);
  if (out.isNull() || own.isNull()) return out;
  const bool hasFine = !fine.isNull() && k > 1 && fine.width() == own.width() * k &&
                       fine.height() == own.height() * k;
  const int kk = hasFine ? k : 0;
  std::vector<Tap> tapsX, tapsY;
  const std::vector<Footprint> cols =
      footprints(gx, area.left(), area.right() + 1, own.width(), kk, tapsX);
  const std::vector<Footprint> rows =
      footprints(gy, area.top(), area.bottom() + 1, own.height(), kk, tapsY);
  const Rows ownRows(own);
  const Rows fineRows(hasFine ? fine : own);
  uchar* const outBits = out.bits();
  const qsizetype outStride = out.bytesPerLine();
  for (size_t r = 0; r < rows.size(); ++r) {
    const Footprint& fy = rows[r];
    QRgb* outLine = reinterpret_cast<QRgb*>(outBits + static_cast<qsizetype>(r) * outStride);
    const QRgb* ownLine = ownRows[fy.pixel];
    int lastX = -1;
    bool lastFlat = false;
    for (size_t c = 0; c < cols.size(); ++c) {
      const Footprint& fx = cols[c];
      if (!hasFine) {
        outLine[c] = 0xFF000000u | ownLine[fx.pixel];
        continue;
      }
      if (fx.pixel != lastX) {
        lastX = fx.pixel;
        lastFlat = !fx.inside || !fy.inside || flat(fineRows, k, fx.pixel, fy.pixel);
      }
      if (lastFlat || fx.count == 0 || fy.count == 0) {
        outLine[c] = 0xFF000000u | fineRows[fy.pixel * k][fx.pixel * k];
        continue;
      }
      float red = 0, green = 0, blue = 0, total = 0;
      for (size_t j = 0; j < fy.count; ++j) {
        const Tap& ty = tapsY[fy.first + j];
        const QRgb* fineLine = fineRows[ty.at];
        for (size_t i = 0; i < fx.count; ++i) {
          const Tap& tx = tapsX[fx.first + i];
          const float w = ty.weight * tx.weight;
          const QRgb p = fineLine[tx.at];
          red += w * qRed(p);
          green += w * qGreen(p);
          blue += w * qBlue(p);
          total += w;
        }
      }
      auto channel = [total](float v) {
        return std::clamp(static_cast<int>(std::floor(v / total + 0.5f)), 0, 255);
      };
      outLine[c] = qRgb(channel(red), channel(green), channel(blue));
    }
  }
  return out;
}

} // namespace gdi::detail
