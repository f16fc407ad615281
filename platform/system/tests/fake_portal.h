#pragma once
// A screenshot portal of the test's own, on a private D-Bus session bus: it
// answers each way a desktop can answer, or does not, and says when it was
// asked.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace sys {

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
  QVariantMap options;                            // of the last call
  QString requestPath;                            // the request object it named
  QStringList closed;                             // requests the caller withdrew
  std::chrono::steady_clock::time_point calledAt; // the last Screenshot call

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
    calledAt = std::chrono::steady_clock::now();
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

} // namespace sys
