#include "platform/forms/private_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

namespace {

// The settings manager's own connection, kept open: the settings last as long
// as their owner does.
struct DesktopSettings {
  Display* display = nullptr;
  Window window = 0;
  uint32_t serial = 0;
};

DesktopSettings& desktopSettings() {
  static DesktopSettings s;
  return s;
}

// The settings as the XSETTINGS protocol lays them out: Xft/DPI alone, an
// integer in 1024ths of a dot per inch.
std::vector<unsigned char> settingsBlock(int dpi, uint32_t serial) {
  std::vector<unsigned char> b;
  auto u8 = [&](unsigned v) { b.push_back(static_cast<unsigned char>(v)); };
  auto u16 = [&](unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      u8((v >> (8 * i)) & 0xFF);
  };
  const std::string name = "Xft/DPI";
  u8(0); // LSBFirst
  u8(0), u8(0), u8(0);
  u32(serial);
  u32(1); // one setting
  u8(0);  // an integer
  u8(0);
  u16(static_cast<unsigned>(name.size()));
  for (char c : name)
    u8(static_cast<unsigned char>(c));
  while (b.size() % 4)
    u8(0);
  u32(serial); // when it last changed
  u32(static_cast<uint32_t>(dpi * 1024));
  return b;
}

void writeSettings(DesktopSettings& s, int dpi) {
  const Atom settings = XInternAtom(s.display, "_XSETTINGS_SETTINGS", False);
  const std::vector<unsigned char> block = settingsBlock(dpi, ++s.serial);
  XChangeProperty(s.display, s.window, settings, settings, 8, PropModeReplace, block.data(),
                  static_cast<int>(block.size()));
  XSync(s.display, False);
}

} // namespace

bool startDesktopSettings(int dpi) {
  DesktopSettings& s = desktopSettings();
  if (s.display) return false;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return false;
  const Atom selection = XInternAtom(s.display, "_XSETTINGS_S0", False);
  if (XGetSelectionOwner(s.display, selection) != 0) return false;
  const Window root = DefaultRootWindow(s.display);
  s.window = XCreateSimpleWindow(s.display, root, 0, 0, 1, 1, 0, 0, 0);
  writeSettings(s, dpi);
  XSetSelectionOwner(s.display, selection, s.window, CurrentTime);
  // Those who watch for a manager hear of it, as the protocol asks.
  XClientMessageEvent m{};
  m.type = ClientMessage;
  m.window = root;
  m.message_type = XInternAtom(s.display, "MANAGER", False);
  m.format = 32;
  m.data.l[0] = CurrentTime;
  m.data.l[1] = static_cast<long>(selection);
  m.data.l[2] = static_cast<long>(s.window);
  XSendEvent(s.display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&m));
  XSync(s.display, False);
  return XGetSelectionOwner(s.display, selection) == s.window;
}

bool changeDesktopDpi(int dpi) {
  DesktopSettings& s = desktopSettings();
  if (!s.display) return false;
  writeSettings(s, dpi);
  return setDesktopDpi(dpi);
}

} // namespace forms::testing
