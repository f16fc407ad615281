#pragma once
// The palette's two files: the colours as "JASC-PAL" text and the colour
// names in a companion file whose name ends in "nam". Both are single-byte
// text with CR LF after every line; the readers end a line at CR LF or at a
// lone CR, so a lone LF stays part of its line.
//
// The name file says which colours its names belong to: after the names, one
// per colour, a check line "#palette check <count> <16 hex digits>" names the
// colours by their number and a digest of them. A reader that takes a line
// per colour never reaches it. While a palette is replaced the name file
// holds two such blocks, the new names and then the old ones, so that the
// palette file, old or new, always finds its own names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "huewright/core/program_state.h"
#include "platform/atomic_file/atomic_file.h"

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

// The names of the palette of these colours, as its name file gives them:
// the block whose check line is the colours' own; or, from a file without
// check lines (as earlier versions wrote it), the lines in order. One name
// per colour, "" for a colour without a line. Nothing when the file's names
// all belong to other colours.
std::optional<std::vector<std::string>> readColourNames(std::string_view bytes,
                                                        const std::vector<RGBLong>& colours);

// The files as the writer makes them: the palette, a block of names with
// its check line, and the check line alone.
std::string paletteFileText(const std::vector<RGBLong>& colours);
std::string colourNameBlock(const std::vector<std::string>& names,
                            const std::vector<RGBLong>& colours);
std::string paletteCheckLine(const std::vector<RGBLong>& colours);
// Names alone, one per line, as earlier versions and the built-in palettes have them.
std::string colourNameFileText(const std::vector<std::string>& names);

// The two files of a palette as someone read or wrote them.
struct PaletteStamps {
  atomicfile::Stamp palette, names;
};
PaletteStamps paletteStampsOf(const std::string& palettePath);

// Writes a palette file at path and its name file beside it, so that at any
// moment, a crash included, the palette file has its own names (the old pair
// or the new one): the name file with the new names and then the old ones,
// the palette, the name file with the new names alone. With `known`, a file
// that is not as known is left as it is (stage Changed, nothing written).
// A failure leaves the old pair. `written` gets the stamps of the files this
// call wrote, or put back as they were (the others are left as they are).
atomicfile::Result writePaletteFiles(const std::string& path, const std::vector<RGBLong>& colours,
                                     const std::vector<std::string>& names,
                                     const PaletteStamps* known = nullptr,
                                     PaletteStamps* written = nullptr);
// The same, false with the reason when the files were not written.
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
