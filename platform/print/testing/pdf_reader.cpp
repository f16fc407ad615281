/*
 * Runs poppler's command-line tools through a shell and parses what they print. Both readers build
 * a command, take its whole output from commandOutput and report failure as a value left at its
 * defaults, so callers check the page count or raster size.
 */
#include "platform/print/testing/pdf_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace print::testing {

std::string commandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  size_t n;
  // Appending by count keeps zero bytes, which the binary pixel data read by renderPage contains.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, n);
  pclose(pipe);
  return text;
}

namespace {

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

} // namespace

PdfInfo readPdfInfo(const std::string& file) {
  PdfInfo info;
  std::istringstream lines(commandOutput("pdfinfo " + quoted(file) + " 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::atoi(line.c_str() + 6);
    if (line.rfind("Page size:", 0) == 0)
      std::sscanf(line.c_str() + 10, "%lf x %lf", &info.width, &info.height);
  }
  return info;
}

PageRaster renderPage(const std::string& file, int dpi) {
  PageRaster raster;
  const std::string ppm = commandOutput("pdftoppm -f 1 -l 1 -r " + std::to_string(dpi) + " " +
                                        quoted(file) + " 2>/dev/null");
  int w = 0, h = 0, max = 0, used = 0;
  // %n stores the characters consumed and does not add to the result, so three conversions mean
  // success. A header of "P6 816 1056 255" gives used = 15; one whitespace byte follows, so the
  // pixels start at 16.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
    return raster;
  const size_t start = static_cast<size_t>(used) + 1;
  if (ppm.size() < start + static_cast<size_t>(w) * h * 3) return raster;
  raster.width = w;
  raster.height = h;
  raster.pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < raster.pixels.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + 3 * i);
    raster.pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return raster;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    // The channels are subtracted as signed ints, so a darker first colour gives a negative
    // difference.
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

} // namespace print::testing
