/*
 * Puts the shared state back to its start values and grows the two export arrays in step.
 */
#include "huewright/core/program_state.h"

namespace huewright {

namespace {
// The list is built on the first call, so addAreaReset also works from a static initialiser in
// another source file.
std::vector<void (*)()>& areaResets() {
  static std::vector<void (*)()> resets;
  return resets;
}
} // namespace

void makeRoomForEntry(int16_t n) {
  // Entry 3 needs slots 0..3 and one spare, so the size is 5. The arrays only grow here, and
  // existing entries stay.
  const size_t size = static_cast<size_t>(n) + 2;
  std::vector<int32_t>& colours = exportListState.exportColors;
  std::vector<std::string>& names = exportListState.exportNames;
  if (colours.size() < size) colours.resize(size, 0);
  if (names.size() < size) names.resize(size);
}

void resetProgramState() {
  colourState = ColourState{};
  mixerState = MixerState{};
  paletteState = PaletteState{};
  exportListState = ExportListState{};
  outputState = OutputState{};
  webState = WebState{};
  decoratorState = DecoratorState{};
  shellState = ShellState{};
  for (void (*reset)() : areaResets())
    reset();
}

void addAreaReset(void (*reset)()) {
  areaResets().push_back(reset);
}

} // namespace huewright
