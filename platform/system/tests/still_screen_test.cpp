// The still screen against a screenshot portal of the test's own on a private
// D-Bus session bus: each way the desktop can answer, or not answer.

#include "platform/system/still_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/system/tests/temp_home.h"

namespace sys {
namespace {

// A dbus-daemon of the test's own that activates nothing; this process's
// session bus from the first use on.
class PrivateBus {
public:
  explicit PrivateBus(const std::filesystem::path& folder) {
    const std::filesystem::path config = folder / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type>"
                          << "<listen>unix:path=" << (folder / "bus").string() << "</listen>"
                          << "<auth>EXTERNAL</auth><policy context=\"default\">"
                          << "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    pid_ = fork();
    if (pid_ == 0) {
      const int quiet = open("/dev/null", O_WRONLY); // it says what it cannot do as root
      if (quiet >= 0) dup2(quiet, 2);
      execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile",
             ("--config-file=" + config.string()).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    address_ = "unix:path=" + (folder / "bus").string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(folder / "bus")) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        up_ = true;
        return;
      }
      usleep(20'000);
    }
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool up() const { return up_; }
  const std::string& address() const { return address_; }

private:
  pid_t pid_ = -1;
  bool up_ = false;
  std::string address_;
};

// What the portal does with a Screenshot call.
enum class Portal {
  Picture,          // answers with the picture
  PictureElsewhere, // names a request object of its own choosing and answers there
  Refuses,          // response 1: the user said no
  Fails,            // response 2
  MissingFile,      // answers with a file that is not there
  NoScreenshot,     // has no Screenshot method
  NeverAnswers,     // names the request and says no more
};

class FakePortal : public QDBusVirtualObject {
public:
  Portal behaviour = Portal::Picture;
  QString pictureFile;
  QVariantMap options; // of the last call
  QString requestPath; // the request object it named
  QStringList closed;  // requests the caller withdrew

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() == "org.freedesktop.portal.Request" && m.member() == "Close") {
      closed << m.path();
      bus.send(m.createReply());
      return true;
    }
    if (m.interface() != "org.freedesktop.portal.Screenshot" || m.member() != "Screenshot")
      return false;
    if (behaviour == Portal::NoScreenshot) {
      bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                  QStringLiteral("No such method")));
      return true;
    }
    options = qdbus_cast<QVariantMap>(m.arguments().at(1));
    QString sender = m.service().mid(1);
    sender.replace('.', '_');
    requestPath = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                  (behaviour == Portal::PictureElsewhere
                       ? QStringLiteral("chosen")
                       : options.value(QStringLiteral("handle_token")).toString());
    bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
    if (behaviour == Portal::NeverAnswers) return true;
    const uint response = behaviour == Portal::Refuses ? 1 : behaviour == Portal::Fails ? 2 : 0;
    QVariantMap results;
    if (response == 0)
      results[QStringLiteral("uri")] =
          QUrl::fromLocalFile(behaviour == Portal::MissingFile ? pictureFile + ".gone"
                                                               : pictureFile)
              .toString();
    QDBusMessage answer = QDBusMessage::createTargetedSignal(
        m.service(), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    answer << response << results;
    bus.send(answer);
    return true;
  }
};

int stillWindows() {
  int count = 0;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible() && w->geometry() == QGuiApplication::primaryScreen()->geometry()) ++count;
  return count;
}

gdi::COLORREF screenPixel(int x, int y) {
  gdi::HDC dc = gdi::GetDC(nullptr);
  const gdi::COLORREF c = gdi::GetPixel(dc, x, y);
  gdi::ReleaseDC(gdi::GetDesktopWindow(), dc);
  return c;
}

class StillScreenTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    home = new TempHome;
    bus = new PrivateBus(home->dir);
  }
  static void TearDownTestSuite() {
    delete bus;
    delete home;
  }
  void SetUp() override {
    ASSERT_TRUE(bus->up()) << "dbus-daemon did not start";
    portalBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "fake-portal"));
    ASSERT_TRUE(portalBus->isConnected());
  }
  void TearDown() override {
    portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    portalBus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    portalBus.reset();
    QDBusConnection::disconnectFromBus("fake-portal");
    testing::setScreenshotDeadlines(10'000, 60'000);
  }
  void servePortal() {
    ASSERT_TRUE(portalBus->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                 &portal, QDBusConnection::SubPath));
    ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }
  // A picture of the screen's size times scale: grey, with one block of
  // scale x scale pixels at (10, 20) of the screen in another colour.
  void writePicture(int scale) {
    const QSize size = QGuiApplication::primaryScreen()->geometry().size() * scale;
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0x80, 0x80, 0x80));
    for (int y = 0; y < scale; ++y)
      for (int x = 0; x < scale; ++x)
        picture.setPixel(10 * scale + x, 20 * scale + y, qRgb(0x12, 0x34, 0x56));
    portal.pictureFile = QString::fromStdString((home->dir / "screen.png").string());
    ASSERT_TRUE(picture.save(portal.pictureFile));
  }

  static TempHome* home;
  static PrivateBus* bus;
  std::unique_ptr<QDBusConnection> portalBus;
  FakePortal portal;
};
TempHome* StillScreenTest::home = nullptr;
PrivateBus* StillScreenTest::bus = nullptr;

TEST_F(StillScreenTest, ThePortalsPictureStandsInForTheScreenWhileItIsHeld) {
  const struct {
    const char* name;
    Portal behaviour;
    int scale;
  } cases[] = {{"a picture of the screen's size", Portal::Picture, 1},
               {"a picture at twice the screen's pixels", Portal::Picture, 2},
               {"a request object of the portal's choosing", Portal::PictureElsewhere, 1}};
  servePortal();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    portal.behaviour = c.behaviour;
    writePicture(c.scale);
    {
      StillScreen still;
      ASSERT_TRUE(still.shown()) << static_cast<int>(still.failure());
      EXPECT_EQ(portal.options.value("interactive"), QVariant(false));
      EXPECT_FALSE(portal.options.value("handle_token").toString().isEmpty());
      EXPECT_EQ(screenPixel(10, 20), gdi::RGB(0x12, 0x34, 0x56));
      EXPECT_EQ(screenPixel(11, 20), gdi::RGB(0x80, 0x80, 0x80));
      EXPECT_EQ(stillWindows(), 1);
      EXPECT_FALSE(QFile::exists(portal.pictureFile)); // made for this pick alone
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(stillWindows(), 0);
    EXPECT_NE(screenPixel(10, 20), gdi::RGB(0x12, 0x34, 0x56)); // the screen read live again
  }
}

TEST_F(StillScreenTest, EveryWayOfGivingNoPictureIsToldApart) {
  const struct {
    const char* name;
    Portal behaviour;
    ScreenPictureFailure failure;
  } cases[] = {
      {"the user refuses", Portal::Refuses, ScreenPictureFailure::Refused},
      {"the portal fails", Portal::Fails, ScreenPictureFailure::Failed},
      {"the picture's file is gone", Portal::MissingFile, ScreenPictureFailure::Unreadable},
      {"no screenshot method", Portal::NoScreenshot, ScreenPictureFailure::NoPortal}};
  writePicture(1);
  servePortal();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    portal.behaviour = c.behaviour;
    StillScreen still;
    EXPECT_FALSE(still.shown());
    EXPECT_EQ(still.failure(), c.failure);
    EXPECT_EQ(stillWindows(), 0);
    EXPECT_NE(screenPixel(10, 20), gdi::RGB(0x12, 0x34, 0x56));
  }
}

TEST_F(StillScreenTest, NoPortalOnTheBusIsNoPortal) {
  StillScreen still;
  EXPECT_EQ(still.failure(), ScreenPictureFailure::NoPortal);
  EXPECT_EQ(stillWindows(), 0);
}

// A portal that never answers: the wait ends at the deadline and the request
// is withdrawn.
TEST_F(StillScreenTest, APortalThatNeverAnswersIsLeftAtTheDeadline) {
  servePortal();
  portal.behaviour = Portal::NeverAnswers;
  testing::setScreenshotDeadlines(10'000, 200);
  {
    StillScreen still;
    EXPECT_EQ(still.failure(), ScreenPictureFailure::NoAnswer);
  }
  ASSERT_FALSE(portal.requestPath.isEmpty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (portal.closed.isEmpty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(portal.closed, QStringList{portal.requestPath});
  EXPECT_EQ(stillWindows(), 0);
}

} // namespace
} // namespace sys
