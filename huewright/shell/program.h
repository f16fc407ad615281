#pragma once
// The program's entry and end: Main opens the splash window, whose timer
// opens the main window; the main window's unload ends the program.

#include <functional>

#include "platform/forms/runtime.h"

namespace huewright {

// Main, the program's only entry: splashMode 1, the splash shown modeless.
void Main();

// How the program ends at once after the main window stored its settings
// (the runtime's End); tests replace it to keep their runtime.
inline std::function<void()> endProgram = [] { forms::End(); };

} // namespace huewright
