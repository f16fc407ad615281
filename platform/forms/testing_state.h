#pragma once
// Internal: the state behind forms/testing.h that the runtime consults.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/testing.h"

namespace forms::testing::detail {

struct MessageBoxState {
  std::deque<int16_t> answers;
  std::vector<ShownMessageBox> shownBoxes;
};

struct FileDialogChoice {
  bool cancel = true;
  std::string path;
  int16_t filterIndex = 0;
};

struct FileDialogState {
  std::deque<FileDialogChoice> choices;
  std::vector<ShownFileDialog> shownDialogs;
};

struct ClockState {
  int64_t now = 0;
};

MessageBoxState* messageBoxScript();
FileDialogState* fileDialogScript();
ClockState* testClock();
// The next action queued for a modal loop, if any.
std::optional<std::function<void(Form&)>> takeModalAction();

} // namespace forms::testing::detail
