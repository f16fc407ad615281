/*
 * Picks the paths of the two store files from the environment, with a fallback for each, and reads
 * the read-only switch, asking the environment again on every call.
 */
#include "platform/registry/key_store.h"

#include <cstdlib>
#include <string_view>

#ifndef TESSARY_SYSTEM_STORE
#define TESSARY_SYSTEM_STORE "/usr/local/var/lib/tessary/registry.txt"
#endif

namespace registry {
namespace {

// Unset and empty variables look alike to the callers, so both lead to the default.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

} // namespace

std::string userStorePath() {
  std::string path = env("TESSARY_REGISTRY");
  if (!path.empty()) return path;
  std::string data = env("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = env("HOME");
    // Without HOME the store lies below the working directory, in ./.local/share.
    data = (home.empty() ? std::string(".") : home) + "/.local/share";
  }
  return data + "/tessary/registry.txt";
}

std::string systemStorePath() {
  std::string path = env("TESSARY_REGISTRY_SYSTEM");
  if (!path.empty()) return path;
  return TESSARY_SYSTEM_STORE;
}

bool storeReadOnly() {
  return std::string_view(env("TESSARY_REGISTRY_READONLY")) == "1";
}

} // namespace registry
