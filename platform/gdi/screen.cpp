#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cmath>

#include "platform/gdi/bitmap.h"

namespace gdi::detail {

namespace {
struct ScreenPicture {
  QImage picture; // Format_RGB32 in device pixels; null while the screen is read live
  QPoint origin;
  int scale = 1;
};
ScreenPicture& stillPicture() {
  static ScreenPicture s;
  return s;
}
} // namespace

void setScreenPicture(const QImage& picture, QPoint origin) {
  const int scale = std::max(1, static_cast<int>(std::lround(picture.devicePixelRatio())));
  QImage kept = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  kept.setDevicePixelRatio(1);
  stillPicture() = ScreenPicture{kept, origin, scale};
}

QRect screenGeometry() {
  const ScreenPicture& still = stillPicture();
  if (!still.picture.isNull()) return QRect(still.origin, still.picture.size() / still.scale);
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QImage grabScreenFine(const QRect& area) {
  const ScreenPicture& still = stillPicture();
  QScreen* screen = QGuiApplication::primaryScreen();
  const int scale =
      !still.picture.isNull()
          ? still.scale
          : std::max(1, static_cast<int>(std::lround(screen ? screen->devicePixelRatio() : 1.0)));
  QImage out(area.size() * scale, QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::black);
  if (!still.picture.isNull()) {
    QPainter p(&out);
    p.drawImage((still.origin - area.topLeft()) * scale, still.picture);
  } else if (screen) {
    const QRect onScreen = area.intersected(screen->geometry());
    if (!onScreen.isEmpty()) {
      QImage grabbed =
          screen->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
              .toImage()
              .convertToFormat(QImage::Format_RGB32);
      grabbed.setDevicePixelRatio(1);
      QPainter p(&out);
      p.drawImage((onScreen.topLeft() - area.topLeft()) * scale, grabbed);
    }
  }
  out.setDevicePixelRatio(scale);
  return out;
}

QImage pixelsOfBlocks(const QImage& image, QSize size) {
  const int scale = size.width() > 0 ? image.width() / size.width() : 1;
  if (scale <= 1) {
    QImage same = image;
    same.setDevicePixelRatio(1);
    return same;
  }
  QImage out(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y * scale));
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      line[x] = in[x * scale];
  }
  return out;
}

QImage grabScreen(const QRect& area) {
  return pixelsOfBlocks(grabScreenFine(area), area.size());
}

} // namespace gdi::detail
