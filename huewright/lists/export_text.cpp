/*
 * Turns colours into text by looking up the format's table entry and letting it supply the
 * wording, prefixes and widths. Both text functions answer nothing for an unknown format, while
 * exportFieldExtra falls back to a plain width. Columns are counted in characters, not bytes, so
 * accented names still line up.
 */
#include "huewright/lists/export_text.h"

#include <algorithm>

#include "huewright/colour/export_formats.h"

namespace huewright {

int32_t exportFieldExtra(int16_t format) {
  // A number outside the table still lays lines out, with empty values.
  constexpr int32_t kPlainExtra = 20;
  const ExportFormat* f = findExportFormat(format);
  return f ? f->fieldExtra : kPlainExtra;
}

size_t characterCount(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: a two-byte "é" counts once.
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  }));
}

std::optional<std::string> exportRowText(const ColorConverter& converter, RGBLong c,
                                         int16_t format) {
  const ExportFormat* f = findExportFormat(format);
  if (!f) return std::nullopt;
  return f->rowText(converter, c);
}

std::optional<std::string> exportClipboardText(const ColorConverter& converter,
                                               const std::vector<std::string>& names,
                                               const std::vector<RGBLong>& colours, int16_t count,
                                               int16_t format) {
  const ExportFormat* f = findExportFormat(format);
  if (!f) return std::nullopt;
  // A negative count becomes 0, and a count of 5 with only 3 names gives 3 lines, so no index
  // passes either vector.
  const size_t n =
      std::min({static_cast<size_t>(std::max<int16_t>(count, 0)), names.size(), colours.size()});
  size_t longest = 0;
  for (size_t i = 0; i < n; ++i)
    longest = std::max(longest, characterCount(names[i]));
  const size_t width = longest + static_cast<size_t>(f->fieldExtra);
  std::string text = f->blockOpen;
  for (size_t i = 0; i < n; ++i) {
    const std::string value = exportLiteral(*f, converter, colours[i], static_cast<int32_t>(i));
    // The value ends in the field's last but one column; the name never
    // reaches it, since every field leaves room for the longest name.
    const size_t valueColumn = width - std::min(width, characterCount(value));
    const size_t nameLength = characterCount(names[i]);
    // The 1 is the blank after the value. With width 25, an 11-character value and a 3-character
    // name, valueColumn is 14 and the gap 10: 3 + 10 + 11 + 1 fills the 25.
    const size_t gap = valueColumn > nameLength + 1 ? valueColumn - 1 - nameLength : 0;
    text += f->linePrefix + names[i] + std::string(gap, ' ') + value + " \r\n";
  }
  text += f->blockClose;
  return text;
}

} // namespace huewright
