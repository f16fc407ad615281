#pragma once
// Reads printed documents back with poppler's tools: pdfinfo for the pages
// and their size, pdftoppm for the pixels of a page.

#include <cstdint>
#include <string>
#include <vector>

namespace print::testing {

struct PdfInfo {
  int pages = 0;
  double width = 0, height = 0; // points, of the first page
};
PdfInfo readPdfInfo(const std::string& file);

struct PageRaster {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels; // 0x00RRGGBB
  uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Page 1 rendered at dpi dots per inch (empty when poppler cannot read it).
PageRaster renderPage(const std::string& file, int dpi);

// What a shell command writes to its standard output.
std::string commandOutput(const std::string& command);

// Whether two colours differ by at most tolerance in every channel.
bool near(uint32_t a, uint32_t b, int tolerance = 8);

} // namespace print::testing
