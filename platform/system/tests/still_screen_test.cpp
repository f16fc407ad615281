// The still screen against a screenshot portal of the test's own on a private
// D-Bus session bus: each way the desktop can answer, or not answer.

#include "platform/system/still_screen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/system/tests/fake_portal.h"
#include "platform/system/tests/temp_home.h"

namespace sys {
namespace {

// Knows a still by its shape alone: a visible top-level window that covers exactly the primary
// screen. Any other window of that geometry would be counted as well.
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

// One home and one bus serve the whole suite, while each test gets its own portal object and
// connection, so no answer or recorded request passes from one test to the next.
class StillScreenTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The home comes first because the bus is built on its directory; the teardown deletes them in
    // the opposite order.
    home = new TempHome;
    bus = new PrivateBus(home->dir);
  }
  static void TearDownTestSuite() {
    delete bus;
    delete home;
  }
  void SetUp() override {
    // A fatal failure here keeps the test body from running against a bus that is not there.
    ASSERT_TRUE(bus->up()) << "dbus-daemon did not start";
    // The portal's own named connection. The name must be given up again in TearDown, or the next
    // test would be handed this same connection instead of a new one.
    portalBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "fake-portal"));
    ASSERT_TRUE(portalBus->isConnected());
  }
  void TearDown() override {
    portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    portalBus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    // Our handle goes before the name is disconnected, since Qt keeps a connection open while a
    // QDBusConnection still refers to it.
    portalBus.reset();
    QDBusConnection::disconnectFromBus("fake-portal");
    // The deadlines outlive a test, so the short one set for the silent portal must not carry
    // over.
    testing::setScreenshotDeadlines(10'000, 60'000);
  }
  // Puts the fake portal on the bus; a test that leaves this out runs with nobody owning the
  // portal's name. The object is registered before the name, so whoever finds the name finds the
  // object too. SubPath also hands the portal calls to paths below its own.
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
    // At scale 2 the block covers pixels 20 to 21 across and 40 to 41 down, which is the one point
    // (10, 20) once brought back to the screen's size; its neighbour (11, 20) stays grey.
    for (int y = 0; y < scale; ++y)
      for (int x = 0; x < scale; ++x)
        picture.setPixel(10 * scale + x, 20 * scale + y, qRgb(0x12, 0x34, 0x56));
    // PNG loses nothing, so the colours can be compared exactly.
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
    // Written anew for each case, as the still is expected to have deleted the last one.
    writePicture(c.scale);
    {
      // The inner scope ends the still, so that what follows sees the screen after its release.
      StillScreen still;
      ASSERT_TRUE(still.shown()) << static_cast<int>(still.failure());
      EXPECT_EQ(portal.options.value("interactive"), QVariant(false));
      EXPECT_FALSE(portal.options.value("handle_token").toString().isEmpty());
      EXPECT_EQ(screenPixel(10, 20), gdi::RGB(0x12, 0x34, 0x56));
      EXPECT_EQ(screenPixel(11, 20), gdi::RGB(0x80, 0x80, 0x80));
      EXPECT_EQ(stillWindows(), 1);
      EXPECT_FALSE(QFile::exists(portal.pictureFile)); // made for this pick alone
    }
    // Gives Qt a turn to finish what closing the window left to the event loop.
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
  // One picture does for all the cases, since none of them may show it.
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
  // Without servePortal the bus has no portal at all; the reason is the same as for a portal that
  // lacks the screenshot method.
  StillScreen still;
  EXPECT_EQ(still.failure(), ScreenPictureFailure::NoPortal);
  EXPECT_EQ(stillWindows(), 0);
}

// A portal that never answers: the wait ends at the deadline and the request
// is withdrawn.
TEST_F(StillScreenTest, APortalThatNeverAnswersIsLeftAtTheDeadline) {
  servePortal();
  portal.behaviour = Portal::NeverAnswers;
  // Only the second deadline is cut, to 200, so the test need not sit out the usual 60'000.
  testing::setScreenshotDeadlines(10'000, 200);
  {
    StillScreen still;
    EXPECT_EQ(still.failure(), ScreenPictureFailure::NoAnswer);
  }
  // Proves that the request reached the portal, so the path compared below is a real one.
  ASSERT_FALSE(portal.requestPath.isEmpty());
  // The withdrawal arrives through the event loop, so events are pumped until it is seen, for five
  // seconds at most. The list must then hold that one path, once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (portal.closed.isEmpty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(portal.closed, QStringList{portal.requestPath});
  EXPECT_EQ(stillWindows(), 0);
}

} // namespace
} // namespace sys
