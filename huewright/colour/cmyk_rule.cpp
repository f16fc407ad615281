/*
 * Puts a new value into one ink, moves its rise in strip levels into black, then brings all four
 * fractions back within their limits.
 */
#include "huewright/colour/cmyk_rule.h"

namespace huewright {

double& inkOf(CMYKFractions& cmyk, int ink) {
  return ink == kCyan ? cmyk.C : ink == kMagenta ? cmyk.M : cmyk.Y;
}

void clampCMYK(CMYKFractions& cmyk) {
  if (cmyk.K > 1)
    cmyk.K = 1;
  else if (cmyk.K < 0)
    cmyk.K = 0;
  for (double* x : {&cmyk.C, &cmyk.M, &cmyk.Y}) {
    if (*x < 0)
      *x = 0;
    else if (*x > 1)
      *x = 1;
    // Black is settled first because this limit depends on it: with K 0.4, an ink of 0.8 drops to
    // 0.6.
    if (*x + cmyk.K > 1) *x = 1 - cmyk.K;
  }
}

void applyInkChange(CMYKFractions& cmyk, CmykChangeState& state, int ink, double value,
                    int16_t level, LevelWhenBlocked whenBlocked) {
  double& ch = inkOf(cmyk, ink);
  double& o1 = inkOf(cmyk, (ink + 1) % 3);
  double& o2 = inkOf(cmyk, (ink + 2) % 3);
  state.transferBlocked = o1 == 0 || o2 == 0;
  ch = value;
  if (state.transferBlocked) {
    if (whenBlocked == LevelWhenBlocked::Record) state.newLevel[ink] = level;
    clampCMYK(cmyk);
  } else {
    state.newLevel[ink] = level;
    const int rise = state.newLevel[ink] - state.lastLevel[ink];
    state.rise = static_cast<int16_t>(rise < 0 ? 0 : rise > 32767 ? 32767 : rise);
    // Going from level 100 to 164 adds 0.25 to black; a fall counts as 0.
    cmyk.K += state.rise / 256.0;
    o1 -= state.rise / 256.0;
    o2 -= state.rise / 256.0;
    clampCMYK(cmyk);
  }
  // After a blocked change under Keep, newLevel still holds the older level, so the next rise is
  // measured from there.
  state.lastLevel[ink] = state.newLevel[ink];
}

} // namespace huewright
