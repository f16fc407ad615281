#pragma once
// The palette's two files: the colours as "JASC-PAL" text and the colour
// names in a companion file whose name ends in "nam". Both are single-byte
// text with CR LF after every line; the readers end a line at CR LF or at a
// lone CR, so a lone LF stays part of its line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "huewright/core/program_state.h"

namespace huewright {

// A palette holds at most this many colours (its last index is 16 bits).
constexpr size_t kMaxPaletteColours = 32768;

// The file's lines as the readers see them.
std::vector<std::string> splitFileLines(std::string_view bytes);

// One colour line: red, green and blue read from the text before the first
// blank, between the first and the second, and after the second; each
// rounded half to even and limited to 0..255. A line with fewer than two
// blanks is no colour line.
std::optional<RGBLong> parsePaletteLine(std::string_view line);

// The colours of a palette file, or nothing when the file is not one: its
// first line is not exactly "JASC-PAL", a colour line is not one (empty
// lines at the end are allowed), or it holds more than kMaxPaletteColours.
// A file that ends before its first colour line is the empty palette.
std::optional<std::vector<RGBLong>> readPaletteText(std::string_view bytes);

// The names of a palette of `count` colours: the lines in order, at most
// `count` of them; colours without a line stay unnamed ("").
std::vector<std::string> readColourNames(std::string_view bytes, size_t count);

// The files as the writer makes them.
std::string paletteFileText(const std::vector<RGBLong>& colours);
std::string colourNameFileText(const std::vector<std::string>& names);

// Writes a palette file at path and its name file beside it, each replaced
// only when written whole. False with the reason when either was not.
bool writePaletteFiles(const std::string& path, const std::vector<RGBLong>& colours,
                       const std::vector<std::string>& names, std::string& error);

// The name file of a palette file: its ".pal" (in any case) made ".nam", or
// ".nam" added when it has none, so it never takes the palette's own name.
std::string paletteNameFile(const std::string& palettePath);
// A palette file name as New and Save As take it: ".pal" added when missing.
std::string withPaletteExtension(const std::string& name);
// What the palette's caption shows of a palette's name or path: its file name.
std::string paletteCaption(const std::string& palette);

// "VisiBone2.pal" and "Websafe.pal", in any case, are read-only.
bool isBuiltInPalette(const std::string& name);

} // namespace huewright
