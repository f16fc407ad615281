// main of the tests that need a Qt application: on the offscreen platform, or
// (built with HW_TEST_XVFB) on xcb against a private Xvfb that it starts first
// (a free display chosen by the server itself) and waits for with a deadline;
// a server that does not come up fails the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/forms/private_display.h"
#include "platform/forms/runtime.h"

// Leaks inside third-party libraries (fontconfig's caches, Qt's plugin
// loader, the X libraries) are not ours to fix; none of ours is suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libQt6Core.so\n"
         "leak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libQt6XcbQpa.so\n"
         "leak:libqxcb.so\nleak:libqoffscreen.so\nleak:libX11.so\nleak:libxcb.so\n"
         "leak:libdbus-1.so\nleak:libglib-2.0.so\n";
}

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
#ifdef HW_TEST_XVFB
  if (!forms::testing::startPrivateXvfb()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("HW_TEST_XVFB", "1", 1);
#else
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
  forms::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
