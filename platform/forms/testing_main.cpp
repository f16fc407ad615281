// main of the tests that need a Qt application: on the offscreen platform, or
// (built with HW_TEST_XVFB) on xcb against a private Xvfb that it starts first
// (a free display chosen by the server itself) and waits for with a deadline;
// a server that does not come up fails the run. Built with HW_TEST_DESKTOP, on
// xcb against the X server of the desktop the test was started in (the Wayland
// desktop of tests/wayland/desktop-session), as the program runs there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/forms/runtime.h"

// Last: its macros (None, Bool) clash with everything else.
#include <X11/Xlib.h>

// Leaks inside third-party libraries (fontconfig's caches, Qt's plugin
// loader, the X libraries) are not ours to fix; none of ours is suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libQt6Core.so\n"
         "leak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libQt6XcbQpa.so\n"
         "leak:libqxcb.so\nleak:libqoffscreen.so\nleak:libX11.so\nleak:libxcb.so\n"
         "leak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libQt6DBus.so\n";
}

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

[[maybe_unused]] bool startXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  gXvfb = fork();
  if (gXvfb < 0) return false;
  if (gXvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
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

} // namespace

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
#if defined(HW_TEST_DESKTOP)
  if (!std::getenv("DISPLAY") || !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "no Wayland desktop to run on (see tests/wayland/desktop-session)\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
#else
  // The desktop the tests were started from is not theirs: they see none but their own.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
#ifdef HW_TEST_XVFB
  if (!startXvfb()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("HW_TEST_XVFB", "1", 1);
#else
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
#endif
  forms::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
