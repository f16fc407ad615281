#pragma once
// Leaks inside third-party libraries (fontconfig's caches, Qt's plugin
// loader, the X libraries, D-Bus) are not ours to fix; none of ours is
// suppressed. Every program that runs the form runtime under the leak checker
// answers its suppression hook with this list:
//   extern "C" const char* __lsan_default_suppressions() { return forms::kThirdPartyLeaks; }

namespace forms {

inline constexpr const char* kThirdPartyLeaks =
    "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libQt6Core.so\n"
    "leak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libQt6XcbQpa.so\n"
    "leak:libqxcb.so\nleak:libqoffscreen.so\nleak:libX11.so\nleak:libxcb.so\n"
    "leak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libQt6DBus.so\n";

} // namespace forms
