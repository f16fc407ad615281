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

} // namespace forms::testing
