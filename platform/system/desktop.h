#pragma once
// Services of the desktop: the clipboard, opening a file or address with the
// user's program for it, help topics, the screen and the pointer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace sys {

// The runtime's Clipboard object (text and bitmap formats).
struct Clipboard {
  static void Clear();
  static void SetText(const std::string& text);
  static std::string GetText();
  static void SetData(const gdi::Picture& picture); // the bitmap format
  static bool hasBitmap();
};

// Opens file (a path or an address) as the desktop opens it; verb "open" or
// none. Greater than 32 on success, as the system answers; 2 when there is
// no such file.
intptr_t ShellExecuteA(gdi::HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, int showCommand);

// Help: helpFile names "<name>.chm"; its pages are the folder "<name>"
// beside it, with "index.html" and "<topic>.html" for each topic number.
// HH_DISPLAY_TOPIC (0) opens the index, HH_HELP_CONTEXT (15) the topic.
// Returns a non-null handle when a page was opened, null otherwise.
constexpr uint32_t HH_DISPLAY_TOPIC = 0;
constexpr uint32_t HH_HELP_CONTEXT = 15;
gdi::HWND HtmlHelpA(gdi::HWND owner, const char* helpFile, uint32_t command, uintptr_t data);
// The page file HtmlHelpA opens for that command and topic; empty for a
// command it does not know.
std::string helpPagePath(const std::string& helpFile, uint32_t command, uintptr_t data);

// The pointer in screen pixels.
gdi::BOOL GetCursorPos(gdi::POINT* point);
gdi::BOOL SetCursorPos(int x, int y);
// The screen's size in pixels.
int screenWidthPixels();
int screenHeightPixels();
// A Wayland session (WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland): the
// program runs through XWayland there and sees only X11 programs' pixels
// and keys.
bool waylandSession();

namespace testing {
// While it lives, nothing is opened: the pages and addresses are recorded.
class DesktopScript {
public:
  DesktopScript();
  ~DesktopScript();
  DesktopScript(const DesktopScript&) = delete;
  DesktopScript& operator=(const DesktopScript&) = delete;
  const std::vector<std::string>& opened() const;
};
} // namespace testing

} // namespace sys
