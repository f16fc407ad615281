#pragma once
// Module-level state of the mixer that several windows share: the page shown,
// the slider model, the harmony spinners' values, the picker's own colour
// and the CMYK change state of the strips, value boxes and arrows. It lives
// for the whole run on the one UI thread; nothing here is saved except what
// the shell writes at exit.

#include <cstdint>

namespace huewright {

// activeMixMode: 0 full picker, 1 mixer, 2 palette, 3 web preview, 4 decorator.
inline int16_t activeMixMode = 1;
// sliderColorModel: 1 RGB, 2 HSB, 3 CMYK; staticSliders 1 = fixed gradients.
inline int16_t sliderColorModel = 1;
inline int16_t staticSliders = 0;

// The analogous spread (1..100) and the triad offsets of the harmony swatches.
inline int16_t analogousStep = 15;
inline int16_t triadSatOffset = 0;
inline int16_t triadBriOffset = 0;

// The HSB picker page's own colour; a drag may leave it outside the ranges.
inline int32_t pickerHue = 0;
inline int32_t pickerSat = 0;
inline int32_t pickerBri = 0;

// Puts every value above back to its start value (a new run; tests).
void resetMixerState();

} // namespace huewright
