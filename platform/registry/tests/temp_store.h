/*
 * Creates a uniquely named folder, publishes two file paths inside it through environment
 * variables, and undoes both on destruction. The environment belongs to the whole process, so two
 * of these must not overlap: the first to go would unset the other's variables.
 */
#pragma once
// Points both registry files at a fresh temporary folder for one test and
// removes it afterwards.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace registry::testing {

class TempStore {
public:
  TempStore() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "regstore-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    setenv("TESSARY_REGISTRY", userFile().c_str(), 1);
    setenv("TESSARY_REGISTRY_SYSTEM", systemFile().c_str(), 1);
    unsetenv("TESSARY_REGISTRY_READONLY");
  }
  ~TempStore() {
    unsetenv("TESSARY_REGISTRY");
    unsetenv("TESSARY_REGISTRY_SYSTEM");
    unsetenv("TESSARY_REGISTRY_READONLY");
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  const std::string& dir() const { return dir_; }
  std::string userFile() const { return dir_ + "/user/registry.txt"; }
  std::string systemFile() const { return dir_ + "/system/registry.txt"; }
  static void setReadOnly(bool on) {
    if (on) {
      setenv("TESSARY_REGISTRY_READONLY", "1", 1);
    } else {
      unsetenv("TESSARY_REGISTRY_READONLY");
    }
  }
  // A file that cannot be opened reads as an empty string.
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

private:
  std::string dir_;
};

} // namespace registry::testing
