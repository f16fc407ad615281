/*
 * Delivers images of desktop areas, taken from a stored still picture if one is set and otherwise
 * from the primary screen. The picture is state shared by the whole process: setScreenPicture
 * replaces it, and screenGeometry and grabScreenFine look at it on each call. grabScreen first
 * takes the area in device pixels and then reduces it to one colour per desktop pixel; both steps
 * use the same grid, so their edges agree.
 */
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/device_grid.h"

namespace gdi::detail {

namespace {
// The origin is in desktop pixels although the picture is in device pixels; scale leads from one
// to the other.
struct ScreenPicture {
  QImage picture; // Format_RGB32 in device pixels; null while the screen is read live
  QPoint origin;
  double scale = 1;
};
ScreenPicture& stillPicture() {
  static ScreenPicture s;
  return s;
}

// The device pixels of the desktop: a pixel at x spans device pixels from
// edge(x) on, the screen's own grid (see DeviceGrid).
DeviceGrid desktopGrid(double scale) {
  return DeviceGrid{scale, 0};
}
} // namespace

void setScreenPicture(const QImage& picture, QPoint origin) {
  // The ratio is read before it is reset to 1 below; left on the image, it would make QPainter
  // shrink the picture when drawing it. A null picture switches back to live reading.
  const double scale = std::max(1.0, picture.devicePixelRatio());
  QImage kept = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  kept.setDevicePixelRatio(1);
  stillPicture() = ScreenPicture{kept, origin, scale};
}

QRect screenGeometry() {
  const ScreenPicture& still = stillPicture();
  if (!still.picture.isNull())
    return QRect(still.origin, QSizeF(still.picture.size() / still.scale).toSize());
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QImage grabScreenFine(const QRect& area) {
  const ScreenPicture& still = stillPicture();
  QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = !still.picture.isNull()
                           ? still.scale
                           : std::max(1.0, screen ? screen->devicePixelRatio() : 1.0);
  const DeviceGrid g = desktopGrid(scale);
  const QPoint corner(g.edge(area.left()), g.edge(area.top()));
  // The size is the distance between grid edges, not width times scale: at 1.5, pixel 0 covers two
  // device pixels and pixel 1 only one.
  QImage out(QSize(g.edge(area.right() + 1), g.edge(area.bottom() + 1)) -
                 QSize(corner.x(), corner.y()),
             QImage::Format_RGB32);
  // An empty area gives a null image, which cannot be painted on and passes through pixelsOfBlocks
  // unchanged.
  if (out.isNull()) return out;
  out.fill(Qt::black);
  if (!still.picture.isNull()) {
    QPainter p(&out);
    p.drawImage(QPoint(g.edge(still.origin.x()), g.edge(still.origin.y())) - corner, still.picture);
  } else if (screen) {
    const QRect onScreen = area.intersected(screen->geometry());
    if (!onScreen.isEmpty()) {
      // Qt takes the place to the nearest device pixel, as the grid does, and
      // the size likewise, which can fall a device pixel short of the grid's.
      const QRect screenArea = screen->geometry();
      // One extra pixel makes up for a short grab, but not past the screen's edge; any surplus
      // falls outside the output and is clipped.
      const QSize wanted(std::min(onScreen.width() + 1, screenArea.right() + 1 - onScreen.x()),
                         std::min(onScreen.height() + 1, screenArea.bottom() + 1 - onScreen.y()));
      QImage grabbed =
          screen->grabWindow(0, onScreen.x(), onScreen.y(), wanted.width(), wanted.height())
              .toImage()
              .convertToFormat(QImage::Format_RGB32);
      grabbed.setDevicePixelRatio(1);
      QPainter p(&out);
      p.drawImage(QPoint(g.edge(onScreen.x()), g.edge(onScreen.y())) - corner, grabbed);
    }
  }
  // Set only after painting, since a ratio on the target would scale the painter's coordinates.
  out.setDevicePixelRatio(scale);
  return out;
}

// Takes the top-left device pixel of each block, so no colours are mixed. The area must be the one
// the image was grabbed for, and a scaled image must have 32-bit pixels, as its rows are read as
// QRgb.
QImage pixelsOfBlocks(const QImage& image, const QRect& area) {
  const double scale = image.devicePixelRatio();
  if (scale <= 1) {
    QImage same = image;
    same.setDevicePixelRatio(1);
    return same;
  }
  const DeviceGrid g = desktopGrid(scale);
  const int left = g.edge(area.left()), top = g.edge(area.top());
  QImage out(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    // At scale 1.5 with the area's top at 1, y = 1 reads row edge(2) - edge(1) = 3 - 2 = 1. The
    // minimum keeps the index within the image's last row.
    const int row = std::min(g.edge(area.top() + y) - top, image.height() - 1);
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < area.width(); ++x)
      line[x] = in[std::min(g.edge(area.left() + x) - left, image.width() - 1)];
  }
  return out;
}

QImage grabScreen(const QRect& area) {
  return pixelsOfBlocks(grabScreenFine(area), area);
}

} // namespace gdi::detail
