/*
 * Derives the swatches by turning the hue taken from hsb, while current is copied through without
 * conversion. Nothing is kept between calls: stepTriadOffset returns the new triad offset, and
 * harmonyColours takes both offsets as arguments.
 */
#include "huewright/colour/harmony.h"

namespace huewright {

std::array<RGBLong, 16> harmonyColours(const ColorConverter& cc, RGBLong current, HSBLong hsb,
                                       int16_t analogousStep, int16_t triadSatOffset,
                                       int16_t triadBriOffset) {
  const int32_t h = cc.Hue(hsb), s = cc.Saturation(hsb), b = cc.Brightness(hsb);
  auto colour = [&](int32_t hue, int32_t sat, int32_t bri) {
    return cc.HSBToRGB(cc.HSBToLong(hue, sat, bri));
  };
  std::array<RGBLong, 16> out{};
  out[0] = out[11] = out[14] = current;
  int32_t x = h;
  // Each turn builds on the last, so hue 300 gives 351, 42, 93, 144, 195 and 246; a sum of exactly
  // 360 stays 360.
  for (int k = 1; k <= 6; ++k) {
    x += 51;
    if (x > 360) x -= 360;
    out[static_cast<size_t>(k)] = colour(x, s, b);
  }
  const int32_t a = analogousStep;
  auto below = [](int32_t v) { return v < 0 ? v + 360 : v; };
  auto above = [](int32_t v) { return v > 360 ? v - 360 : v; };
  out[7] = colour(below(h - 2 * a), s, b);
  out[8] = colour(below(h - a), s, b);
  out[9] = colour(above(h + a), s, b);
  out[10] = colour(above(h + 2 * a), s, b);
  // The sums are not clamped here; stepTriadOffset holds an offset so that part plus offset stays
  // within 0 to 100.
  out[12] = colour(above(h + 120), s + triadSatOffset, b + triadBriOffset);
  out[13] = colour(below(h - 120), s + triadSatOffset, b + triadBriOffset);
  out[15] = colour(above(h + 180), s, b);
  return out;
}

int16_t stepTriadOffset(int16_t offset, int32_t part, int16_t button) {
  int32_t o = offset;
  // With part 90, an offset of 20 is first cut to 10; button 1 then tries 11 and falls back to 10.
  if (o + part > 100) o = 100 - part;
  if (o + part < 0) o = -part;
  if (button == 1) {
    ++o;
    if (o + part > 100) o = 100 - part;
  } else if (button == 2) {
    --o;
    if (o + part < 0) o = -part;
  }
  return static_cast<int16_t>(o);
}

} // namespace huewright
