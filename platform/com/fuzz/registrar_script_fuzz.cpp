// Fuzz target: the registrar's script reader, run against a temporary store
// in both directions.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/com/registrar.h"

namespace {

std::string& storeFolder() {
  static std::string folder;
  return folder;
}

// The store's folder goes when the run ends, so runs leave nothing behind.
void removeStore() {
  std::error_code ec;
  std::filesystem::remove_all(storeFolder(), ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    char dir[] = "/tmp/registrar-fuzz-XXXXXX";
    if (!mkdtemp(dir)) return false;
    storeFolder() = dir;
    std::atexit(removeStore);
    setenv("TESSARY_REGISTRY", (storeFolder() + "/user.txt").c_str(), 1);
    setenv("TESSARY_REGISTRY_SYSTEM", (storeFolder() + "/system.txt").c_str(), 1);
    return true;
  }();
  if (!ready) return 0;
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const com::Replacement replacements[] = {{"MODULE", "/opt/lib/x.so"}};
  com::runRegistryScript(script, replacements, true);
  com::runRegistryScript(script, replacements, false);
  return 0;
}
