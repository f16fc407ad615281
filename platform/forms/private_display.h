#pragma once
// A private X server for the tests and benchmarks that need a real display: an
// Xvfb that picks a free display number itself, waited for with a deadline, and
// stopped when the process exits. Qt is then pointed at it (xcb), and programs
// started from here find it through DISPLAY.

namespace forms::testing {

// False when the server did not come up within the deadline.
bool startPrivateXvfb(const char* screen = "1024x768x24");

} // namespace forms::testing
