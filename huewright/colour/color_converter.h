#pragma once
// Arithmetic of the three colour models: packed RGB, packed HSB and CMYK
// fractions. The class has no fields; its CMYK members work on the shared
// colourState (huewright/core/program_state.h).

#include <string>

#include "huewright/core/program_state.h"

namespace huewright {

class ColorConverter {
public:
  std::string RGBAsString(RGBLong colour) const;
  std::string HSBAsString(HSBLong colour) const;
  RGBLong RGBToLong(int32_t red, int32_t green, int32_t blue) const;
  HSBLong HSBToLong(int32_t hue, int32_t saturation, int32_t brightness) const;
  int32_t red(RGBLong colour) const { return colour & 255; }
  int32_t green(RGBLong colour) const { return (colour >> 8) & 255; }
  int32_t blue(RGBLong colour) const { return (colour >> 16) & 255; }
  int32_t Hue(HSBLong colour) const;
  int32_t Saturation(HSBLong colour) const;
  int32_t Brightness(HSBLong colour) const;
  void SplitRGB(RGBLong colour, int32_t& red, int32_t& green, int32_t& blue) const;
  void SplitHSB(HSBLong colour, int32_t& hue, int32_t& saturation, int32_t& brightness) const;
  RGBLong HSBToRGB(HSBLong colour) const;
  HSBLong RGBToHSB(RGBLong colour) const;
  RGBLong CMYKtoRGB2() const;                   // from scratchCMYK, normalised form
  RGBLong CMYKtoRGB7() const;                   // from currentCMYK, reduced form
  void RGBtoCMYK() const;                       // currentRGB -> currentCMYK
  void RGBtoCMYK5(const RGBLong& colour) const; // -> scratchCMYK, cmykPercent

private:
  static int32_t clampLong(int32_t& value, const int32_t& low, const int32_t& high);
};

} // namespace huewright
