/*
 * Starts the program by showing the splash window, with splashMode set before the window is
 * opened.
 */
#include "huewright/shell/program.h"

#include "huewright/core/program_state.h"
#include "huewright/shell/splash_window.h"

namespace huewright {

void Main() {
  shellState.splashMode = 1;
  splashWindow()->Show();
  splashWindow()->Refresh();
}

} // namespace huewright
