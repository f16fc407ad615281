#pragma once

#include <string>

namespace tessaryxml {

// The component's file names separate folders with "/" or "\"; the system takes "/".
inline std::string nativePath(const char* name) {
  std::string path(name ? name : "");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

} // namespace tessaryxml
