#include "huewright/colour/slider_strips.h"

#include <cmath>

#include "platform/vbrt/conversions.h"

namespace huewright {

namespace {

int32_t percentOf(int i) {
  return vbrt::CLng(i * 100.0 / 255.0);
}
int32_t hueOf(int i) {
  return vbrt::CLng(i * 360.0 / 255.0);
}

} // namespace

bool ShownStrips::changes(int strip, const StripColumns& columns) {
  std::optional<StripColumns>& shown = shown_.at(static_cast<size_t>(strip));
  if (shown == columns) return false;
  shown = columns;
  return true;
}

bool liveStripColumns(const ColorConverter& cc, int16_t model, int strip, RGBLong rgb, HSBLong hsb,
                      const CMYKFractions& cmyk, StripColumns& out) {
  if (model == 1 && strip < 3) {
    const int32_t r = cc.red(rgb), g = cc.green(rgb), b = cc.blue(rgb);
    for (int i = 0; i < kStripColumns; ++i)
      out[static_cast<size_t>(i)] = strip == 0   ? cc.RGBToLong(i, g, b)
                                    : strip == 1 ? cc.RGBToLong(r, i, b)
                                                 : cc.RGBToLong(r, g, i);
    return true;
  }
  if (model == 2 && strip < 3) {
    const int32_t h = cc.Hue(hsb), s = cc.Saturation(hsb), b = cc.Brightness(hsb);
    for (int i = 0; i < kStripColumns; ++i) {
      const HSBLong v = strip == 0   ? cc.HSBToLong(hueOf(i), s, b)
                        : strip == 1 ? cc.HSBToLong(h, percentOf(i), b)
                                     : cc.HSBToLong(h, s, percentOf(i));
      out[static_cast<size_t>(i)] = cc.HSBToRGB(v);
    }
    return true;
  }
  if (model == 3 && strip < 4) {
    colourState.scratchCMYK = cmyk;
    double& own = strip == 0   ? colourState.scratchCMYK.C
                  : strip == 1 ? colourState.scratchCMYK.M
                  : strip == 2 ? colourState.scratchCMYK.Y
                               : colourState.scratchCMYK.K;
    for (int i = 0; i < kStripColumns; ++i) {
      own = percentOf(i) / 100.0;
      out[static_cast<size_t>(i)] = cc.CMYKtoRGB2();
    }
    return true;
  }
  return false;
}

bool fixedStripColumns(const ColorConverter& cc, int16_t model, int strip, StripColumns& out) {
  if (model == 1 && strip < 3) {
    for (int i = 0; i < kStripColumns; ++i)
      out[static_cast<size_t>(i)] =
          cc.RGBToLong(strip == 0 ? i : 0, strip == 1 ? i : 0, strip == 2 ? i : 0);
    return true;
  }
  if (model == 3 && strip < 4) {
    for (int i = 255; i >= 0; --i) {
      out[static_cast<size_t>(255 - i)] = strip == 0   ? cc.RGBToLong(i, 255, 255)
                                          : strip == 1 ? cc.RGBToLong(255, i, 255)
                                          : strip == 2 ? cc.RGBToLong(255, 255, i)
                                                       : cc.RGBToLong(i, i, i);
    }
    return true;
  }
  return false;
}

double markerPosition(const ColorConverter& cc, int16_t model, int strip, RGBLong rgb, HSBLong hsb,
                      const CMYKFractions& cmyk) {
  if (model == 1 && strip < 3)
    return strip == 0 ? cc.red(rgb) : strip == 1 ? cc.green(rgb) : cc.blue(rgb);
  if (model == 2 && strip < 3) {
    if (strip == 0) return std::floor(cc.Hue(hsb) / 360.0 * 255);
    return std::floor((strip == 1 ? cc.Saturation(hsb) : cc.Brightness(hsb)) / 100.0 * 255);
  }
  if (model == 3 && strip < 4) {
    const double v = strip == 0 ? cmyk.C : strip == 1 ? cmyk.M : strip == 2 ? cmyk.Y : cmyk.K;
    return v * 255;
  }
  return -1;
}

bool stripTooltip(int16_t model, int strip, float x, int32_t& value) {
  double f;
  if (strip == 3)
    f = 100.0 / 255.0;
  else if (model == 1)
    f = 1;
  else if (model == 2)
    f = strip == 0 ? 360.0 / 255.0 : 100.0 / 255.0;
  else if (model == 3)
    f = 100.0 / 255.0;
  else
    return false;
  value = vbrt::CLng(static_cast<double>(x) * f);
  return true;
}

} // namespace huewright
