#include "platform/forms/private_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Last: its macros (None, Bool) clash with everything else.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace forms::testing {

namespace {

pid_t gXvfb = 0;

void stopXvfb() {
  if (gXvfb > 0) {
    kill(gXvfb, SIGTERM);
    int status = 0;
    waitpid(gXvfb, &status, 0);
    gXvfb = 0;
  }
}

} // namespace

bool startPrivateXvfb(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  gXvfb = fork();
  if (gXvfb < 0) return false;
  if (gXvfb == 0) {
    close(fds[0]);
    // The server's own chatter (display numbers in use) is no one's business.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::atexit(stopXvfb);
  // The server writes its display number once it listens.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char c;
  while (std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return false;
  const std::string display = ":" + number;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Display* d = XOpenDisplay(display.c_str())) {
      XCloseDisplay(d);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool setDesktopDpi(int dpi) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "RESOURCE_MANAGER", False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()),
                  static_cast<int>(resources.size()));
  XCloseDisplay(d); // the server keeps it: it never resets (-noreset)
  return true;
}

} // namespace forms::testing
