// Fuzz target: URL cracking. Every part handed back lies inside the URL given, an accepted
// URL has a usable host and port, and copies into small buffers never overrun them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/inet/inet.h"

namespace {

void checkInside(const std::string& url, const char* part, DWORD length) {
  // An absent part may come with a null pointer, so the length is tested before the pointer is
  // compared.
  if (length == 0) return;
  if (part < url.data() || part + length > url.data() + url.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  for (bool withExtra : {false, true}) {
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    // A null pointer with a nonzero length asks for a pointer into the URL instead of a copy; the
    // extra info is asked for only on the second pass.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = 1;
    parts.dwPasswordLength = parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = withExtra ? 1 : 0;
    if (!InternetCrackUrlA(url.c_str(), DWORD(url.size()), 0, &parts)) continue;
    if (parts.dwHostNameLength == 0 || parts.nPort == 0) std::abort();
    checkInside(url, parts.lpszScheme, parts.dwSchemeLength);
    checkInside(url, parts.lpszHostName, parts.dwHostNameLength);
    checkInside(url, parts.lpszUserName, parts.dwUserNameLength);
    checkInside(url, parts.lpszPassword, parts.dwPasswordLength);
    checkInside(url, parts.lpszUrlPath, parts.dwUrlPathLength);
    checkInside(url, parts.lpszExtraInfo, parts.dwExtraInfoLength);
  }
  char host[8];
  char path[16];
  // Only host and path have buffers here; the other parts stay null with length 0, so they are not
  // asked for.
  URL_COMPONENTSA copies{};
  copies.dwStructSize = sizeof copies;
  copies.lpszHostName = host;
  copies.dwHostNameLength = sizeof host;
  copies.lpszUrlPath = path;
  copies.dwUrlPathLength = sizeof path;
  // On success each length must count the characters before the terminator, so the longest that
  // fit are 7 for the host and 15 for the path.
  if (InternetCrackUrlA(url.c_str(), DWORD(url.size()), 0, &copies) &&
      (std::strlen(host) != copies.dwHostNameLength ||
       std::strlen(path) != copies.dwUrlPathLength)) {
    std::abort();
  }
  return 0;
}
