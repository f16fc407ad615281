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

// Inline: the strips make hundreds of colours on every change of colour.
inline int32_t ColorConverter::clampLong(int32_t& value, const int32_t& low, const int32_t& high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

inline RGBLong ColorConverter::RGBToLong(int32_t red, int32_t green, int32_t blue) const {
  clampLong(red, 0, 255);
  clampLong(green, 0, 255);
  clampLong(blue, 0, 255);
  return red + 256 * green + 65536 * blue;
}

inline HSBLong ColorConverter::HSBToLong(int32_t hue, int32_t saturation,
                                         int32_t brightness) const {
  clampLong(hue, 0, 359);
  clampLong(saturation, 0, 100);
  clampLong(brightness, 0, 100);
  return (saturation * 256) | (hue * 65536) | brightness;
}

inline int32_t ColorConverter::Hue(HSBLong colour) const {
  int32_t h = colour / 65536;
  return clampLong(h, 0, 359);
}

inline int32_t ColorConverter::Saturation(HSBLong colour) const {
  int32_t s = (colour >> 8) & 255;
  return clampLong(s, 0, 100);
}

inline int32_t ColorConverter::Brightness(HSBLong colour) const {
  int32_t b = colour & 255;
  return clampLong(b, 0, 100);
}

} // namespace huewright
