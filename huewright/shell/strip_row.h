#pragma once
// A slider strip's columns as one row of pixels in a memory device context,
// stretched down the strip in a single transfer: the pixels a box per
// column gives (each two pixels wide, its right half painted over by the
// next), without hundreds of boxes on every change of the current colour.

#include "huewright/colour/slider_strips.h"
#include "huewright/decorator/memory_dib.h"

namespace huewright {

class StripRow {
public:
  StripRow() = default;
  ~StripRow() { dib_.release(); }
  StripRow(const StripRow&) = delete;
  StripRow& operator=(const StripRow&) = delete;

  // Column i of the device context's top `height` rows in columns[i]; false
  // when no row could be made.
  bool drawOn(gdi::HDC dc, const StripColumns& columns, int height);

private:
  MemoryDib dib_;
};

} // namespace huewright
