/*
 * Recolours single colour-table entries: colorizeEntry measures an entry's brightness,
 * colorizedBrightness moves it by k, and the entry is rebuilt from that and the given hue and
 * saturation.
 */
#include "huewright/decorator/colorize.h"

#include "platform/vbrt/conversions.h"

namespace huewright {

int16_t colorizeShift(int16_t mebrt, double factor) {
  return vbrt::CInt(static_cast<double>(mebrt) * factor);
}

int32_t colorizedBrightness(int32_t B, int16_t k) {
  const double b = B;
  // B = 50 gives 40 * 0.5 + 50 = 70 for k = 40, and -40 * 0.5 + 50 = 30 for k = -40.
  const double x = k < 0 ? k * (b / 100.0) + b : k * ((100.0 - b) / 100.0) + b;
  int32_t moved = vbrt::CLng(x);
  if (moved < 2) moved = 2;
  if (moved > 95) moved = 95;
  return moved;
}

gdi::RGBQUAD colorizeEntry(const ColorConverter& cc, gdi::RGBQUAD entry, int16_t hue,
                           int16_t saturation, int16_t k) {
  const RGBLong c = cc.RGBToLong(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  const int32_t B = cc.Brightness(cc.RGBToHSB(c));
  const RGBLong out = cc.HSBToRGB(cc.HSBToLong(hue, saturation, colorizedBrightness(B, k)));
  return gdi::RGBQUAD{static_cast<uint8_t>(cc.blue(out)), static_cast<uint8_t>(cc.green(out)),
                      static_cast<uint8_t>(cc.red(out)), 0};
}

} // namespace huewright
