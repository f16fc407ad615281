#include "huewright/lists/export_text.h"

#include <algorithm>

#include "platform/vbrt/text.h"

namespace huewright {

std::string cmykText(const ColorConverter& converter, RGBLong colour) {
  converter.RGBtoCMYK5(colour);
  return "C:" + std::to_string(colourState.cmykPercent.C) +
         " M:" + std::to_string(colourState.cmykPercent.M) +
         " Y:" + std::to_string(colourState.cmykPercent.Y) +
         " K:" + std::to_string(colourState.cmykPercent.K);
}

int32_t exportFieldExtra(int16_t format) {
  switch (format) {
  case fmtCMYK:
    return 29;
  case fmtColorref:
    return 40;
  case fmtJava:
    return 65;
  default:
    return 20;
  }
}

namespace {

const char* linePrefix(int16_t format) {
  switch (format) {
  case fmtAmpHex:
    return "' ";
  case fmtColorref:
    return "// ";
  case fmtJava:
    return "* ";
  default:
    return "";
  }
}

} // namespace

// The clipboard writes the row's text except in formats 3 to 5, which are
// written as the target language's own literals.
static std::string clipboardValue(const ColorConverter& converter, RGBLong c, int16_t format,
                                  int32_t index) {
  switch (format) {
  case fmtAmpHex:
    return "&H" + vbrt::Hex(c);
  case fmtColorref:
    return "COLORREF color" + std::to_string(index) + " = 0x00" + colorToHexBGR(c) + ";";
  case fmtJava:
    return "java.awt.Color col" + std::to_string(index) + "= new java.awt.Color(" +
           converter.RGBAsString(c) + ");";
  default:
    return exportRowText(converter, c, format).value_or(std::string());
  }
}

size_t characterCount(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  }));
}

std::optional<std::string> exportRowText(const ColorConverter& converter, RGBLong c,
                                         int16_t format) {
  switch (format) {
  case fmtRGB:
    return converter.RGBAsString(c);
  case fmtHSB:
    return converter.HSBAsString(converter.RGBToHSB(c));
  case fmtCMYK:
    return cmykText(converter, c);
  case fmtAmpHex:
    return "&H00" + colorToHexBGR(c);
  case fmtColorref:
    return "0x00" + colorToHexBGR(c);
  case fmtJava:
    return "java.awt.Color(" + converter.RGBAsString(c) + ");";
  case fmtHTML:
    return "#" + colorToHexRGB(c);
  case fmtDecimal:
    return std::to_string(c);
  default:
    return std::nullopt;
  }
}

std::optional<std::string> exportClipboardText(const ColorConverter& converter,
                                               const std::vector<std::string>& names,
                                               const std::vector<RGBLong>& colours, int16_t count,
                                               int16_t format) {
  if (format < fmtRGB || format > fmtDecimal) return std::nullopt;
  const size_t n =
      std::min({static_cast<size_t>(std::max<int16_t>(count, 0)), names.size(), colours.size()});
  size_t longest = 0;
  for (size_t i = 0; i < n; ++i)
    longest = std::max(longest, characterCount(names[i]));
  const size_t width = longest + static_cast<size_t>(exportFieldExtra(format));
  std::string text = format == fmtJava ? "/*\r\n" : format == fmtHTML ? "<!--\r\n" : "";
  for (size_t i = 0; i < n; ++i) {
    const std::string value =
        clipboardValue(converter, colours[i], format, static_cast<int32_t>(i));
    // The value ends in the field's last but one column; the name never
    // reaches it, since every field leaves room for the longest name.
    const size_t valueColumn = width - std::min(width, characterCount(value));
    const size_t nameLength = characterCount(names[i]);
    const size_t gap = valueColumn > nameLength + 1 ? valueColumn - 1 - nameLength : 0;
    text += linePrefix(format) + names[i] + std::string(gap, ' ') + value + " \r\n";
  }
  if (format == fmtJava) text += "*/\r\n";
  if (format == fmtHTML) text += "-->\r\n";
  return text;
}

} // namespace huewright
