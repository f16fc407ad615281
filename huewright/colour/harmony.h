#pragma once
// The sixteen harmony swatches of the current colour: a wheel in 51-degree
// steps, four analogous colours, two triad colours and the complement.

#include <array>
#include <cstdint>

#include "huewright/colour/color_converter.h"

namespace huewright {

// Swatches 0..15 as drawOthers colours them: 0, 11 and 14 the current
// colour; hue, saturation and brightness from hsb (so an HSB-side grey keeps
// its hue).
std::array<RGBLong, 16> harmonyColours(const ColorConverter& cc, RGBLong current, HSBLong hsb,
                                       int16_t analogousStep, int16_t triadSatOffset,
                                       int16_t triadBriOffset);

// One tick of a held triad spinner: the offset first brought into range for
// the part value (0..100), then stepped up (button 1) or down (button 2).
int16_t stepTriadOffset(int16_t offset, int32_t part, int16_t button);

} // namespace huewright
