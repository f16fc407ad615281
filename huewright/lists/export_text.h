#pragma once
// The export list as text: one row's text in each of the eight export
// formats, and the whole list laid out as the two-column table that the copy
// button puts on the clipboard.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/color_text.h"

namespace huewright {

// The text of a row in `format`; nothing for a format outside 0..7, which
// leaves a row's text as it was.
std::optional<std::string> exportRowText(const ColorConverter& converter, RGBLong colour,
                                         int16_t format);

// exportClipboardText: the first `count` entries as lines of a prefix and a
// padded field, the name from its first column and the value ending one
// column before its end, each line ended by CR LF; formats 5 and 6 open and
// close a comment block. Nothing for a format outside 0..7.
std::optional<std::string> exportClipboardText(const ColorConverter& converter,
                                               const std::vector<std::string>& names,
                                               const std::vector<RGBLong>& colours, int16_t count,
                                               int16_t format);

// The room a format's colour texts take beyond the longest name; the
// clipboard's field and the RTF document's lines are that much wider.
int32_t exportFieldExtra(int16_t format);

// The length of a text in characters (UTF-8 code points).
size_t characterCount(const std::string& text);

} // namespace huewright
