#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/gdi/bitmap.h"

namespace gdi::detail {

namespace {
struct ScreenPicture {
  QImage picture; // Format_RGB32; null while the screen is read live
  QPoint origin;
};
ScreenPicture& stillPicture() {
  static ScreenPicture s;
  return s;
}
} // namespace

void setScreenPicture(const QImage& picture, QPoint origin) {
  stillPicture() = ScreenPicture{
      picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32), origin};
}

QRect screenGeometry() {
  const ScreenPicture& still = stillPicture();
  if (!still.picture.isNull()) return QRect(still.origin, still.picture.size());
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QImage grabScreen(const QRect& area) {
  QImage out(area.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::black);
  const ScreenPicture& still = stillPicture();
  if (!still.picture.isNull()) {
    QPainter p(&out);
    p.drawImage(still.origin - area.topLeft(), still.picture);
    return out;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return out;
  const QRect onScreen = area.intersected(screen->geometry());
  if (onScreen.isEmpty()) return out;
  const QImage grabbed =
      screen->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  QPainter p(&out);
  p.drawImage(onScreen.topLeft() - area.topLeft(), grabbed);
  return out;
}

} // namespace gdi::detail
