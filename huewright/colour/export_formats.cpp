/*
 * Holds the table that maps a format number to the functions and fixed strings that write a colour
 * in that format. Each small function above the table produces one notation, taking its numbers
 * from ColorConverter or its hexadecimal digits from color_text. Callers fetch a row with
 * findExportFormat, then use its functions directly or go through exportLiteral.
 */
#include "huewright/colour/export_formats.h"

#include "huewright/colour/color_text.h"
#include "platform/vbrt/text.h"

namespace huewright {

namespace {

using std::to_string;

std::string cmyk(const ColorConverter& cc, RGBLong c) {
  // This call also overwrites the shared scratchCMYK, so asking for CMYK text has a side effect.
  cc.RGBtoCMYK5(c);
  return "C:" + to_string(cmykPercent.C) + " M:" + to_string(cmykPercent.M) +
         " Y:" + to_string(cmykPercent.Y) + " K:" + to_string(cmykPercent.K);
}
std::string rgbRow(const ColorConverter& cc, RGBLong c) {
  return cc.RGBAsString(c);
}
std::string rgbPrint(const ColorConverter& cc, RGBLong c) {
  return "Red: " + to_string(cc.red(c)) + " Green: " + to_string(cc.green(c)) +
         " Blue: " + to_string(cc.blue(c));
}
std::string hsbRow(const ColorConverter& cc, RGBLong c) {
  return cc.HSBAsString(cc.RGBToHSB(c));
}
std::string hsbPrint(const ColorConverter& cc, RGBLong c) {
  const HSBLong hsb = cc.RGBToHSB(c);
  return "Hue: " + to_string(cc.Hue(hsb)) + " Sat: " + to_string(cc.Saturation(hsb)) +
         " Brt: " + to_string(cc.Brightness(hsb));
}
std::string ampHex(const ColorConverter&, RGBLong c) {
  // Blue comes first because red is the low byte of the packed value: pure red, 255, gives
  // "&H000000FF".
  return "&H00" + colorToHexBGR(c);
}
std::string ampHexLiteral(const ColorConverter&, RGBLong c, int32_t) {
  // The whole packed value is written without padding, so pure red gives "&HFF".
  return "&H" + vbrt::Hex(c);
}
std::string colorref(const ColorConverter&, RGBLong c) {
  return "0x00" + colorToHexBGR(c);
}
std::string colorrefLiteral(const ColorConverter&, RGBLong c, int32_t index) {
  return "COLORREF color" + to_string(index) + " = 0x00" + colorToHexBGR(c) + ";";
}
std::string java(const ColorConverter& cc, RGBLong c) {
  return "java.awt.Color(" + cc.RGBAsString(c) + ");";
}
std::string javaLiteral(const ColorConverter& cc, RGBLong c, int32_t index) {
  return "java.awt.Color col" + to_string(index) + "= new java.awt.Color(" + cc.RGBAsString(c) +
         ");";
}
std::string html(const ColorConverter&, RGBLong c) {
  return "#" + colorToHexRGB(c);
}
// A printout's HTML colour ends its line itself.
std::string htmlPrint(const ColorConverter&, RGBLong c) {
  return "#" + colorToHexRGB(c) + "\n";
}
std::string decimal(const ColorConverter&, RGBLong c) {
  return to_string(c);
}

} // namespace

// Rows stand in the order of the format numbers, because findExportFormat uses the number as the
// index. Raising the count without adding a row would leave null pointers at the end.
const ExportFormat kExportFormats[kExportFormatCount] = {
    {"RGB", rgbRow, rgbPrint, nullptr, 20, "", "", ""},
    {"HSB", hsbRow, hsbPrint, nullptr, 20, "", "", ""},
    {"CMYK", cmyk, cmyk, nullptr, 29, "", "", ""},
    {"&H", ampHex, ampHex, ampHexLiteral, 20, "' ", "", ""},
    {"0x", colorref, colorref, colorrefLiteral, 40, "// ", "", ""},
    {"Java", java, java, javaLiteral, 65, "* ", "/*\r\n", "*/\r\n"},
    {"HTML", html, htmlPrint, nullptr, 20, "", "<!--\r\n", "-->\r\n"},
    {"Dec", decimal, decimal, nullptr, 20, "", "", ""},
};

static_assert(fmtDecimal < kExportFormatCount, "every named format has its row");

const ExportFormat* findExportFormat(int16_t format) {
  // The number is signed, so both ends are checked; callers must test for nullptr before using the
  // row, as colorToExportText does.
  if (format < 0 || format >= kExportFormatCount) return nullptr;
  return &kExportFormats[format];
}

std::string exportLiteral(const ExportFormat& format, const ColorConverter& converter,
                          RGBLong colour, int32_t index) {
  // For pure red in row 2, Java gives "java.awt.Color col2= new java.awt.Color(255, 0, 0);", while
  // HTML has no literal and falls back to "#FF0000".
  return format.literal ? format.literal(converter, colour, index)
                        : format.rowText(converter, colour);
}

} // namespace huewright
