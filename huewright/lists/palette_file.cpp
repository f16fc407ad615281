/*
 * Turns palette colours and their names into file text and back, and replaces the two files as a
 * pair. Reading splits the bytes into lines, parses the colour lines, then looks in the name file
 * for the block whose check line fits those colours. Writing builds both texts and hands them to
 * atomicfile in a fixed order, with the check line's digest tying names to colours at each step.
 * No state is kept here between calls; callers carry the file stamps.
 */
#include "huewright/lists/palette_file.h"

#include "huewright/lists/dialog_folders.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/system/files.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/runtime_error.h"
#include "platform/vbrt/text.h"

namespace huewright {

namespace {

constexpr std::string_view kPaletteHeader = "JASC-PAL";

// A number too large for the runtime's numbers (Val overflows) is no
// channel value: the line is refused rather than guessed at.
std::optional<int32_t> channel(std::string_view text) {
  double v = 0;
  try {
    v = vbrt::roundHalfEven(vbrt::Val(text));
  } catch (const vbrt::RuntimeError&) {
    return std::nullopt;
  }
  // Written as !(v > 0) so that a NaN would give 0 too. Both limits come before the cast, which is
  // undefined for a double outside int32_t. "300" gives 255, "-4" gives 0 and "126.5" gives 126,
  // the even neighbour.
  if (!(v > 0)) return 0;
  if (v > 255) return 255;
  return static_cast<int32_t>(v);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

std::vector<std::string> splitFileLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A line end that closes the text adds no empty line after it: "a\r\nb\r\n" gives two lines,
  // just as "a\r\nb" does. Empty input gives no lines.
  while (start < bytes.size()) {
    const size_t cr = bytes.find('\r', start);
    if (cr == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, cr - start));
    start = cr + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

std::optional<RGBLong> parsePaletteLine(std::string_view line) {
  const size_t p1 = line.find(' ');
  if (p1 == std::string_view::npos) return std::nullopt;
  const size_t p2 = line.find(' ', p1 + 1);
  if (p2 == std::string_view::npos) return std::nullopt;
  const std::optional<int32_t> red = channel(line.substr(0, p1));
  const std::optional<int32_t> green = channel(line.substr(p1 + 1, p2 - p1 - 1));
  const std::optional<int32_t> blue = channel(line.substr(p2 + 1));
  if (!red || !green || !blue) return std::nullopt;
  // Red is the low byte, the order colourDigest and paletteFileText take apart again: "255 128 0"
  // gives 255 + 256 * 128 + 0 = 33023.
  return *red + 256 * *green + 65536 * *blue;
}

std::optional<std::vector<RGBLong>> readPaletteText(std::string_view bytes) {
  std::vector<std::string> lines = splitFileLines(bytes);
  if (lines.empty() || lines[0] != kPaletteHeader) return std::nullopt;
  // Stops at three lines so that the heading is never eaten. An empty line between colours is
  // kept, and later refuses the whole file because it has no blanks.
  while (lines.size() > 3 && lines.back().empty())
    lines.pop_back();
  std::vector<RGBLong> colours;
  // This return also protects the subtractions below: size() is unsigned, so size() - 3 would wrap
  // for a shorter file. The count on the third line is not compared with the lines that follow.
  if (lines.size() <= 3) return colours; // the header alone: no colours
  if (lines.size() - 3 > kMaxPaletteColours) return std::nullopt;
  colours.reserve(lines.size() - 3);
  for (size_t i = 3; i < lines.size(); ++i) {
    const std::optional<RGBLong> c = parsePaletteLine(lines[i]);
    if (!c) return std::nullopt;
    colours.push_back(*c);
  }
  return colours;
}

namespace {

constexpr std::string_view kCheckMark = "#palette check ";

// A digest of the colours in order (64-bit FNV-1a over red, green, blue).
uint64_t colourDigest(const std::vector<RGBLong>& colours) {
  uint64_t h = 14695981039346656037ull;
  // Order counts, so the same colours rearranged give another digest. Name files store the result:
  // a change to the arithmetic or the byte order would leave their check lines matching no
  // palette.
  for (const RGBLong c : colours)
    for (const int shift : {0, 8, 16})
      h = (h ^ ((static_cast<uint32_t>(c) >> shift) & 0xFF)) * 1099511628211ull;
  return h;
}

// The number of colours a check line gives, when the line is one.
std::optional<size_t> checkLineCount(std::string_view line) {
  if (line.substr(0, kCheckMark.size()) != kCheckMark) return std::nullopt;
  const std::string_view rest = line.substr(kCheckMark.size());
  const size_t blank = rest.find(' ');
  // Five digits are enough for kMaxPaletteColours and keep the sum below from overflowing.
  if (blank == 0 || blank == std::string_view::npos || blank > 5) return std::nullopt;
  size_t count = 0;
  for (const char c : rest.substr(0, blank)) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + static_cast<size_t>(c - '0');
  }
  const std::string_view digest = rest.substr(blank + 1);
  // Lower case only, as paletteCheckLine prints it with %016llx.
  if (digest.size() != 16 || digest.find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return std::nullopt;
  return count;
}

} // namespace

std::string paletteCheckLine(const std::vector<RGBLong>& colours) {
  // Sixteen hex digits and the closing null.
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx",
                static_cast<unsigned long long>(colourDigest(colours)));
  return std::string(kCheckMark) + std::to_string(colours.size()) + " " + digest;
}

std::optional<std::vector<std::string>> readColourNames(std::string_view bytes,
                                                        const std::vector<RGBLong>& colours) {
  const std::vector<std::string> lines = splitFileLines(bytes);
  const std::string own = paletteCheckLine(colours);
  bool checked = false;
  size_t start = 0; // the first line of the block being read
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<size_t> count = checkLineCount(lines[i]);
    if (!count) continue;
    checked = true;
    // The text must match and the block must hold as many lines as it claims. With two colours, a
    // first block has its check line at index 2 (2 - 0), and a second block, starting at 3, has it
    // at index 5 (5 - 3).
    if (*count == i - start && lines[i] == own)
      return std::vector<std::string>(lines.begin() + start, lines.begin() + i);
    start = i + 1;
  }
  // Check lines were found but none fitted, so taking the lines in order would give these colours
  // someone else's names.
  if (checked) return std::nullopt;
  std::vector<std::string> names(lines.begin(),
                                 lines.begin() + std::min(lines.size(), colours.size()));
  // Surplus lines were cut above and missing ones are filled here: three lines for five colours
  // give three names and two empty ones.
  names.resize(colours.size());
  return names;
}

std::string paletteFileText(const std::vector<RGBLong>& colours) {
  std::string text =
      std::string(kPaletteHeader) + "\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
  for (const RGBLong c : colours)
    text += std::to_string(c & 255) + " " + std::to_string((c >> 8) & 255) + " " +
            std::to_string((c >> 16) & 255) + "\r\n";
  return text;
}

std::string colourNameFileText(const std::vector<std::string>& names) {
  std::string text;
  for (std::string name : names) {
    // A line break inside a name would shift every later name by a line.
    std::replace(name.begin(), name.end(), '\r', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    text += name + "\r\n";
  }
  return text;
}

// Expects one name per colour. Otherwise the count in the check line differs from the number of
// lines before it, and readColourNames passes the block over.
std::string colourNameBlock(const std::vector<std::string>& names,
                            const std::vector<RGBLong>& colours) {
  return colourNameFileText(names) + paletteCheckLine(colours) + "\r\n";
}

PaletteStamps paletteStampsOf(const std::string& palettePath) {
  // The name file is derived from the resolved path, as in writePaletteFiles, so both look at the
  // same pair.
  const std::string resolved = sys::resolvePath(palettePath);
  return {atomicfile::stampOf(resolved),
          atomicfile::stampOf(sys::resolvePath(paletteNameFile(resolved)))};
}

atomicfile::Result writePaletteFiles(const std::string& path, const std::vector<RGBLong>& colours,
                                     const std::vector<std::string>& names,
                                     const PaletteStamps* known, PaletteStamps* written) {
  const std::string palettePath = sys::resolvePath(path);
  const std::string namePath = sys::resolvePath(paletteNameFile(palettePath));
  if (known) {
    // Both files are compared before either is written; otherwise a change to the palette alone
    // would show only after the name file had been replaced.
    const PaletteStamps now = paletteStampsOf(palettePath);
    if (now.palette != known->palette || now.names != known->names)
      return {atomicfile::Result::Changed, 0};
  }
  // The old palette's colours with the names they have now.
  std::string oldNameFile, oldBlock, bytes;
  const bool hadNameFile = sys::readWholeFile(namePath, oldNameFile);
  if (sys::readWholeFile(palettePath, bytes))
    if (const std::optional<std::vector<RGBLong>> old = readPaletteText(bytes)) {
      // Old names that belong to other colours become empty ones, so the old palette still finds a
      // block of its own. If the old file is not a palette, oldBlock stays empty.
      const std::optional<std::vector<std::string>> oldNames = readColourNames(oldNameFile, *old);
      oldBlock =
          colourNameBlock(oldNames ? *oldNames : std::vector<std::string>(old->size()), *old);
    }
  const std::string newBlock = colourNameBlock(names, colours);

  // The name file goes first because it can serve both palettes at once. With the palette first, a
  // crash in between would leave new colours beside a name file that knows only the old ones.
  const atomicfile::Result both =
      atomicfile::replace(namePath, newBlock + oldBlock, known ? &known->names : nullptr);
  if (!both) return both;
  const atomicfile::Result palette =
      atomicfile::replace(palettePath, paletteFileText(colours), known ? &known->palette : nullptr);
  // Undoing is tied to both.stamp, so a name file that no longer carries the stamp of the first
  // step is not put back over.
  if (!palette) {
    // The old palette stays: its name file goes back to what it was.
    if (hadNameFile)
      atomicfile::replace(namePath, oldNameFile, &both.stamp);
    else if (atomicfile::stampOf(namePath) == both.stamp)
      unlink(atomicfile::finalTarget(namePath).c_str());
    if (written) written->names = atomicfile::stampOf(namePath); // ours, put back
    return palette;
  }
  // Should this last step fail, the new names still come first in the file.
  const atomicfile::Result alone = atomicfile::replace(namePath, newBlock, &both.stamp);
  // The pair counts as written even when the last step failed; the name file's stamp is then still
  // the one from the first step.
  if (written) *written = {palette.stamp, alone ? alone.stamp : both.stamp};
  return palette;
}

bool writePaletteFiles(const std::string& path, const std::vector<RGBLong>& colours,
                       const std::vector<std::string>& names, std::string& error) {
  // No known stamps are passed, so the files are replaced without a check for changes. The error
  // text is set only on failure.
  const atomicfile::Result r = writePaletteFiles(path, colours, names);
  if (!r) error = r.reason();
  return static_cast<bool>(r);
}

namespace {
constexpr std::string_view kPaletteExtension = ".pal";

bool hasPaletteExtension(const std::string& name) {
  return name.size() >= kPaletteExtension.size() &&
         equalsNoCase(std::string_view(name).substr(name.size() - kPaletteExtension.size()),
                      kPaletteExtension);
}
} // namespace

std::string paletteNameFile(const std::string& palettePath) {
  // "Reds.PAL" and "Reds" both give "Reds.nam", while "Reds.txt" gives "Reds.txt.nam".
  if (!hasPaletteExtension(palettePath)) return palettePath + ".nam";
  return palettePath.substr(0, palettePath.size() - kPaletteExtension.size()) + ".nam";
}

std::string withPaletteExtension(const std::string& name) {
  return withExtension(name, kPaletteExtension);
}

std::string paletteCaption(const std::string& palette) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // returned.
  return palette.substr(palette.find_last_of('/') + 1);
}

bool isBuiltInPalette(const std::string& name) {
  // The whole string is compared, so a name with a folder in front does not match.
  return equalsNoCase(name, "VisiBone2.pal") || equalsNoCase(name, "Websafe.pal");
}

} // namespace huewright
