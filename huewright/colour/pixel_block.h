#pragma once
// Pixels of a view written straight into a memory device context and drawn in
// one transfer, where a box or a blit per column or band made each be clipped,
// merged and marked changed on every change of the current colour: a slider
// strip's columns as one row stretched down the strip, the brightness bar's
// bands as one block.

#include <cstdint>

#include "huewright/colour/slider_strips.h"
#include "huewright/window/memory_dib.h"

namespace huewright {

class PixelBlock {
public:
  PixelBlock() = default;
  ~PixelBlock() { dib_.release(); }
  PixelBlock(const PixelBlock&) = delete;
  PixelBlock& operator=(const PixelBlock&) = delete;

  // Column i of the device context's top `height` rows in columns[i] (each
  // column as a box two pixels wide would leave it, the next painted over its
  // right half); false when no block could be made.
  bool drawColumns(gdi::HDC dc, const StripColumns& columns, int height);
  // Band i (i = 0 to count - 1) two pixels tall in colours[i] across the
  // device context's left `width` pixels, the last band at the top;
  // false when no block could be made.
  bool drawBands(gdi::HDC dc, const RGBLong* colours, int count, int width);

private:
  // The block's pixels, width x height, top row first; null when none could
  // be made.
  uint32_t* pixels(int width, int height);
  MemoryDib dib_;
  int width_ = 0, height_ = 0;
};

} // namespace huewright
