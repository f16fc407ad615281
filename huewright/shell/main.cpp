// Huewright's process: the form runtime, the component runtime on the UI
// thread, and the program's Main; the runtime's loop then runs until the
// last window is gone or the program ends.

#include "huewright/shell/program.h"
#include "platform/com/activation.h"
#include "platform/forms/runtime.h"
#include "platform/forms/third_party_leaks.h"

// The leak checker of a sanitizer build looks here for what not to report.
extern "C" const char* __lsan_default_suppressions() {
  return forms::kThirdPartyLeaks;
}

int main(int argc, char** argv) {
  forms::Application app(argc, argv);
  forms::setAppTitle("Huewright");
  CoInitialize(nullptr);
  huewright::Main();
  const int code = forms::Run();
  CoUninitialize();
  return code;
}
