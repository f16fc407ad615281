#pragma once
// The tests' hands on the Wayland desktop of tests/wayland/desktop-session: a
// pointer and a keyboard that the compositor itself drives, so that every
// press and motion takes the way a user's takes, through the compositor's
// pointer focus, grabs and stacking, and only then to XWayland. wayvnc asks
// sway for a virtual pointer and keyboard and moves them as a remote
// framebuffer client says (RFC 6143); we are that client, on the local socket
// named by DESKTOP_INPUT: version 3.8, no security, then pointer and key
// events only. Positions are the output's pixels.

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace desktop_input {

class DesktopInput {
public:
  DesktopInput() {
    const char* path = std::getenv("DESKTOP_INPUT");
    if (!path || std::strlen(path) >= sizeof(sockaddr_un::sun_path)) return;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A wayvnc that stops answering fails the test rather than holding it.
    const timeval limit{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !handshake())
      close();
  }
  ~DesktopInput() { close(); }
  DesktopInput(const DesktopInput&) = delete;
  DesktopInput& operator=(const DesktopInput&) = delete;

  bool ok() const { return fd_ >= 0; }

  void moveTo(int x, int y) {
    x_ = x, y_ = y;
    pointer();
  }
  // Buttons 1 (left) to 3 (right) pressed or released where the pointer is.
  void button(int which, bool down) {
    const uint8_t bit = static_cast<uint8_t>(1u << (which - 1));
    buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
    pointer();
  }
  // A key by its X keysym, pressed or released.
  void key(uint32_t keysym, bool down) {
    const uint8_t event[8] = {4,
                              static_cast<uint8_t>(down),
                              0,
                              0,
                              static_cast<uint8_t>(keysym >> 24),
                              static_cast<uint8_t>(keysym >> 16),
                              static_cast<uint8_t>(keysym >> 8),
                              static_cast<uint8_t>(keysym)};
    send(event, sizeof event);
  }

private:
  int fd_ = -1;
  uint8_t buttons_ = 0;
  int x_ = 0, y_ = 0;

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool send(const void* data, size_t size) {
    const auto* at = static_cast<const uint8_t*>(data);
    while (fd_ >= 0 && size > 0) {
      const ssize_t n = ::send(fd_, at, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += n, size -= static_cast<size_t>(n);
    }
    return fd_ >= 0;
  }
  bool receive(void* data, size_t size) {
    auto* at = static_cast<uint8_t*>(data);
    while (size > 0) {
      const ssize_t n = ::recv(fd_, at, size, 0);
      if (n <= 0) return false;
      at += n, size -= static_cast<size_t>(n);
    }
    return true;
  }
  static uint32_t big32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  // Version, security "none" (1), its result, a shared session, and the
  // server's description of its screen, which we read past.
  bool handshake() {
    char version[12];
    if (!receive(version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0 ||
        !send("RFB 003.008\n", 12))
      return false;
    uint8_t count = 0, types[255];
    if (!receive(&count, 1) || count == 0 || !receive(types, count) ||
        std::memchr(types, 1, count) == nullptr)
      return false;
    const uint8_t none = 1, shared = 1;
    uint8_t result[4];
    if (!send(&none, 1) || !receive(result, 4) || big32(result) != 0 || !send(&shared, 1))
      return false;
    uint8_t screen[24];
    if (!receive(screen, sizeof screen)) return false;
    std::string name(big32(screen + 20), '\0');
    return name.size() < 4096 && receive(name.data(), name.size());
  }
  void pointer() {
    const uint8_t event[6] = {5,
                              buttons_,
                              static_cast<uint8_t>(x_ >> 8),
                              static_cast<uint8_t>(x_),
                              static_cast<uint8_t>(y_ >> 8),
                              static_cast<uint8_t>(y_)};
    send(event, sizeof event);
  }
};

} // namespace desktop_input
