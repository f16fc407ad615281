/*
 * Converts colours between packed RGB, packed HSB and CMYK fractions, and writes the first two as
 * comma-separated text. The RGB and HSB conversions depend on their arguments alone. The CMYK ones
 * work through colourState, so the right fractions must be in place before a call: CMYKtoRGB2
 * takes scratchCMYK and CMYKtoRGB7 takes currentCMYK. Channels are rounded by roundLong and then
 * clamped to 0..255 before they are packed, so one channel can't spill into the next.
 */
#include "huewright/colour/color_converter.h"

#include <cmath>

#include "platform/vbrt/conversions.h"

namespace huewright {

namespace {

// round() of the colour arithmetic: nearest, a half to the even neighbour.
// The hardware's own rounding does that (the program never changes its mode)
// and costs a fraction of the general one, which stays for what overflows.
int32_t roundLong(double x) {
  const double r = std::nearbyint(x);
  // The range is tested before the cast, since casting a double that doesn't fit int32_t is
  // undefined. NaN fails both comparisons and so takes the CLng path too.
  if (r >= -2147483648.0 && r <= 2147483647.0) return static_cast<int32_t>(r);
  return vbrt::CLng(x);
}

} // namespace

std::string ColorConverter::RGBAsString(RGBLong colour) const {
  int32_t r, g, b;
  SplitRGB(colour, r, g, b);
  return std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b);
}

std::string ColorConverter::HSBAsString(HSBLong colour) const {
  int32_t h, s, b;
  SplitHSB(colour, h, s, b);
  return std::to_string(h) + ", " + std::to_string(s) + ", " + std::to_string(b);
}

void ColorConverter::SplitRGB(RGBLong colour, int32_t& r, int32_t& g, int32_t& b) const {
  r = red(colour);
  g = green(colour);
  b = blue(colour);
}

void ColorConverter::SplitHSB(HSBLong colour, int32_t& h, int32_t& s, int32_t& b) const {
  h = Hue(colour);
  s = Saturation(colour);
  b = Brightness(colour);
}

RGBLong ColorConverter::HSBToRGB(HSBLong colour) const {
  int32_t h, s, b;
  SplitHSB(colour, h, s, b);
  // Without saturation the hue has no effect. Brightness 50 gives 127.5, which rounds to the even
  // 128 in all three channels.
  if (s < 1) {
    const int32_t grey = roundLong(static_cast<double>(b * 255) / 100.0);
    return RGBToLong(grey, grey, grey);
  }
  // Single-precision steps: each value is computed in double precision from
  // its operands and rounded to float where it is stored.
  const float H = static_cast<float>(h / 60.0);
  const float V = static_cast<float>(b / 100.0);
  const float S = static_cast<float>(s / 100.0);
  // Hue() limits h to 0..359, so i is 0 to 5 and names a 60-degree sector, with F the position
  // inside it. Hue 90 at full saturation and brightness gives i 1, F 0.5, P 0 and Q 0.5, hence
  // 128, 255, 0.
  const int32_t i = static_cast<int32_t>(std::floor(static_cast<double>(H)));
  const float F = static_cast<float>(static_cast<double>(H) - i);
  const float P = static_cast<float>((1.0 - static_cast<double>(S)) * static_cast<double>(V));
  const float Q = static_cast<float>((1.0 - static_cast<double>(S) * static_cast<double>(F)) *
                                     static_cast<double>(V));
  const float T = static_cast<float>(
      (1.0 - (1.0 - static_cast<double>(F)) * static_cast<double>(S)) * static_cast<double>(V));
  float r = 0, g = 0, bl = 0;
  switch (i) {
  case 0:
    r = V;
    g = T;
    bl = P;
    break;
  case 1:
    r = Q;
    g = V;
    bl = P;
    break;
  case 2:
    r = P;
    g = V;
    bl = T;
    break;
  case 3:
    r = P;
    g = Q;
    bl = V;
    break;
  case 4:
    r = T;
    g = P;
    bl = V;
    break;
  case 5:
    r = V;
    g = P;
    bl = Q;
    break;
  default:
    break;
  }
  return RGBToLong(roundLong(static_cast<double>(r) * 255.0),
                   roundLong(static_cast<double>(g) * 255.0),
                   roundLong(static_cast<double>(bl) * 255.0));
}

HSBLong ColorConverter::RGBToHSB(RGBLong colour) const {
  int32_t r, g, b;
  SplitRGB(colour, r, g, b);
  int32_t max = r;
  if (g > max) max = g;
  if (b > max) max = b;
  int32_t min = r;
  if (g < min) min = g;
  if (b < min) min = b;
  const int32_t d = max - min;
  const int32_t brightness = roundLong(static_cast<double>(max * 100) / 255.0);
  int32_t saturation = 0;
  int32_t hue = 0;
  // Black has max 0 and would divide by zero here, so its saturation stays 0.
  if (max >= 1) saturation = roundLong(static_cast<double>(d) / max * 100.0);
  // A grey has d 0 and keeps hue 0, which also avoids dividing by d.
  if (max >= 1 && d >= 1) {
    float X;
    if (max == r) {
      X = static_cast<float>(static_cast<double>(g - b) / d);
    } else if (max == g) {
      X = static_cast<float>(static_cast<double>(b - r) / d + 2.0);
    } else {
      X = static_cast<float>(static_cast<double>(r - g) / d + 4.0);
    }
    // X is negative when red is largest and blue exceeds green: 255, 0, 128 gives about -0.502, so
    // -30, which wraps to 330.
    hue = roundLong(static_cast<double>(X) * 60.0);
    if (hue < 0) hue += 360;
  }
  return HSBToLong(hue, saturation, brightness);
}

RGBLong ColorConverter::CMYKtoRGB2() const {
  const CMYKFractions& s = colourState.scratchCMYK;
  // Here an ink is a share of what black leaves over: C 0.5 with K 0.5 makes 0.75, and red becomes
  // 64.
  const double c = (1.0 - s.K) * s.C + s.K;
  const double m = (1.0 - s.K) * s.M + s.K;
  const double y = (1.0 - s.K) * s.Y + s.K;
  int32_t r = roundLong((1.0 - c) * 255.0);
  int32_t g = roundLong((1.0 - m) * 255.0);
  int32_t b = roundLong((1.0 - y) * 255.0);
  clampLong(r, 0, 255);
  clampLong(g, 0, 255);
  clampLong(b, 0, 255);
  return r + 256 * g + 65536 * b;
}

RGBLong ColorConverter::CMYKtoRGB7() const {
  const CMYKFractions& k = colourState.currentCMYK;
  // Here black is simply added to the ink: C 0.25 with K 0.5 makes 0.75, again red 64. A sum above
  // 1 goes negative and is clamped to 0.
  int32_t r = roundLong((1.0 - (k.K + k.C)) * 255.0);
  int32_t g = roundLong((1.0 - (k.M + k.K)) * 255.0);
  int32_t b = roundLong((1.0 - (k.Y + k.K)) * 255.0);
  clampLong(r, 0, 255);
  clampLong(g, 0, 255);
  clampLong(b, 0, 255);
  return r + 256 * g + 65536 * b;
}

void ColorConverter::RGBtoCMYK() const {
  int32_t r, g, b;
  SplitRGB(colourState.currentRGB, r, g, b);
  double C = 1.0 - r / 255.0;
  double M = 1.0 - g / 255.0;
  double Y = 1.0 - b / 255.0;
  double K = C;
  if (M < K) K = M;
  if (Y < K) K = Y;
  // K equals the smallest ink, so at least one of C, M and Y becomes exactly 0, the value
  // applyInkChange tests for.
  colourState.currentCMYK = {C - K, M - K, Y - K, K};
}

void ColorConverter::RGBtoCMYK5(const RGBLong& colour) const {
  int32_t r, g, b;
  SplitRGB(colour, r, g, b);
  CMYKFractions& s = colourState.scratchCMYK;
  s.C = 1.0 - r / 255.0;
  s.M = 1.0 - g / 255.0;
  s.Y = 1.0 - b / 255.0;
  s.K = s.C;
  if (s.M < s.K) s.K = s.M;
  if (s.Y < s.K) s.K = s.Y;
  // Only the percentages have black taken out; scratchCMYK keeps it inside the inks. For 102, 51,
  // 0 the fractions are 0.6, 0.8, 1 and K 0.6, and the percentages 0, 20, 40 and 60.
  colourState.cmykPercent.K = vbrt::CInt(s.K * 100.0);
  colourState.cmykPercent.C = vbrt::CInt((s.C - s.K) * 100.0);
  colourState.cmykPercent.M = vbrt::CInt((s.M - s.K) * 100.0);
  colourState.cmykPercent.Y = vbrt::CInt((s.Y - s.K) * 100.0);
}

} // namespace huewright
