// A Location header from a server, resolved against the URL of the request that received
// it, and the result split as the next request would split it. The resolution must keep the
// request's scheme for every reference without one, keep its server for every reference
// without one, and resolve its own result to itself.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tessaryxml/http/http_exchange.h"

using namespace tessaryxml;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kBase = "http://127.0.0.1:8080/a/b/c?q=1";
  const std::string location(reinterpret_cast<const char*>(data), size);
  const std::string resolved = resolveReference(kBase, location);
  const size_t colon = location.find(':');
  const bool schemeGiven = colon != std::string::npos && colon > 0 &&
                           location.find_first_of("/?#") > colon &&
                           std::isalpha(static_cast<unsigned char>(location[0]));
  if (!schemeGiven) {
    check(resolved.rfind("http:", 0) == 0);
    if (location.rfind("//", 0) != 0) check(resolved.rfind("http://127.0.0.1:8080", 0) == 0);
  }
  check(resolveReference(kBase, resolved) == resolved);
  HttpTarget target;
  crackTarget(resolved.c_str(), target);
  return 0;
}
