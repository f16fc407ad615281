#pragma once
// The four frame layouts of the web page: which frames each shows, where the
// preview places the frames and their sample texts, and the colours a layout
// adds to the export list.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "huewright/web/frame_colors.h"

namespace huewright {

// The value of frameLayout.
enum FramesetLayout : int16_t {
  layoutMainOnly = 0,
  layoutTopMain = 1,
  layoutLeftMain = 2,
  layoutTopLeftMain = 3,
};

// frameLayout is any 16-bit value (an edited setting or session may hold
// one); only 0..3 is a layout.
bool isFramesetLayout(int16_t layout);
bool frameShown(int16_t layout, PageFrame frame);

// One element of the preview placed by a layout: the frame panel (in the
// page picture) or a sample text (in its frame), in pixels.
struct ElementPlace {
  PageFrame frame;
  FrameRole role; // roleBackground is the frame panel itself
  float left, top, width, height;
};
// The layout's places in the order they are applied; none for a value that
// is no layout. Elements of the frames a layout hides are not in it.
std::span<const ElementPlace> elementPlaces(int16_t layout);

// The frames whose colours go to the export list, in their order (main
// first; in layout 3 the left frame before the top frame).
std::span<const PageFrame> exportFrames(int16_t layout);

// The export entries of a layout: seven per frame, named "<frame> <role>".
struct PreviewEntry {
  RGBLong colour;
  std::string name;
  bool operator==(const PreviewEntry&) const = default;
};
std::vector<PreviewEntry> previewExportEntries(int16_t layout, const FrameColors& colours);

} // namespace huewright
