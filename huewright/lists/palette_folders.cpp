#include "huewright/lists/palette_folders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "huewright/lists/palette_file.h"
#include "platform/system/files.h"

namespace huewright {

namespace fs = std::filesystem;

namespace {

bool isFullPath(const std::string& entry) {
  return entry.find('/') != std::string::npos;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A path as it lies on disk: its letter case found, made absolute and plain.
fs::path plainPath(const std::string& path) {
  std::error_code ec;
  return fs::absolute(sys::resolvePath(path), ec).lexically_normal();
}

// Two paths name the same file (or the same file to be made) when they agree
// once links are followed.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

} // namespace

std::string PaletteFolders::path(const std::string& entry) const {
  if (isFullPath(entry)) return entry;
  std::string inInstall = sys::joinPath(install, entry);
  if (isBuiltInPalette(entry)) return inInstall;
  const std::string inUser = sys::joinPath(user, entry);
  return sys::fileExists(inUser) || !sys::fileExists(inInstall) ? inUser : inInstall;
}

std::string PaletteFolders::pathToWrite(const std::string& entry) const {
  if (isFullPath(entry)) return entry;
  if (isBuiltInPalette(entry)) return sys::joinPath(install, entry); // refused by every writer
  std::error_code ec;
  fs::create_directories(user, ec);
  return sys::joinPath(user, entry);
}

std::string PaletteFolders::entry(const std::string& path) const {
  const fs::path file = plainPath(path);
  std::string name = file.filename().string();
  if (!name.empty() && sameFile(plainPath(this->path(name)), file)) return name;
  return file.string();
}

std::vector<std::string> PaletteFolders::list() const {
  std::vector<std::string> names;
  std::set<std::string> taken; // the user's names, which stand in for the install's
  for (const std::string& name : sys::listFiles(user, "*.pal")) {
    if (isBuiltInPalette(name)) continue;
    names.push_back(name);
    taken.insert(lower(name));
  }
  for (const std::string& name : sys::listFiles(install, "*.pal"))
    if (!taken.count(lower(name))) names.push_back(name);
  std::sort(names.begin(), names.end(), sys::fileNameOrder);
  return names;
}

PaletteFolders paletteFolders() {
  return {sys::joinPath(sys::userDataFolder(), kPaletteFolderName),
          sys::joinPath(sys::AppPath(), kPaletteFolderName)};
}

} // namespace huewright
