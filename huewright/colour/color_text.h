#pragma once
// The eight text notations of a colour, and the two hexadecimal forms every
// text writer of the program uses.

#include <cstdint>
#include <string>

#include "huewright/colour/colour_state.h"

namespace huewright {

enum ExportCodeFormat : int16_t {
  fmtRGB = 0,
  fmtHSB = 1,
  fmtCMYK = 2,
  fmtAmpHex = 3,
  fmtColorref = 4,
  fmtJava = 5,
  fmtHTML = 6,
  fmtDecimal = 7,
};

// The current notation; any 16-bit value may be stored, values outside 0..7
// give empty texts.
inline int16_t exportFormat = fmtRGB;

std::string colorToHexBGR(const RGBLong& colour);
std::string colorToHexRGB(const RGBLong& colour);
std::string colorToExportText(const RGBLong& colour);

}  // namespace huewright
