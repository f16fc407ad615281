#pragma once
// The eight export formats in one table. Every text the program writes for a colour in a format
// (an export row, a printout's line, a clipboard or RTF line), the clipboard's layout and the
// format buttons' captions and pictures are read from it: a format's texts are changed here
// alone. A new format also needs its number and the count in huewright/core/program_state.h, a
// place for its button in huewright/shell/main_window_layout.h and the button's spoken name in
// huewright/lists/main_window_lists_access.cpp (docs/where-to-change-what.md has every step).

#include <cstdint>
#include <string>

#include "huewright/colour/color_converter.h"

namespace huewright {

struct ExportFormat {
  using Text = std::string (*)(const ColorConverter& converter, RGBLong colour);
  using Literal = std::string (*)(const ColorConverter& converter, RGBLong colour, int32_t index);

  const char* caption; // on the format's button
  Text rowText;        // an export row's text
  Text printText;      // the text printouts and pictures give a colour
  // A clipboard or RTF line's value, where the format writes its language's own literal,
  // numbered by the row; nullptr: the row's text.
  Literal literal;
  int32_t fieldExtra;     // the room beyond the longest name on a clipboard or RTF line
  const char* linePrefix; // before each clipboard line
  const char* blockOpen;  // before the clipboard's first line
  const char* blockClose; // after its last
};

// kExportFormatCount stands with the format numbers in huewright/core/program_state.h.
extern const ExportFormat kExportFormats[kExportFormatCount];

// The format numbered `format`, or nullptr outside 0 .. kExportFormatCount - 1.
const ExportFormat* findExportFormat(int16_t format);

// The value a clipboard or RTF line gives the colour of row `index`.
std::string exportLiteral(const ExportFormat& format, const ColorConverter& converter,
                          RGBLong colour, int32_t index);

} // namespace huewright
