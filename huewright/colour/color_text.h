#pragma once
// The eight text notations of a colour, and the two hexadecimal forms every
// text writer of the program uses. The notation is
// exportListState.exportFormat (ExportCodeFormat). Also the names of a colour
// model's channels, as the keyboard and screen readers speak them.

#include <cstdint>
#include <string>

#include "huewright/core/program_state.h"

namespace huewright {

std::string colorToHexBGR(const RGBLong& colour);
std::string colorToHexRGB(const RGBLong& colour);
std::string colorToExportText(const RGBLong& colour);

// A channel of model 1 (RGB), 2 (HSB) or 3 (CMYK), index 3 being black: "Red"
// to "Black"; "Value" for any other.
const char* channelName(int16_t model, int index);

} // namespace huewright
