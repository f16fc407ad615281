#pragma once
// The Debian package that holds a file, as dpkg-query reports it. dpkg-query may warn on
// its error stream (a package whose file list is missing, say) and still succeed, so only
// the line that names the file is read.

#include <string>

#include "tests/run_command.h"

namespace package_owner {

// "pkg[:arch][, other]: /path" -> "pkg"; "" when no package holds the file.
inline std::string owner(const std::string& path) {
  std::string out;
  if (run_command::run("dpkg-query -S '" + path + "'", &out) != 0) return "";
  const std::string tail = ": " + path;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line.size() <= tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail))
      continue;
    if (line.rfind("dpkg-query:", 0) == 0) continue;
    const std::string names = line.substr(0, line.size() - tail.size());
    return names.substr(0, names.find_first_of(":,"));
  }
  return "";
}

} // namespace package_owner
