// Palette files and colour-name files come from anywhere: whatever they
// hold, reading must not crash or run away, a palette that was read must
// write and read back unchanged, and names read back as they were written,
// whatever follows them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "huewright/lists/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto colours = huewright::readPaletteText(bytes)) {
    if (colours->size() > huewright::kMaxPaletteColours) std::abort();
    for (const huewright::RGBLong c : *colours)
      if (c < 0 || c > 0xFFFFFF) std::abort();
    if (huewright::readPaletteText(huewright::paletteFileText(*colours)) != colours) std::abort();
  }
  std::vector<huewright::RGBLong> colours(size % 64);
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<huewright::RGBLong>(i * 0x010203);
  const auto names = huewright::readColourNames(bytes, colours);
  if (!names) return 0; // names of other colours
  if (names->size() != colours.size()) std::abort();
  for (const std::string& name : *names)
    if (name.find('\r') != std::string::npos) std::abort();
  // A block of names written for the colours reads back as it was written
  // (a line feed inside a name written as a blank), the old file's blocks
  // behind it or not.
  std::vector<std::string> written = *names;
  for (std::string& name : written)
    std::replace(name.begin(), name.end(), '\n', ' ');
  const std::string block = huewright::colourNameBlock(*names, colours);
  for (const std::string& file : {block, block + std::string(bytes)})
    if (huewright::readColourNames(file, colours) != written) std::abort();
  return 0;
}
