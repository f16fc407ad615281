#pragma once
// The hue grid window's cells: N x N cells over the whole screen, one degree
// of hue apart from the start hue, all with one saturation and brightness,
// each with a caption of its values.

#include <cstdint>
#include <string>

#include "huewright/colour/color_converter.h"

namespace huewright {

struct GridCell {
  float left, top, width, height;
};

// Cell i of an N x N grid on a screen of w x h pixels. The width is kept
// fractional, the height rounded; tops step by Int(h / N) and lefts by
// round(w / N), as the grid has always laid them out.
GridCell hueGridCell(int32_t i, int32_t n, int32_t w, int32_t h);

// The hue of cell i from the start hue, wrapping after 359.
int32_t hueGridCellHue(int32_t startHue, int32_t i);

// The caption of a cell's colour: mode 0 RGB, 1 CMYK, 2 HSB, one part per
// line (carriage returns); black or white text by brightness.
std::string hueGridCaption(const ColorConverter& cc, RGBLong colour, int16_t mode);
int32_t hueGridCaptionColour(const ColorConverter& cc, RGBLong colour);

} // namespace huewright
