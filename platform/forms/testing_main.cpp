// main of the tests that need a Qt application: on the offscreen platform, or
// (built with HW_TEST_XVFB) on xcb against a private Xvfb that it starts first
// (a free display chosen by the server itself) and waits for with a deadline;
// a server that does not come up fails the run. Built with
// HW_TEST_XVFB_HIDPI, the Xvfb is a 3840 x 2160 screen at a scale of 2; built with
// HW_TEST_XVFB_SCALED, a 1920 x 1080 screen at the scale HW_TEST_DPI asks for, which the test
// may change. Built with HW_TEST_DESKTOP, on xcb against the X server of the desktop the test was
// started in (the Wayland desktop of tests/wayland/desktop-session), as the program runs there.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/forms/private_display.h"
#include "platform/forms/runtime.h"
#include "platform/forms/third_party_leaks.h"

extern "C" const char* __lsan_default_suppressions() {
  return forms::kThirdPartyLeaks;
}

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
#if defined(HW_TEST_DESKTOP)
  if (!std::getenv("DISPLAY") || !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "no Wayland desktop to run on (see tests/wayland/desktop-session)\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
#else
  // The desktop the tests were started from is not theirs: they see none but their own.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
#if defined(HW_TEST_XVFB_HIDPI)
  // A 3840 x 2160 screen whose desktop asks for a scale of 2, as a desktop
  // does: through Xft.dpi.
  if (!forms::testing::startPrivateXvfb("3840x2160x24") || !forms::testing::setDesktopDpi(192)) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("HW_TEST_XVFB", "1", 1);
#elif defined(HW_TEST_XVFB_SCALED)
  // A 1920 x 1080 screen whose desktop asks for the scale of HW_TEST_DPI
  // (96 to a scale of 1; 144 is 1.5) through its settings manager and its X
  // resources, as desktops do, and may change it while the test runs.
  const char* dpiText = std::getenv("HW_TEST_DPI");
  const int dpi = dpiText ? std::atoi(dpiText) : 96;
  if (!forms::testing::startPrivateXvfb("1920x1080x24") || !forms::testing::setDesktopDpi(dpi) ||
      !forms::testing::startDesktopSettings(dpi)) {
    std::fprintf(stderr, "Xvfb or its desktop settings did not start\n");
    return 1;
  }
  setenv("HW_TEST_XVFB", "1", 1);
#elif defined(HW_TEST_XVFB)
  if (!forms::testing::startPrivateXvfb()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("HW_TEST_XVFB", "1", 1);
#else
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
#endif
  forms::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
