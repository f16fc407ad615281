/*
 * Formats the current colour as text from values the caller passes in. Neither function converts
 * between models, so the RGB, HSB and CMYK values must already agree; the CMYK split in particular
 * is shown as given.
 */
#include "huewright/colour/read_outs.h"

#include "huewright/colour/color_text.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

namespace {
std::string percent(double x) {
  // CInt rounds half to even, so 0.125 gives 12 and 0.2039 gives 20.
  return vbrt::CStr(static_cast<int32_t>(vbrt::CInt(x * 100)));
}
} // namespace

BoxTexts valueBoxTexts(const ColorConverter& cc, int16_t model, RGBLong rgb, HSBLong hsb,
                       const CMYKFractions& cmyk) {
  // An unknown model falls through with count 0 and empty texts.
  BoxTexts t;
  if (model == 1) {
    t.count = 3;
    t.text = {vbrt::CStr(cc.red(rgb)), vbrt::CStr(cc.green(rgb)), vbrt::CStr(cc.blue(rgb)), ""};
  } else if (model == 2) {
    t.count = 3;
    t.text = {vbrt::CStr(cc.Hue(hsb)), vbrt::CStr(cc.Saturation(hsb)),
              vbrt::CStr(cc.Brightness(hsb)), ""};
  } else if (model == 3) {
    t.count = 4;
    t.text = {percent(cmyk.C), percent(cmyk.M), percent(cmyk.Y), percent(cmyk.K)};
  }
  return t;
}

std::array<std::string, 5> readOutTexts(const ColorConverter& cc, RGBLong rgb, HSBLong hsb,
                                        const CMYKFractions& cmyk) {
  return {cc.RGBAsString(rgb), cc.HSBAsString(hsb),
          "C" + percent(cmyk.C) + " M" + percent(cmyk.M) + " Y" + percent(cmyk.Y) + " K" +
              percent(cmyk.K),
          colorToHexRGB(rgb), vbrt::CStr(static_cast<int32_t>(rgb))};
}

} // namespace huewright
