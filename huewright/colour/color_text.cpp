#include "huewright/colour/color_text.h"

#include "huewright/colour/color_converter.h"
#include "platform/vbrt/text.h"

namespace huewright {

namespace {

std::string twoDigits(int32_t channel) {
  std::string s = vbrt::Hex(channel);
  if (s.size() == 1) s.insert(s.begin(), '0');
  return s;
}

} // namespace

std::string colorToHexBGR(const RGBLong& colour) {
  const ColorConverter cc;
  return twoDigits(cc.blue(colour)) + twoDigits(cc.green(colour)) + twoDigits(cc.red(colour));
}

std::string colorToHexRGB(const RGBLong& colour) {
  const ColorConverter cc;
  return twoDigits(cc.red(colour)) + twoDigits(cc.green(colour)) + twoDigits(cc.blue(colour));
}

std::string colorToExportText(const RGBLong& colour) {
  const ColorConverter cc;
  using std::to_string;
  switch (exportListState.exportFormat) {
  case fmtRGB:
    return "Red: " + to_string(cc.red(colour)) + " Green: " + to_string(cc.green(colour)) +
           " Blue: " + to_string(cc.blue(colour));
  case fmtHSB: {
    const HSBLong hsb = cc.RGBToHSB(colour);
    return "Hue: " + to_string(cc.Hue(hsb)) + " Sat: " + to_string(cc.Saturation(hsb)) +
           " Brt: " + to_string(cc.Brightness(hsb));
  }
  case fmtCMYK:
    cc.RGBtoCMYK5(colour);
    return "C:" + to_string(colourState.cmykPercent.C) +
           " M:" + to_string(colourState.cmykPercent.M) +
           " Y:" + to_string(colourState.cmykPercent.Y) +
           " K:" + to_string(colourState.cmykPercent.K);
  case fmtAmpHex:
    return "&H00" + colorToHexBGR(colour);
  case fmtColorref:
    return "0x00" + colorToHexBGR(colour);
  case fmtJava:
    return "java.awt.Color(" + cc.RGBAsString(colour) + ");";
  case fmtHTML:
    return "#" + colorToHexRGB(colour) + "\n";
  case fmtDecimal:
    return to_string(colour);
  default:
    return "";
  }
}

} // namespace huewright
