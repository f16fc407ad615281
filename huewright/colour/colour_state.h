#pragma once
// The current colour in its three models, and the shared CMYK working state
// that every ColorConverter reads and writes. Module-level state of the one
// UI thread; it lives for the whole run and starts at 0.

#include <cstdint>

namespace huewright {

using RGBLong = int32_t;  // red + 256*green + 65536*blue
using HSBLong = int32_t;  // hue*65536 + saturation*256 + brightness

struct CMYKFractions {
  double C = 0.0;
  double M = 0.0;
  double Y = 0.0;
  double K = 0.0;
};

struct CMYKPercent {
  int16_t C = 0;
  int16_t M = 0;
  int16_t Y = 0;
  int16_t K = 0;
};

inline RGBLong currentRGB = 0;
inline HSBLong currentHSB = 0;
// Reduced form: C, M, Y without the black part K.
inline CMYKFractions currentCMYK;
// Working values: RGBtoCMYK5 writes them with K kept inside C, M and Y;
// CMYKtoRGB2 reads them in the normalised form. Whoever writes last wins.
inline CMYKFractions scratchCMYK;
// The CMYK percentages of the colour last given to RGBtoCMYK5.
inline CMYKPercent cmykPercent;

}  // namespace huewright
