#include "tessaryxml/zip/archive/extraction_path.h"

#include <filesystem>
#include <system_error>

#include "tessaryxml/base/native_path.h"

namespace tessaryxml {
namespace {

namespace fs = std::filesystem;

bool isDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool hasParentPart(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Whether inner is outer or lies below it; both are canonical.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    // A trailing separator of outer leaves an empty last part.
    if (o->empty()) break;
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

} // namespace

bool staysInsideFolder(const char* name, const std::string& folder) {
  const std::string path = nativePath(name);
  if (path.empty() || path[0] == '/' || isDriveLetter(path) || hasParentPart(path)) return false;
  std::error_code error;
  const fs::path base = fs::canonical(folder, error);
  if (error) return false;
  // The parts already on disk are walked as the write would walk them: a link is followed
  // and must stay inside; one that leads nowhere could still be made to lead out.
  fs::path at = base;
  for (const fs::path& part : fs::path(path)) {
    if (part.empty() || part == ".") continue;
    at /= part;
    const fs::file_status status = fs::symlink_status(at, error);
    if (error && error != std::errc::no_such_file_or_directory) return false;
    if (!fs::exists(status)) break;
    if (!fs::is_symlink(status)) continue;
    at = fs::canonical(at, error);
    if (error || !isWithin(at, base)) return false;
  }
  // A name of no parts, or one that comes back to the folder itself, names no file in it.
  return at != base;
}

} // namespace tessaryxml
