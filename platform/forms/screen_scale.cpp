// The desktop's scale while the program runs. A desktop changes it when the
// user picks another scale, or a screen of another scale takes over (on X11
// through the desktop's Xft/DPI setting, which Qt follows). Qt then gives its
// windows the new device-pixel ratio, but keeps each window's size in device
// pixels, so a window of 706 pixels would shrink to 353 at scale 2 while its
// widget stays 706 wide, its backing store likewise, and nothing asks for a
// repaint. Here every window is made its own size again at the new scale, its
// backing store made anew, shaped by its outline for it, its pictures given
// their fine pixels for it, and painted whole.

#include <QApplication>
#include <QBackingStore>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/forms/internal.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/picture.h"

namespace forms::detail {

namespace {

constexpr const char* kShownAt = "huewrightScale"; // the scale a window was last painted for

void reviewScale();

void reviewSoon() {
  static bool pending = false;
  if (pending || !QCoreApplication::instance()) return;
  pending = true;
  // Once Qt has taken the change everywhere: a screen tells of its new DPI
  // before Qt's windows learn their ratio.
  QTimer::singleShot(0, qApp, [] {
    pending = false;
    reviewScale();
  });
}

void watch(QScreen* screen) {
  QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, reviewSoon);
  QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, qApp, reviewSoon);
  QObject::connect(screen, &QScreen::geometryChanged, qApp, reviewSoon);
}

// Every container shown in the window (the form's own and its picture boxes').
void picturesAnew(QWidget* window) {
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets)
    if (Container* c = containerOfWidget(w)) ContainerImpl::of(*c).screenScaleChanged();
}

void reviewScale() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const qreal scale = screen->devicePixelRatio();
  const qreal before = gdi::screenScale();
  if (scale != before) {
    // Pictures are given their fine pixels for the new scale first (those
    // who keep pictures hear it here), then every window is painted with them.
    gdi::detail::setDeviceScale(scale);
    if (scale != 1) watchThePointerExactly();
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    QWindow* window = w->windowHandle();
    if (!window || !w->testAttribute(Qt::WA_WState_Created)) continue;
    const qreal ratio = window->devicePixelRatio();
    const QVariant shownAt = w->property(kShownAt);
    w->setProperty(kShownAt, ratio);
    if ((shownAt.isValid() ? shownAt.toReal() : before) == ratio) continue;
    // Its backing store, too, keeps its size in device pixels: made again at
    // the window's new size, it is painted whole.
    if (QBackingStore* store = w->backingStore()) store->resize(QSize());
    // A fixed size goes to the window manager in device pixels: stated anew.
    const QSize least = window->minimumSize(), most = window->maximumSize();
    if (least == most && !least.isEmpty()) {
      window->setMinimumSize(QSize());
      window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
      window->setMinimumSize(least);
      window->setMaximumSize(most);
    }
    if (window->size() != w->size()) window->resize(w->size());
    picturesAnew(w);
    reshapeOnScreen(w, true);
    w->update();
  }
}

} // namespace

void followScreenScale() {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    gdi::detail::setDeviceScale(screen->devicePixelRatio());
  if (gdi::screenScale() != 1) watchThePointerExactly();
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  for (QScreen* screen : QGuiApplication::screens())
    watch(screen);
  QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen* screen) {
    watch(screen);
    reviewSoon();
  });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, app,
                   [](QScreen*) { reviewSoon(); });
}

} // namespace forms::detail
