#pragma once
// The texts fillText writes: the value boxes of the slider model and the
// five read-outs of the current colour.

#include <array>
#include <cstdint>
#include <string>

#include "huewright/colour/color_converter.h"

namespace huewright {

// The boxes of the model: three texts for RGB and HSB (Text1), four for
// CMYK (Text2); an empty array for another model.
struct BoxTexts {
  int count = 0;
  std::array<std::string, 4> text;
};
BoxTexts valueBoxTexts(const ColorConverter& cc, int16_t model, RGBLong rgb, HSBLong hsb,
                       const CMYKFractions& cmyk);

// Label3(0..4): RGB, HSB, CMYK ("C20 M2 Y0 K29"), hexadecimal and decimal.
std::array<std::string, 5> readOutTexts(const ColorConverter& cc, RGBLong rgb, HSBLong hsb,
                                        const CMYKFractions& cmyk);

} // namespace huewright
