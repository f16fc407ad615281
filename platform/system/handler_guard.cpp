/*
 * Keeps one process-wide runner and hands handlers to it; while it is empty, a handler runs right
 * here and its std::exception is printed instead of reaching the caller.
 */
#include "platform/system/handler_guard.h"

#include <cstdio>
#include <exception>

namespace sys::detail {

namespace {
std::function<void(const std::function<void()>&)>& runner() {
  static std::function<void(const std::function<void()>&)> r;
  return r;
}
} // namespace

void setHandlerRunner(std::function<void(const std::function<void()>&)> r) {
  // Setting an empty function brings the stderr fallback back.
  runner() = std::move(r);
}

void runHandler(const std::function<void()>& handler) {
  if (runner()) return runner()(handler);
  try {
    handler();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error in an event handler: %s\n", e.what());
  }
}

} // namespace sys::detail
