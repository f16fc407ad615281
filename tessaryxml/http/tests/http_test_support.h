#pragma once

#include <string>

#include "tessaryxml/base/data_buffer.h"

namespace tessaryxml::testing {

inline std::string bytes(const DataBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.getSize());
}

inline bool contains(const std::string& all, const std::string& part) {
  return all.find(part) != std::string::npos;
}

// The loopback proxy adds this header to every request it forwards.
inline bool viaProxy(const std::string& echo) {
  return contains(echo, "\nX-Test-Proxy: forwarded\n");
}

} // namespace tessaryxml::testing
