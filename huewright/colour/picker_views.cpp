/*
 * Arithmetic of an HSB picker in which a strip varies one component and a field spans the other
 * two, chosen by mode. The colour functions turn scale positions into RGB, pickerFieldMarker turns
 * held values into field coordinates, and pickOnField reverses that, so these must keep the same
 * axis pairing in each mode.
 */
#include "huewright/colour/picker_views.h"

#include "platform/vbrt/conversions.h"

namespace huewright {

int32_t pickerStripScale(int32_t mode) {
  return mode == 0 ? 360 : mode == 1 || mode == 2 ? 101 : 0;
}

RGBLong pickerStripColour(const ColorConverter& cc, int32_t mode, int32_t i, int32_t pickerHue) {
  if (mode == 0) return cc.HSBToRGB(cc.HSBToLong(i, 100, 100));
  if (mode == 1) return cc.HSBToRGB(cc.HSBToLong(pickerHue, i, 100));
  return cc.HSBToRGB(cc.HSBToLong(pickerHue, 100, i));
}

int32_t pickerStripValue(int32_t mode, int32_t hue, int32_t sat, int32_t bri) {
  return mode == 0 ? hue : mode == 1 ? sat : mode == 2 ? bri : 0;
}

int32_t pickerFieldScale(int32_t mode) {
  return mode == 0 ? 101 : 360;
}

RGBLong pickerFieldColour(const ColorConverter& cc, int32_t mode, int32_t x, int32_t y,
                          int32_t pickerHue) {
  if (mode == 0) return cc.HSBToRGB(cc.HSBToLong(pickerHue, y, x));
  if (mode == 1) return cc.HSBToRGB(cc.HSBToLong(x, 100, y));
  return cc.HSBToRGB(cc.HSBToLong(x, y, 100));
}

void pickerFieldMarker(int32_t mode, int32_t hue, int32_t sat, int32_t bri, int32_t& a,
                       int32_t& b) {
  if (mode == 0)
    a = bri, b = sat;
  else if (mode == 1)
    a = hue, b = bri;
  else if (mode == 2)
    a = hue, b = sat;
  else
    a = 0, b = 0;
}

void pickOnField(int32_t mode, float x, float y, int32_t& hue, int32_t& sat, int32_t& bri) {
  // CLng rounds half to even, so x = 2.5 gives 2. Nothing is clamped here, and the component the
  // strip varies stays as it was.
  const int32_t rx = vbrt::CLng(x), ry = vbrt::CLng(y);
  if (mode == 0)
    bri = rx, sat = ry;
  else if (mode == 1)
    hue = rx, bri = ry;
  else if (mode == 2)
    hue = rx, sat = ry;
}

int32_t cellSizeForLevel(int32_t level) {
  int32_t v = level * 8;
  // Level 3 gives 24; level 0 or below is raised to 1.
  atLeastOne(v);
  return v;
}

void atLeastOne(int32_t& value) {
  if (value <= 0) value = 1;
}

} // namespace huewright
