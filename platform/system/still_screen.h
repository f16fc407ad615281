#pragma once
// The screen held still for reading. A Wayland desktop lets no program read
// other programs' pixels (through XWayland we would see only X11 programs);
// it takes a picture of the whole screen for us through its screenshot
// portal instead. While a StillScreen lives, that picture covers the screen
// in a borderless full-screen window of our own, and every read of the screen
// (GetDC(0), GetPixel, BitBlt and StretchBlt from it) reads the picture.

#include <cstdint>
#include <memory>

namespace sys {

// Why the desktop gave no picture.
enum class ScreenPictureFailure {
  None,
  NoPortal,   // no session bus, or no screenshot portal on it
  Refused,    // the user (or the desktop's rules) refused the screenshot
  Failed,     // the portal answered with an error of its own
  NoAnswer,   // no answer before the deadline: the request is withdrawn
  Unreadable, // the picture it named could not be read
};

class StillScreen {
public:
  // Asks the desktop for the picture, not interactively, and waits for it up
  // to a deadline (the desktop may ask the user first); timers and the bus go
  // on meanwhile, user input waits. Our windows hidden just before are first
  // let go by the window manager, so that none is in the picture. On success
  // the picture's window is shown.
  StillScreen();
  // The window closes and the screen is read live again.
  ~StillScreen();
  StillScreen(const StillScreen&) = delete;
  StillScreen& operator=(const StillScreen&) = delete;

  bool shown() const { return failure_ == ScreenPictureFailure::None; }
  ScreenPictureFailure failure() const { return failure_; }
  // The native id of the picture's window (0 while none is shown), for a
  // window that is to stay above it as its dialog.
  uintptr_t windowId() const;

  struct Impl;

private:
  ScreenPictureFailure failure_ = ScreenPictureFailure::None;
  std::unique_ptr<Impl> impl_;
};

namespace testing {
// The deadlines for the portal's reply to the call and for its answer, in
// milliseconds; tests of a portal that never answers shorten them.
void setScreenshotDeadlines(int replyMs, int answerMs);
} // namespace testing

} // namespace sys
