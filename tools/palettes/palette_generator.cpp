// Writes the two built-in palettes and their name files:
//
//   palette_generator <out-folder>
//
// "Websafe.pal": the 216 web-safe colours (each channel one of 00, 33, 66,
// 99, CC, FF) in channel order, named by their page notation.
// "VisiBone2.pal": the same colours arranged for the eye, sixteen to a row:
// the chromatic ones by hue family, each family from light to dark and from
// vivid to soft, then the six greys from white to black; each named by its
// family with words for its lightness and strength.
//
// The files are written read-only: the program refuses to change them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/color_text.h"
#include "huewright/lists/palette_file.h"

namespace {

using huewright::RGBLong;

struct Entry {
  RGBLong colour;
  int hue, saturation, brightness;
  std::string name;
};

std::vector<Entry> websafe() {
  const huewright::ColorConverter cc;
  std::vector<Entry> entries;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        const RGBLong c = cc.RGBToLong(r * 51, g * 51, b * 51);
        const huewright::HSBLong hsb = cc.RGBToHSB(c);
        entries.push_back({c, cc.Hue(hsb), cc.Saturation(hsb), cc.Brightness(hsb),
                           "#" + huewright::colorToHexRGB(c)});
      }
  return entries;
}

// Twelve families of 30 degrees, each centred on its hue.
const char* family(int hue) {
  static const char* const names[12] = {"Red",   "Orange", "Yellow",  "Chartreuse",
                                        "Green", "Jade",   "Cyan",    "Azure",
                                        "Blue",  "Violet", "Magenta", "Rose"};
  return names[((hue + 15) / 30) % 12];
}

std::string lightness(const Entry& e) {
  if (e.brightness <= 20) return "Night ";
  if (e.brightness <= 40) return "Dark ";
  if (e.brightness <= 60) return "Deep ";
  if (e.brightness <= 80) return "";
  return e.saturation <= 40 ? "Pale " : "Bright ";
}

std::string strength(const Entry& e) {
  if (e.saturation <= 20) return "Hazy ";
  if (e.saturation <= 40) return "Dusty ";
  if (e.saturation <= 60) return "Soft ";
  if (e.saturation <= 80) return "";
  return "Vivid ";
}

// Which side of its family's centre a hue leans to.
std::string lean(const Entry& e) {
  const int offset = (e.hue + 15) % 30 - 15;
  return offset >= 5 ? "Warm " : offset <= -5 ? "Cool " : "";
}

std::vector<Entry> arranged(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const bool greyA = a.saturation == 0, greyB = b.saturation == 0;
    if (greyA != greyB) return greyB;
    if (greyA) return a.brightness > b.brightness;
    const int fa = ((a.hue + 15) / 30) % 12, fb = ((b.hue + 15) / 30) % 12;
    if (fa != fb) return fa < fb;
    if (a.brightness != b.brightness) return a.brightness > b.brightness;
    if (a.saturation != b.saturation) return a.saturation > b.saturation;
    return a.hue < b.hue;
  });
  static const char* const greys[6] = {"White", "Silver", "Ash", "Slate", "Charcoal", "Black"};
  std::map<std::string, int> uses;
  int grey = 0;
  for (Entry& e : entries) {
    std::string name = e.saturation == 0 ? greys[grey++ % 6]
                                         : lightness(e) + strength(e) + lean(e) + family(e.hue);
    const int n = ++uses[name];
    if (n > 1) name += " " + std::to_string(n);
    e.name = name;
  }
  return entries;
}

bool writeReadOnly(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) return false;
  }
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read,
                               ec);
  return !ec;
}

bool writePalette(const std::filesystem::path& folder, const std::string& file,
                  const std::vector<Entry>& entries) {
  std::vector<RGBLong> colours;
  std::vector<std::string> names;
  for (const Entry& e : entries) {
    colours.push_back(e.colour);
    names.push_back(e.name);
  }
  const std::filesystem::path pal = folder / file;
  return writeReadOnly(pal, huewright::paletteFileText(colours)) &&
         writeReadOnly(huewright::paletteNameFile(pal.string()),
                       huewright::colourNameFileText(names));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: palette_generator <out-folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::vector<Entry> safe = websafe();
  if (!writePalette(folder, "Websafe.pal", safe) ||
      !writePalette(folder, "VisiBone2.pal", arranged(safe))) {
    std::fprintf(stderr, "palette_generator: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
