#pragma once
// The runtime around the forms: the application and its event loop, End,
// DoEvents, message boxes, the Screen object, and the window services the
// program calls by their system names (ReleaseCapture, SendMessageA,
// SetWindowRgn, SetWindowPos).

#include <cstdint>
#include <exception>
#include <string>

#include "platform/forms/types.h"

namespace forms {

class Control;
class Form;

// Made once by main before any form: Qt on xcb (or offscreen for tests), at
// the desktop's scale rounded to a whole factor, fonts at 96 dots per inch.
class Application {
public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
};

// Runs the event loop until no form is loaded or End is called; 0 then.
int Run();
// Ends the program at once: every form goes without its unload events, no
// further handler runs, and Run returns.
void End();
bool ended();
// Handles the events waiting now.
void DoEvents();
// The title of message boxes without one (App.Title).
const std::string& AppTitle();
void setAppTitle(const std::string& title);

// Message boxes.
constexpr int32_t vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3,
                  vbYesNo = 4, vbRetryCancel = 5;
constexpr int32_t vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64;
constexpr int32_t vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512;
constexpr int16_t vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6,
                  vbNo = 7;
int16_t MsgBox(const std::string& prompt, int32_t buttons = vbOKOnly,
               const std::string& title = std::string());

// How an error that escaped an event handler is reported: a message box
// "Run-time error N: text". The runtime calls it; the program may too.
void reportError(const std::exception& error);

// The Screen object.
struct Screen {
  static float Width();  // twips
  static float Height(); // twips
  static float TwipsPerPixelX() { return kTwipsPerPixel; }
  static float TwipsPerPixelY() { return kTwipsPerPixel; }
  static int16_t MousePointer();
  static void setMousePointer(int16_t pointer); // vbHourglass shows the busy cursor
};

// Window services.
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_PRINT = 0x0317;
constexpr intptr_t HTCAPTION = 2;
constexpr intptr_t PRF_CHECKVISIBLE = 0x1, PRF_NONCLIENT = 0x2, PRF_CLIENT = 0x4,
                   PRF_ERASEBKGND = 0x8, PRF_CHILDREN = 0x10, PRF_OWNED = 0x20;
const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});
constexpr uint32_t SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2;

int ReleaseCapture();
// WM_NCLBUTTONDOWN with HTCAPTION moves the window with the mouse until the
// button is released; WM_PAINT and WM_PRINT (wParam a device context) draw
// the window (with PRF_CHILDREN its children, hidden or not) into it.
intptr_t SendMessageA(HWND hwnd, uint32_t message, intptr_t wParam, intptr_t lParam);
// Gives a form or a control a window region: only its pixels are drawn and
// only they take the mouse and drops. The window owns the region from then
// on; a null region restores the rectangle. 1 on success.
int SetWindowRgn(HWND hwnd, gdi::HRGN region, gdi::BOOL redraw);
// The same outline traced at `scale` device pixels to a pixel (its rectangles
// in those device pixels), for a window given its region just before: where
// the screen's scale is a multiple of `scale` the window is drawn, and on the
// screen shaped, by it, within its region, and at a scale in between by the
// device pixels whose centres it holds; the mouse and drops still go by the
// region. It is kept for a later change of the screen's scale. The window
// owns the region from then on; SetWindowRgn drops it. 1 where it is kept, 0
// where the window has no region or the outline is empty.
int SetWindowFineRgn(HWND hwnd, gdi::HRGN region, int scale);
gdi::BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);

Control* controlFromHwnd(HWND hwnd);
Form* formFromHwnd(HWND hwnd);

} // namespace forms
