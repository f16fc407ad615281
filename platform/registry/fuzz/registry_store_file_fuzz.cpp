// Fuzz target: the registry store file reader. Whatever it accepts must
// write back to a text it reads the same way.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/store_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  registry::Key root;
  if (!registry::parseStoreFile(text, "HKEY_CURRENT_USER", root, nullptr)) return 0;
  const std::string written = registry::formatStoreFile(root, "HKEY_CURRENT_USER");
  registry::Key again;
  if (!registry::parseStoreFile(written, "HKEY_CURRENT_USER", again, nullptr) ||
      registry::formatStoreFile(again, "HKEY_CURRENT_USER") != written) {
    std::abort();
  }
  return 0;
}
