#include "huewright/lists/palette_file.h"

#include <algorithm>
#include <cctype>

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
  if (!(v > 0)) return 0;
  if (v > 255) return 255;
  return static_cast<int32_t>(v);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

std::vector<std::string> splitFileLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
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
  return *red + 256 * *green + 65536 * *blue;
}

std::optional<std::vector<RGBLong>> readPaletteText(std::string_view bytes) {
  std::vector<std::string> lines = splitFileLines(bytes);
  if (lines.empty() || lines[0] != kPaletteHeader) return std::nullopt;
  while (lines.size() > 3 && lines.back().empty())
    lines.pop_back();
  std::vector<RGBLong> colours;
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

std::vector<std::string> readColourNames(std::string_view bytes, size_t count) {
  std::vector<std::string> lines = splitFileLines(bytes);
  lines.resize(count);
  return lines;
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

bool writePaletteFiles(const std::string& path, const std::vector<RGBLong>& colours,
                       const std::vector<std::string>& names, std::string& error) {
  const std::string palettePath = sys::resolvePath(path);
  return sys::writeFileAtomically(palettePath, paletteFileText(colours), &error) &&
         sys::writeFileAtomically(sys::resolvePath(paletteNameFile(palettePath)),
                                  colourNameFileText(names), &error);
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
  if (!hasPaletteExtension(palettePath)) return palettePath + ".nam";
  return palettePath.substr(0, palettePath.size() - kPaletteExtension.size()) + ".nam";
}

std::string withPaletteExtension(const std::string& name) {
  return hasPaletteExtension(name) ? name : name + std::string(kPaletteExtension);
}

std::string paletteCaption(const std::string& palette) {
  return palette.substr(palette.find_last_of('/') + 1);
}

bool isBuiltInPalette(const std::string& name) {
  return equalsNoCase(name, "VisiBone2.pal") || equalsNoCase(name, "Websafe.pal");
}

} // namespace huewright
