#pragma once
// How events that the system services raise (the keyboard hook's KeyDown) are
// run: the form runtime installs its dispatcher, which reports errors as
// run-time errors; without it errors are written to stderr.

#include <functional>

namespace sys::detail {

void runHandler(const std::function<void()>& handler);
void setHandlerRunner(std::function<void(const std::function<void()>&)> runner);

} // namespace sys::detail
