#include "huewright/shell/program.h"

#include "huewright/shell/shell_state.h"
#include "huewright/shell/splash_window.h"

namespace huewright {

void Main() {
  splashMode = 1;
  splashWindow()->Show();
  splashWindow()->Refresh();
}

} // namespace huewright
