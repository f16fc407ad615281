/*
 * Finds the program's and the user's folders, and reads, lists and writes files whose names may
 * come with backslashes or in the wrong case. joinPath only edits text, whereas resolvePath looks
 * at the disk to find the real spelling. fileExists and listFiles resolve their argument
 * themselves; readWholeFile and writeFileAtomically use the path as given, so callers resolve
 * first where case may differ.
 */
#include "platform/system/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file/atomic_file.h"

namespace sys {

namespace fs = std::filesystem;

// A non-empty HUEWRIGHT_HOME wins and loses its trailing slashes, except that "/" stays. Otherwise
// the folder comes from the running executable's link, or is "." if that cannot be read.
std::string AppPath() {
  if (const char* home = std::getenv("HUEWRIGHT_HOME"); home && *home) {
    std::string p = home;
    while (p.size() > 1 && p.back() == '/')
      p.pop_back();
    return p;
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : programFilesFolder(exe.parent_path().string());
}

// Swaps a trailing HW_INSTALL_DIR for HW_DATA_DIR. If these were "bin" and "share/app", "/opt/bin"
// would give "/opt/share/app"; "/opt/mybin" would stay, since the leading slash demands a whole
// folder name.
std::string programFilesFolder(const std::string& programFolder) {
  const std::string installed = "/" HW_INSTALL_DIR;
  // Must come before the subtraction, which would wrap around for a shorter path.
  if (programFolder.size() < installed.size()) return programFolder;
  const size_t prefix = programFolder.size() - installed.size();
  if (programFolder.compare(prefix, installed.size(), installed) != 0) return programFolder;
  return programFolder.substr(0, prefix) + "/" HW_DATA_DIR;
}

std::string xdgFolder(const char* variable, const char* fallback) {
  // A relative value is ignored just like an unset one.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
    home = user->pw_dir; // a session started without HOME
  } else {
    home = "/";
  }
  return joinPath(home, fallback);
}

std::string userDataFolder() {
  return joinPath(xdgFolder("XDG_DATA_HOME", ".local/share"), "huewright");
}

std::string makeUserFolder(const std::string& name) {
  std::string folder = joinPath(userDataFolder(), name);
  std::error_code ec;
  // The error is dropped and the path returned regardless, so a failure shows up when the caller
  // uses the folder.
  fs::create_directories(folder, ec);
  return folder;
}

namespace {
std::string lower(std::string s) {
  // The unsigned char parameter keeps bytes above 127 in the range tolower accepts.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
} // namespace

// Leading slashes of name are dropped, so it can't restart at the root: "a\b\" and "\c" give
// "a/b/c". If either side is empty, the other is returned alone.
std::string joinPath(const std::string& folder, const std::string& name) {
  std::string f = folder, n = name;
  std::replace(f.begin(), f.end(), '\\', '/');
  std::replace(n.begin(), n.end(), '\\', '/');
  while (f.size() > 1 && f.back() == '/')
    f.pop_back();
  const size_t start = n.find_first_not_of('/');
  n = start == std::string::npos ? std::string() : n.substr(start);
  if (f.empty()) return n;
  if (n.empty()) return f;
  return f == "/" ? f + n : f + "/" + n;
}

// Walks the path part by part, preferring an exact match and then the first directory entry equal
// but for case. With "help/index.html" on disk, "Help\INDEX.html" finds it. A part with no match
// is kept as written, so the path of a file yet to be created still comes back.
std::string resolvePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty()) return p;
  fs::path result = p[0] == '/' ? fs::path("/") : fs::path();
  std::error_code ec;
  for (const fs::path& part : fs::path(p).relative_path()) {
    const fs::path exact = result / part;
    // Directory iteration does not list "." and "..", so they are taken as they are.
    if (fs::exists(exact, ec) || part == "." || part == "..") {
      result = exact;
      continue;
    }
    // At the start of a relative path nothing has been collected yet, and the search needs a real
    // folder name.
    const fs::path folder = result.empty() ? fs::path(".") : result;
    fs::path found;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (lower(entry.path().filename().string()) == lower(part.string())) {
        found = entry.path().filename();
        break;
      }
    }
    result /= found.empty() ? part : found;
  }
  return result.string();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(resolvePath(path), ec);
}

// On failure bytes is empty and the optional outputs hold the cause; on success those outputs are
// left untouched.
bool readWholeFile(const std::string& path, std::string& bytes, std::string* reason,
                   int* errorCode) {
  auto fail = [&](int code, const char* why = nullptr) {
    if (reason) *reason = why ? why : std::strerror(code);
    if (errorCode) *errorCode = code;
    return false;
  };
  bytes.clear();
  // Non-blocking, so a pipe without a writer cannot keep the caller waiting.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // Zeroed so that a mode of 0 below means fstat itself failed, as opposed to a file of the wrong
  // kind.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Saved before close, which may overwrite errno.
    const int code = errno;
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    if (folder) return fail(EISDIR);
    return st.st_mode ? fail(EINVAL, "it is not a regular file") : fail(code);
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      close(fd);
      // Drops what was read so far, so that a partial file is not taken for a whole one.
      bytes.clear();
      return fail(code);
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Only the latest star is remembered; on a mismatch it swallows one more character and matching
// resumes after it. For "xaab" and "*ab", the first "a" matches but "b" meets the second "a", so
// mark moves to 2 and "ab" then fits.
bool matchesPattern(const std::string& name, const std::string& pattern) {
  // Wildcard match without regard to case; "*" spans any run, "?" one char.
  size_t n = 0, p = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                  std::tolower(static_cast<unsigned char>(name[n])))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  // Stars left at the end match nothing, so "a**" accepts "a".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

// Returns bare names without the folder and does not enter subfolders. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(resolvePath(folder), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (matchesPattern(name, pattern)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), fileNameOrder);
  return names;
}

// Names that differ only in case fall back to a byte comparison, putting "A.txt" before "a.txt",
// so the order doesn't depend on how the directory was read.
bool fileNameOrder(const std::string& a, const std::string& b) {
  const std::string la = lower(a), lb = lower(b);
  return la != lb ? la < lb : a < b;
}

// error is written only on failure, so an old message in it survives a success.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  const atomicfile::Result written = atomicfile::replace(path, bytes);
  if (!written && error) *error = written.reason();
  return static_cast<bool>(written);
}

} // namespace sys
