/*
 * Works out the place, hue and caption of one cell at a time from the arguments, keeping no grid
 * of its own. Only the caption touches shared state, as it reads its CMYK figures from
 * colourState.
 */
#include "huewright/colour/hue_grid.h"

#include <cmath>

#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

GridCell hueGridCell(int32_t i, int32_t n, int32_t w, int32_t h) {
  GridCell c;
  c.width = static_cast<float>(static_cast<double>(w) / n);
  c.height = static_cast<float>(vbrt::CLng(static_cast<double>(h) / n));
  // i / n is the row and i % n the column, so n must not be 0. On 1366 x 768 with n = 5, cell 7 is
  // in row 1, column 2: top 153, left 546, size 273.2 x 154.
  c.top = static_cast<float>(std::floor(static_cast<double>(h) / n) * (i / n));
  c.left = static_cast<float>(vbrt::CLng(static_cast<double>(w) / n) * (i % n));
  return c;
}

int32_t hueGridCellHue(int32_t startHue, int32_t i) {
  int32_t hue = startHue;
  for (int32_t k = 0; k < i; ++k) {
    if (hue > 359) hue -= 360;
    ++hue;
  }
  // The last step can leave 360, as from 359 with i = 1, and this turns it into 0.
  if (hue > 359) hue -= 360;
  return hue;
}

std::string hueGridCaption(const ColorConverter& cc, RGBLong colour, int16_t mode) {
  const HSBLong hsb = cc.RGBToHSB(colour);
  // Mode 1 reads colourState.cmykPercent, so this call has to come before the switch.
  cc.RGBtoCMYK5(colour);
  const std::string cr = "\r";
  auto n = [](int32_t v) { return vbrt::CStr(v); };
  switch (mode) {
  case 0:
    return "R:" + n(cc.red(colour)) + cr + "G:" + n(cc.green(colour)) + cr +
           "B:" + n(cc.blue(colour));
  case 1:
    return "C:" + vbrt::Format(colourState.cmykPercent.C, "0.0000") + cr +
           "M:" + vbrt::Format(colourState.cmykPercent.M, "0.000") + cr +
           "Y:" + vbrt::Format(colourState.cmykPercent.Y, "000.000") + cr +
           "K:" + vbrt::Format(colourState.cmykPercent.K, "0.000");
  case 2:
    return "H:" + n(cc.Hue(hsb)) + cr + "S:" + n(cc.Saturation(hsb)) + cr +
           "B:" + n(cc.Brightness(hsb));
  default:
    return std::string();
  }
}

int32_t hueGridCaptionColour(const ColorConverter& cc, RGBLong colour) {
  return cc.Brightness(cc.RGBToHSB(colour)) <= 50 ? 0xFFFFFF : 0;
}

} // namespace huewright
