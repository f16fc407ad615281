#pragma once
// The HSB picker page's strip and field: which colour each column and cell
// shows in each mode (0 the strip varies hue, 1 saturation, 2 brightness)
// and where the markers stand.

#include <cstdint>

#include "huewright/colour/color_converter.h"

namespace huewright {

// The strip's scale width (360 or 101; 0 for an unknown mode) and column i.
int32_t pickerStripScale(int32_t mode);
RGBLong pickerStripColour(const ColorConverter& cc, int32_t mode, int32_t i, int32_t pickerHue);
int32_t pickerStripValue(int32_t mode, int32_t hue, int32_t sat, int32_t bri);

// The field's scale width (101 or 360); its height is always 101.
int32_t pickerFieldScale(int32_t mode);
RGBLong pickerFieldColour(const ColorConverter& cc, int32_t mode, int32_t x, int32_t y,
                          int32_t pickerHue);
// The field marker's centre (a, b) in the field's scale.
void pickerFieldMarker(int32_t mode, int32_t hue, int32_t sat, int32_t bri, int32_t& a, int32_t& b);
// A pick at (x, y) on the field: which of the picker's values it sets.
void pickOnField(int32_t mode, float x, float y, int32_t& hue, int32_t& sat, int32_t& bri);

int32_t cellSizeForLevel(int32_t level);
void atLeastOne(int32_t& value);

} // namespace huewright
