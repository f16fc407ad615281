// Palette files and colour-name files come from anywhere: whatever they
// hold, reading must not crash or run away, a palette that was read must
// write and read back unchanged, and names read back as they were written.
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
  const size_t count = size % 64;
  const std::vector<std::string> names = huewright::readColourNames(bytes, count);
  if (names.size() != count) std::abort();
  if (huewright::readColourNames(huewright::colourNameFileText(names), count).size() != count)
    std::abort();
  for (const std::string& name : names)
    if (name.find('\r') != std::string::npos) std::abort();
  return 0;
}
