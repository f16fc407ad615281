// Entry names from a hostile archive, checked for where they would be extracted. A name the
// check lets through must name a file inside the folder, whichever separators it uses and
// resolved as the write resolves it, following the links already there: the folder holds
// links that lead up, to the root, to itself and nowhere.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tessaryxml/zip/archive/extraction_path.h"

using namespace tessaryxml;
namespace fs = std::filesystem;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

fs::path sandboxRoot;

void removeSandbox() {
  std::error_code ignored;
  fs::remove_all(sandboxRoot, ignored);
}

// The folder names are extracted into, made once per run and removed at its end.
std::string makeSandbox() {
  char pattern[] = "/tmp/zip_entry_name_XXXXXX";
  check(mkdtemp(pattern) != nullptr);
  sandboxRoot = pattern;
  std::atexit(removeSandbox);
  const fs::path inside = sandboxRoot / "inside";
  fs::create_directories(inside / "sub");
  fs::create_directory_symlink("..", inside / "up");
  fs::create_directory_symlink("/", inside / "root");
  fs::create_directory_symlink(".", inside / "self");
  fs::create_directory_symlink("../missing", inside / "gone");
  return fs::canonical(inside).string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = makeSandbox();
  const std::string name(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  if (!staysInsideFolder(name.c_str(), folder)) return 0;
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  check(!path.empty() && path[0] != '/');
  check(!(path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))));
  for (const fs::path& part : fs::path(path))
    check(part != "..");
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::path(folder) / path, error);
  if (!error) check(resolved.string().rfind(folder + "/", 0) == 0);
  return 0;
}
