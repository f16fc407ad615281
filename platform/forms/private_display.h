#pragma once
// A private X server for the tests and benchmarks that need a real display: an
// Xvfb that picks a free display number itself, waited for with a deadline, and
// stopped when the process exits. Qt is then pointed at it (xcb), and programs
// started from here find it through DISPLAY.

namespace forms::testing {

// False when the server did not come up within the deadline.
bool startPrivateXvfb(const char* screen = "1024x768x24");

// Says to the programs on the display, as a desktop does through the X
// resources, how many dots per inch its fonts take (Xft.dpi): 192 is a scale
// of 2. False when the display cannot be reached.
bool setDesktopDpi(int dpi);

// Runs a desktop settings manager (XSETTINGS) on the display for the rest of
// the process, as a desktop does, with its Xft/DPI at `dpi`: Qt takes its
// scale from it at start (144 is 1.5) and follows its changes while it runs.
// False when the display cannot be reached or another manager runs.
bool startDesktopSettings(int dpi);
// The desktop's scale changed, as when the user picks another: the settings
// manager's Xft/DPI and the X resources' Xft.dpi. False without a manager.
bool changeDesktopDpi(int dpi);

} // namespace forms::testing
