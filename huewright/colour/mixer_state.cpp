/*
 * Assigns each start value by hand, so a changed initial value in mixer_state.h must be changed
 * here too; the current colour is reset with them.
 */
#include "huewright/colour/mixer_state.h"

#include "huewright/colour/cmyk_rule.h"
#include "huewright/colour/colour_state.h"

namespace huewright {

void resetMixerState() {
  activeMixMode = 1;
  sliderColorModel = 1;
  staticSliders = 0;
  analogousStep = 15;
  triadSatOffset = triadBriOffset = 0;
  pickerHue = pickerSat = pickerBri = 0;
  cmykChange = CmykChangeState{};
  currentRGB = currentHSB = 0;
  currentCMYK = scratchCMYK = CMYKFractions{};
  cmykPercent = CMYKPercent{};
}

} // namespace huewright
