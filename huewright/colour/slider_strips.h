#pragma once
// What the slider strips show and how a pointer position on them becomes a
// value, by slider model (1 RGB, 2 HSB, 3 CMYK). Strip 0 is Picture19, 1
// Picture21, 2 Picture22 and 3 the black strip Picture6; each is 256 pixels
// wide.

#include <array>
#include <cstdint>
#include <optional>

#include "huewright/colour/color_converter.h"

namespace huewright {

constexpr int kStripColumns = 256;
using StripColumns = std::array<RGBLong, kStripColumns>;

// The gradient of one strip for the current colour (paintSliders). The CMYK
// strips are built through scratchCMYK, which they leave holding the last
// sample. Returns false for a strip the model does not show.
bool liveStripColumns(const ColorConverter& cc, int16_t model, int strip, RGBLong rgb, HSBLong hsb,
                      const CMYKFractions& cmyk, StripColumns& out);

// The fixed gradient a model button draws with staticSliders = 1 (the HSB
// model copies pictures instead and has none here).
bool fixedStripColumns(const ColorConverter& cc, int16_t model, int strip, StripColumns& out);

// The live gradient each strip shows, so that a strip is drawn again only
// when its columns change: during a drag the dragged strip keeps its own.
class ShownStrips {
public:
  // Whether the strip would show other columns; if so they are taken as shown.
  bool changes(int strip, const StripColumns& columns);
  // The strips were drawn otherwise (fixed gradients, pictures) or resized.
  void forget() { shown_ = {}; }

private:
  std::array<std::optional<StripColumns>, 4> shown_{};
};

// The marker's x on a strip (findSliderPositions); nullopt-like -1 when the
// model shows no marker there.
double markerPosition(const ColorConverter& cc, int16_t model, int strip, RGBLong rgb, HSBLong hsb,
                      const CMYKFractions& cmyk);

// The tooltip of a strip under the pointer: x times the model's factor,
// rounded half to even; false when the model sets none.
bool stripTooltip(int16_t model, int strip, float x, int32_t& value);

} // namespace huewright
