// tessary-regsvr [-u] [--system] path/to/library.so
//
// Registers (or with -u unregisters) an in-process server by calling its
// DllRegisterServer (DllUnregisterServer). Classes go to the user's classes,
// or with --system to the machine's. Exit codes: 0 done, 1 usage, 2 the
// library does not load, 3 it lacks the entry point, 4 the entry point failed.
//
// A registration deletes keys and makes them again, one change at a time, so
// two runs at once on one store would trip over each other's half-made keys:
// each run holds the stores it writes for its whole length, and a second run
// waits for the first.

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file/atomic_file.h"
#include "platform/com/activation.h"
#include "platform/com/registrar.h"
#include "platform/registry/key_store.h"
#include "platform/registry/registry.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tessary-regsvr [-u] [--system] path/to/library.so\n");
  return 1;
}

// The folder of a store file, made when missing (as its first write would).
std::string storeFolder(const std::string& storeFile) {
  const std::filesystem::path folder = std::filesystem::path(storeFile).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.empty() ? "." : folder.string();
}

} // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool system = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-u") {
      unregister = true;
    } else if (arg == "--system") {
      system = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";

  // Always in this order, so that two runs never each hold what the other waits for.
  const atomicfile::FolderLock userStore(storeFolder(registry::userStorePath()));
  std::optional<atomicfile::FolderLock> machineStore;
  if (system) machineStore.emplace(storeFolder(registry::systemStorePath()));

  HKEY machineClasses = nullptr;
  if (system) {
    // The library writes to HKEY_CLASSES_ROOT; point that at the machine's
    // classes for this process.
    const LONG rc =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes", 0, KEY_READ, &machineClasses);
    const LONG overridden =
        rc == ERROR_SUCCESS ? RegOverridePredefKey(HKEY_CLASSES_ROOT, machineClasses) : rc;
    if (overridden != ERROR_SUCCESS) {
      std::fprintf(stderr, "tessary-regsvr: cannot reach the machine's classes: %s\n",
                   com::describeHresult(HRESULT_FROM_WIN32(overridden)).c_str());
      return 4;
    }
  }

  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    std::fprintf(stderr, "tessary-regsvr: cannot load %s: %s\n", path.c_str(),
                 why ? why : "unknown error");
    return 2;
  }
  auto function = reinterpret_cast<HRESULT (*)()>(dlsym(library, entry));
  if (!function) {
    std::fprintf(stderr, "tessary-regsvr: %s has no %s entry point\n", path.c_str(), entry);
    dlclose(library);
    return 3;
  }
  const HRESULT hr = function();
  int status = 0;
  if (SUCCEEDED(hr)) {
    std::printf("tessary-regsvr: %s in %s succeeded.\n", entry, path.c_str());
  } else {
    std::fprintf(stderr, "tessary-regsvr: %s in %s failed: %s\n", entry, path.c_str(),
                 com::describeHresult(hr).c_str());
    status = 4;
  }
  if (machineClasses) {
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(machineClasses);
  }
  return status;
}
