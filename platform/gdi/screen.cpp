#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/gdi/bitmap.h"

namespace gdi::detail {

QRect screenGeometry() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QImage grabScreen(const QRect& area) {
  QImage out(area.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::black);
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
