/*
 * Writes a colour as text in the chosen notation by way of the export format table, whose rows
 * call back to the hexadecimal writers here.
 */
#include "huewright/colour/color_text.h"

#include "huewright/colour/color_converter.h"
#include "huewright/colour/export_formats.h"
#include "platform/vbrt/text.h"

namespace huewright {

namespace {

std::string twoDigits(int32_t channel) {
  std::string s = vbrt::Hex(channel);
  // Channels below 16 give a single digit, so 10 becomes "0A" and the joined text keeps six
  // digits.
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
  const ExportFormat* format = findExportFormat(exportListState.exportFormat);
  // This uses printText, so HTML text ends with a line break; an unknown format number gives an
  // empty string.
  return format ? format->printText(ColorConverter(), colour) : std::string();
}

const char* channelName(int16_t model, int index) {
  static const char* const names[3][4] = {{"Red", "Green", "Blue", "Black"},
                                          {"Hue", "Saturation", "Brightness", "Black"},
                                          {"Cyan", "Magenta", "Yellow", "Black"}};
  // Models count from 1 but the table from 0, so both numbers are checked before indexing.
  if (model < 1 || model > 3 || index < 0 || index > 3) return "Value";
  return names[model - 1][index];
}

} // namespace huewright
