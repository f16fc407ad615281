#pragma once
// What tests use of the runtime: a clock that drives timers by hand, message
// boxes and file dialogs that record what they showed and answer as told,
// input injected into any control (through the same routing as real input:
// capture, regions, focus, key preview, drags) and images of forms and
// controls as they are drawn.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/form.h"

namespace forms::testing {

// While it lives, timers run only when advance() is called.
class TestClock {
public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  // Fires every timer that falls due up to now + ms, in time order.
  void advance(int32_t ms);
  int64_t now() const;
};

struct ShownMessageBox {
  std::string prompt;
  int32_t buttons;
  std::string title;
};

// While it lives, message boxes are not shown: each is recorded and answered
// with the next queued answer (the box's default button when none is queued).
class MessageBoxScript {
public:
  MessageBoxScript();
  ~MessageBoxScript();
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;
  void answer(int16_t result);
  const std::vector<ShownMessageBox>& shown() const;
};

struct ShownFileDialog {
  bool save;
  std::string title, fileName, initDir, filter;
  int16_t filterIndex;
};

// While it lives, file dialogs are not shown: each is recorded and answered
// with the next queued choice; with none queued it is cancelled.
class FileDialogScript {
public:
  FileDialogScript();
  ~FileDialogScript();
  FileDialogScript(const FileDialogScript&) = delete;
  FileDialogScript& operator=(const FileDialogScript&) = delete;
  void choose(const std::string& path, int16_t filterIndex = 0); // 0 keeps the index
  void cancel();
  const std::vector<ShownFileDialog>& shown() const;
};

// Mouse input in the control's (form's) own scale units. Buttons stay held
// between press and release, so moves carry them and keep going to the
// pressed control, as real input does.
void press(Control& c, int16_t button, float x, float y, int16_t shift = 0);
void move(Control& c, float x, float y, int16_t shift = 0);
void release(Control& c, int16_t button, float x, float y, int16_t shift = 0);
void click(Control& c, float x, float y, int16_t button = vbLeftButton);
void dblClick(Control& c, float x, float y);
void press(Form& f, int16_t button, float x, float y, int16_t shift = 0);
void move(Form& f, float x, float y, int16_t shift = 0);
void release(Form& f, int16_t button, float x, float y, int16_t shift = 0);
void dblClick(Form& f, float x, float y);
// Drags source (pressing it at its centre) onto target at (x, y) in the
// target's scale and releases there; Drag mode manual sources must start
// the drag in their MouseDown.
void dragAndDrop(Control& source, Control& target, float x, float y);
void dragAndDrop(Control& source, Form& target, float x, float y);

// Keys go to the window's focus, through key preview, as real keys do.
void keyDown(Form& f, int16_t keyCode, int16_t shift = 0);
void keyTap(Form& f, int16_t keyCode, int16_t shift = 0); // down and up
void typeText(Form& f, const std::string& text);
void focus(Control& c);

void keyUp(Form& f, int16_t keyCode, int16_t shift = 0);

// While it lives, every press, release, click and drop the runtime raises on
// a control is written down, as "Image4(1) MouseDown 1".
class EventLog {
public:
  EventLog();
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  const std::vector<std::string>& events() const { return events_; }
  void clear() { events_.clear(); }

private:
  std::vector<std::string> events_;
};

// Runs a function inside the next modal loop, once that form is shown.
void onNextModal(std::function<void(Form&)> action);
void processEvents();

// An image of what the form or control shows now, as 0x00RRGGBB pixels.
struct Snapshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Snapshot&) const = default;
};
Snapshot grab(Form& f);
Snapshot grab(Control& c);
// The size of the cursor shown while a drag is under way (0 x 0 when none).
std::pair<int, int> dragCursorSize();
bool dragActive();

} // namespace forms::testing
