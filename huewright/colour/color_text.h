#pragma once
// The eight text notations of a colour, and the two hexadecimal forms every
// text writer of the program uses. The notation is
// exportListState.exportFormat (ExportCodeFormat).

#include <cstdint>
#include <string>

#include "huewright/core/program_state.h"

namespace huewright {

std::string colorToHexBGR(const RGBLong& colour);
std::string colorToHexRGB(const RGBLong& colour);
std::string colorToExportText(const RGBLong& colour);

} // namespace huewright
