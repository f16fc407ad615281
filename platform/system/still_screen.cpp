// The picture comes from the desktop portal's Screenshot call: the call
// names a request object at once, and the portal answers later with a
// Response signal from that object carrying the picture's file URI. We listen
// to the portal's responses before calling, so the answer cannot slip by
// (portals older than the handle_token option name the object only in their
// reply, which may come after the answer), and wait in a nested event loop
// that takes no user input, bounded by two deadlines: one for the reply to
// the call, a longer one for the answer (the desktop may ask the user
// first). A request left unanswered is closed.
//
// Before asking, we wait for the window manager to let go of our windows that
// were hidden just before (the eyedropper hides the main window): a window
// manager takes a window off the screen when it sees it unmapped, and tells
// so by the window's WM_STATE (ICCCM 4.1.3.1); a Wayland compositor's X11
// window manager takes the window away there too. Asked earlier, the desktop
// may still show the window in its picture.

#include "platform/system/still_screen.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/picture.h"
#include "platform/system/withdrawn_windows.h"

namespace sys {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

int gReplyDeadlineMs = 10'000;
int gAnswerDeadlineMs = 60'000;
constexpr int kWithdrawDeadlineMs = 2'000;
constexpr int kShownDeadlineMs = 2'000;

struct Answer {
  ScreenPictureFailure failure = ScreenPictureFailure::None;
  QImage picture;
};

ScreenPictureFailure failureOfError(const QDBusError& error) {
  switch (error.type()) {
  case QDBusError::ServiceUnknown:
  case QDBusError::UnknownObject:
  case QDBusError::UnknownInterface:
  case QDBusError::UnknownMethod:
  case QDBusError::NoServer:
  case QDBusError::Disconnected:
    return ScreenPictureFailure::NoPortal;
  case QDBusError::NoReply:
  case QDBusError::Timeout:
  case QDBusError::TimedOut:
    return ScreenPictureFailure::NoAnswer;
  case QDBusError::AccessDenied:
    return ScreenPictureFailure::Refused;
  default:
    return ScreenPictureFailure::Failed;
  }
}

// The portal's response codes: 0 success, 1 cancelled by the user, 2 ended otherwise.
Answer answerOf(uint response, const QVariantMap& results) {
  if (response == 1) return {ScreenPictureFailure::Refused, {}};
  if (response != 0) return {ScreenPictureFailure::Failed, {}};
  const QUrl uri(results.value(QStringLiteral("uri")).toString());
  QImage picture;
  if (uri.isLocalFile()) {
    picture.load(uri.toLocalFile());
    // The file was made for this request alone; a desktop that keeps it in
    // the user's pictures would otherwise gain one at every pick.
    QFile::remove(uri.toLocalFile());
  }
  if (picture.isNull()) return {ScreenPictureFailure::Unreadable, {}};
  return {ScreenPictureFailure::None, std::move(picture)};
}

} // namespace

namespace detail {

// Qt's D-Bus module hands a signal's arguments only to a slot.
class PortalResponse : public QObject {
  Q_OBJECT
public:
  std::function<void(const QString& request, uint, const QVariantMap&)> answered;

public Q_SLOTS:
  void Response(uint response, const QVariantMap& results, const QDBusMessage& message) {
    if (answered) answered(message.path(), response, results);
  }
};

} // namespace detail

namespace {

Answer askDesktopForPicture() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {ScreenPictureFailure::NoPortal, {}};

  static int requests = 0;
  const QString token = QStringLiteral("huewright%1").arg(++requests);
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  QString requestPath =
      QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

  detail::PortalResponse response;
  QEventLoop loop;
  std::optional<Answer> answer;
  std::map<QString, Answer> early; // answers to a request not known to be ours yet
  auto finish = [&](Answer a) {
    if (answer) return;
    answer = std::move(a);
    loop.quit();
  };
  response.answered = [&](const QString& request, uint code, const QVariantMap& results) {
    if (request == requestPath)
      finish(answerOf(code, results));
    else
      early[request] = answerOf(code, results);
  };
  const char* slot = SLOT(Response(uint, QVariantMap, QDBusMessage));
  bus.connect(kPortal, QString(), kRequest, QStringLiteral("Response"), &response, slot);

  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
      QStringLiteral("Screenshot"));
  call << QString()
       << QVariantMap{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("modal"), true},
                      {QStringLiteral("interactive"), false}};
  QDBusPendingCallWatcher watcher(bus.asyncCall(call, gReplyDeadlineMs));
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    finish({ScreenPictureFailure::NoAnswer, {}});
  });
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] {
    const QDBusPendingReply<QDBusObjectPath> reply = watcher;
    if (reply.isError()) {
      finish({failureOfError(reply.error()), {}});
      return;
    }
    requestPath = reply.value().path();
    if (auto known = early.find(requestPath); known != early.end()) {
      finish(std::move(known->second));
      return;
    }
    deadline.start(gAnswerDeadlineMs);
  });
  if (!answer) loop.exec(QEventLoop::ExcludeUserInputEvents);

  bus.disconnect(kPortal, QString(), kRequest, QStringLiteral("Response"), &response, slot);
  if (answer->failure == ScreenPictureFailure::NoAnswer) {
    // Withdrawn, so that no question stays open on the desktop.
    bus.send(
        QDBusMessage::createMethodCall(kPortal, requestPath, kRequest, QStringLiteral("Close")));
  }
  return *answer;
}

// The picture over the whole desktop: a borderless full-screen window that
// holds the pointer and the keyboard while the eyedropper reads it.
class StillWindow : public QRasterWindow {
public:
  explicit StillWindow(QImage picture) : picture_(std::move(picture)) {
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QGuiApplication::applicationDisplayName());
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    // One pixel of the picture to a device pixel, whatever the scale.
    const qreal s = picture_.devicePixelRatio();
    const QRectF area(e->rect());
    QPainter p(this);
    p.drawImage(area, picture_,
                QRectF(area.x() * s, area.y() * s, area.width() * s, area.height() * s));
  }

private:
  QImage picture_;
};

} // namespace

struct StillScreen::Impl {
  StillWindow* window = nullptr;
};

StillScreen::StillScreen() : impl_(std::make_unique<Impl>()) {
  detail::waitUntilHiddenWindowsAreWithdrawn(kWithdrawDeadlineMs);
  Answer answer = askDesktopForPicture();
  failure_ = answer.failure;
  if (failure_ != ScreenPictureFailure::None) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  const int scale = gdi::deviceScale();
  const QRect desktop =
      screen ? screen->virtualGeometry() : QRect(QPoint(), answer.picture.size() / scale);
  // The picture is read by desktop coordinates: one pixel of it per device
  // pixel of the desktop, so that the eyedropper reads the screen's own pixels.
  const QSize devicePixels = desktop.size() * scale;
  QImage picture =
      answer.picture.size() == devicePixels
          ? std::move(answer.picture)
          : answer.picture.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  picture = picture.convertToFormat(QImage::Format_RGB32);
  picture.setDevicePixelRatio(scale);
  gdi::detail::setScreenPicture(picture, desktop.topLeft());
  impl_->window = new StillWindow(std::move(picture));
  impl_->window->setGeometry(desktop);
  impl_->window->showFullScreen();
  // On the screen before anything is shown above it: a window shown above it
  // meanwhile could find it taking the focus, and the top, afterwards.
  QEventLoop shown;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &shown, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &shown, [&] {
    if (impl_->window->isExposed()) shown.quit();
  });
  if (!impl_->window->isExposed()) {
    deadline.start(kShownDeadlineMs);
    poll.start(10);
    shown.exec(QEventLoop::ExcludeUserInputEvents);
  }
}

uintptr_t StillScreen::windowId() const {
  return impl_->window ? static_cast<uintptr_t>(impl_->window->winId()) : 0;
}

StillScreen::~StillScreen() {
  if (!impl_->window) return;
  // A key pressed on the window may be what ends it: Qt is still delivering
  // that event, so the window goes once the event loop has it back.
  impl_->window->hide();
  impl_->window->deleteLater();
  gdi::detail::setScreenPicture(QImage(), QPoint());
}

namespace testing {
void setScreenshotDeadlines(int replyMs, int answerMs) {
  gReplyDeadlineMs = replyMs;
  gAnswerDeadlineMs = answerMs;
}
} // namespace testing

} // namespace sys

#include "still_screen.moc"
