// The settings store reads a text file the user (or anything else) may have
// edited: whatever it holds, reading must not crash, and a store that was read
// must take a write and give the value back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/settings.h"

namespace {

const std::string& storeFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/settings-fuzz.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("XDG_CONFIG_HOME", folder, 1);
    return sys::settingsFilePath("fuzzapp");
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = storeFile();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::remove(path + ".damaged");
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  sys::reloadSettings();
  (void)sys::GetSetting("fuzzapp", "Settings", "SliderMode", "1");
  (void)sys::GetSetting("fuzzapp", "Colors", "colexports(0)", "");
  (void)sys::takeSettingsProblem();
  const std::string value(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  if (sys::SaveSetting("fuzzapp", "Section \\ [x]", "Key = 1", value)) {
    sys::reloadSettings();
    if (sys::GetSetting("fuzzapp", "section \\ [X]", "key = 1", "?") != value) std::abort();
  }
  return 0;
}
