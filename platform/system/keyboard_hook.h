#pragma once
// SysHook: reports key presses while another window has the keyboard focus.
// It is installed only while a window asks for it and passes on only the
// keys that window named, so it never sees more than it must (it is no key
// logger). Where X11 runs it listens through the X record extension, on the
// UI thread (no thread of its own); elsewhere, a Wayland session included
// (where XWayland shows it X11 programs' keys only), it sees only the
// program's own key presses.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace sys {

class SysHook {
public:
  SysHook();
  ~SysHook();
  SysHook(const SysHook&) = delete;
  SysHook& operator=(const SysHook&) = delete;

  // The key codes (the runtime's KeyDown codes) to pass on.
  void setKeys(std::set<int16_t> keyCodes) { keys_ = std::move(keyCodes); }
  // 1 when installed; 0 when no key source could be opened.
  int32_t installHook();
  void removeHook();
  bool installed() const { return impl_ != nullptr; }
  bool systemWide() const; // through X11, not only the program's own keys

  std::function<void(int16_t& KeyCode, int16_t Shift)> KeyDown;

  struct Impl;

private:
  void deliver(int16_t keyCode, int16_t shift);
  std::set<int16_t> keys_;
  std::unique_ptr<Impl> impl_;
};

} // namespace sys
