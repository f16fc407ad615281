/*
 * Keeps one stamp per file in shellState.knownFiles. Reads and writes go through keyOf, so paths
 * that end at the same file share one entry, and a later stamp replaces the earlier one.
 */
#include "huewright/core/known_files.h"

#include "huewright/core/program_state.h"
#include "platform/system/files.h"

namespace huewright {

namespace {
std::string keyOf(const std::string& path) {
  return atomicfile::finalTarget(sys::resolvePath(path));
}
} // namespace

void rememberFile(const std::string& path, const atomicfile::Stamp& stamp) {
  shellState.knownFiles[keyOf(path)] = stamp;
}

void rememberFileAsItIs(const std::string& path) {
  rememberFile(path, atomicfile::stampOf(sys::resolvePath(path)));
}

bool isKnownFile(const std::string& path) {
  return shellState.knownFiles.count(keyOf(path)) != 0;
}

atomicfile::Stamp knownStamp(const std::string& path) {
  // Uses find, because operator[] would add an entry and make isKnownFile answer true afterwards.
  const auto known = shellState.knownFiles.find(keyOf(path));
  return known == shellState.knownFiles.end() ? atomicfile::Stamp{} : known->second;
}

} // namespace huewright
