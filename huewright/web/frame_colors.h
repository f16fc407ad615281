#pragma once
// The web preview's colour model: three frames (main, top, left), each with
// seven colours. The colours themselves live in the preview's controls; this
// is the shape every reader (the page writer, the export list) sees them in.

#include <array>
#include <cstdint>

#include "huewright/core/program_state.h"

namespace huewright {

// The index of a frame, of the preview's control arrays and of their keys.
enum PageFrame : int16_t { frameMain = 0, frameTop = 1, frameLeft = 2 };
constexpr int kPageFrames = 3;

// The seven colours of a frame in their fixed order: the order of the export
// list's entries, and of the preview's elements (the frame panel, then the
// six sample texts).
enum FrameRole : int16_t {
  roleBackground = 0,
  roleHeading1 = 1,
  roleHeading2 = 2,
  roleParagraph = 3,
  roleLink = 4,
  roleActiveLink = 5,
  roleVisitedLink = 6,
};
constexpr int kFrameRoles = 7;

struct FrameColorSet {
  RGBLong backgroundColor = 0;
  RGBLong heading1Color = 0xFFFFFF;
  RGBLong heading2Color = 0xFFFFFF;
  RGBLong paragraphColor = 0xFFFFFF;
  RGBLong linkColor = 0xFFFFFF;
  RGBLong activeLinkColor = 0xFFFFFF;
  RGBLong visitedLinkColor = 0xFFFFFF;

  RGBLong& operator[](FrameRole role);
  RGBLong operator[](FrameRole role) const;
  bool operator==(const FrameColorSet&) const = default;
};

// Indexed by PageFrame. A struct rather than an alias, so that the main
// window's declaration can name it without this header.
struct FrameColors : std::array<FrameColorSet, kPageFrames> {};

// "MainFrame", "TopFrame", "LeftFrame": the frame's name in pages and lists.
const char* frameName(PageFrame frame);
// "Background", "Header1", "Header2", "Paragraph", "Link", "Active Link",
// "Visited Link": the role's name in the export list.
const char* roleName(FrameRole role);

} // namespace huewright
