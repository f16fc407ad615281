#pragma once
// The recolouring of a facet's colour table: every entry takes the hue and
// saturation of the applied colour and keeps its own brightness, moved
// towards white or black by the applied colour's brightness, so the
// picture's light and shade survive any colour.

#include <cstdint>

#include "huewright/colour/color_converter.h"
#include "platform/gdi/gdi.h"

namespace huewright {

// k: the brightness argument scaled by the factor, rounded to a 16-bit whole
// number with halves to even (25 x 1.35 = 33.75 gives 34, 30 gives 40).
int16_t colorizeShift(int16_t mebrt, double factor);

// An entry's brightness B (0..100) moved by k percent: towards 100 by k
// percent of its distance to 100 for k >= 0, towards 0 by -k percent of
// itself for k < 0; rounded with halves to even and kept within 2..95.
int32_t colorizedBrightness(int32_t B, int16_t k);

// One colour-table entry recoloured.
gdi::RGBQUAD colorizeEntry(const ColorConverter& cc, gdi::RGBQUAD entry, int16_t hue,
                           int16_t saturation, int16_t k);

} // namespace huewright
