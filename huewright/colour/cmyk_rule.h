#pragma once
// The CMYK limit and rise rules shared by the CMYK strips, value boxes and
// arrows. A rise of cyan, magenta or yellow, measured in levels of the
// 256-step strip from the level that value's previous change left, is
// moved into black and taken from the two other inks, unless one of them is
// exactly 0; every change ends with clampCMYK. The state it keeps between
// changes is colourState.cmykChange.

#include <array>
#include <cstdint>

#include "huewright/core/program_state.h"

namespace huewright {

enum CmykInk : int { kCyan = 0, kMagenta = 1, kYellow = 2 };

double& inkOf(CMYKFractions& cmyk, int ink);

// Black within 0..1, then each ink within 0..1 and at most 1 - black.
void clampCMYK(CMYKFractions& cmyk);

// Who changes the ink decides whether a blocked change still records its
// level: the cyan box and arrows do, the strips and the other boxes do not.
enum class LevelWhenBlocked { Keep, Record };

// Sets ink to value (0..1) with the rise rule; level is the change's level
// on the strip's scale.
void applyInkChange(CMYKFractions& cmyk, CmykChangeState& state, int ink, double value,
                    int16_t level, LevelWhenBlocked whenBlocked);

} // namespace huewright
