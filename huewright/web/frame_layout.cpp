/*
 * Keeps the constant tables of the four layouts and answers questions about a layout value from
 * them. elementPlaces and exportFrames each choose an array by the layout and return a span over
 * it, empty for a value outside 0..3, so a caller's loop simply does nothing. frameShown and
 * previewExportEntries both go through exportFrames, so the frames counted as shown are the ones
 * exported. The placement tables stand apart from those frame lists, so a change to a layout's
 * frames has to be made in both.
 */
#include "huewright/web/frame_layout.h"

namespace huewright {

namespace {

constexpr ElementPlace kMainOnly[] = {
    {frameMain, roleBackground, 5, 3, 328, 223},    {frameMain, roleHeading1, 11, 4, 124, 35},
    {frameMain, roleHeading2, 11, 36, 100, 30},     {frameMain, roleParagraph, 11, 72, 201, 79},
    {frameMain, roleLink, 291, 166, 25, 16},        {frameMain, roleActiveLink, 250, 184, 67, 12},
    {frameMain, roleVisitedLink, 250, 201, 67, 13},
};

// The panels overlap by two pixels: the top one ends at 3 + 69 = 72 and the main one starts at 70.
constexpr ElementPlace kTopMain[] = {
    {frameTop, roleBackground, 5, 3, 328, 69},    {frameTop, roleHeading1, 11, 4, 124, 35},
    {frameTop, roleHeading2, 135, 8, 100, 30},    {frameTop, roleParagraph, 11, 34, 137, 28},
    {frameTop, roleLink, 297, 13, 25, 16},        {frameTop, roleActiveLink, 255, 30, 67, 12},
    {frameTop, roleVisitedLink, 255, 47, 67, 13}, {frameMain, roleBackground, 5, 70, 328, 156},
    {frameMain, roleHeading1, 11, 3, 112, 35},    {frameMain, roleHeading2, 146, 7, 97, 25},
    {frameMain, roleParagraph, 11, 38, 214, 54},  {frameMain, roleLink, 12, 99, 25, 16},
    {frameMain, roleActiveLink, 12, 116, 67, 12}, {frameMain, roleVisitedLink, 12, 133, 67, 13},
};

// Both panels come before the texts, since rows are applied in order. The left panel ends at 5 +
// 81 = 86, two pixels past the main panel's left edge of 84.
constexpr ElementPlace kLeftMain[] = {
    {frameMain, roleBackground, 84, 3, 249, 223},   {frameLeft, roleBackground, 5, 3, 81, 223},
    {frameMain, roleHeading1, 11, 4, 124, 35},      {frameLeft, roleHeading1, 3, 4, 33, 35},
    {frameMain, roleHeading2, 135, 8, 100, 30},     {frameLeft, roleHeading2, 3, 34, 33, 30},
    {frameMain, roleParagraph, 11, 34, 137, 28},    {frameLeft, roleParagraph, 3, 70, 59, 26},
    {frameMain, roleLink, 216, 165, 25, 16},        {frameLeft, roleLink, 3, 103, 25, 16},
    {frameMain, roleActiveLink, 174, 182, 67, 12},  {frameLeft, roleActiveLink, 5, 120, 67, 12},
    {frameMain, roleVisitedLink, 174, 199, 67, 13}, {frameLeft, roleVisitedLink, 3, 137, 67, 13},
};

// The top and main texts stand as in kTopMain; only the main panel is narrower, starting at 84
// instead of 5.
constexpr ElementPlace kTopLeftMain[] = {
    {frameTop, roleBackground, 5, 3, 328, 69},    {frameMain, roleBackground, 84, 70, 249, 156},
    {frameLeft, roleBackground, 5, 70, 81, 156},  {frameTop, roleHeading1, 11, 4, 124, 35},
    {frameMain, roleHeading1, 11, 3, 112, 35},    {frameLeft, roleHeading1, 3, 4, 33, 35},
    {frameTop, roleHeading2, 135, 8, 100, 30},    {frameMain, roleHeading2, 146, 7, 97, 25},
    {frameLeft, roleHeading2, 3, 34, 33, 30},     {frameTop, roleParagraph, 11, 34, 137, 28},
    {frameMain, roleParagraph, 11, 38, 214, 54},  {frameLeft, roleParagraph, 3, 70, 59, 26},
    {frameTop, roleLink, 297, 13, 25, 16},        {frameMain, roleLink, 12, 99, 25, 16},
    {frameLeft, roleLink, 3, 103, 25, 16},        {frameTop, roleActiveLink, 255, 30, 67, 12},
    {frameMain, roleActiveLink, 12, 116, 67, 12}, {frameLeft, roleActiveLink, 4, 120, 67, 12},
    {frameTop, roleVisitedLink, 255, 47, 67, 13}, {frameMain, roleVisitedLink, 12, 133, 67, 13},
    {frameLeft, roleVisitedLink, 3, 137, 67, 13},
};

constexpr PageFrame kMainFrames[] = {frameMain};
constexpr PageFrame kTopMainFrames[] = {frameMain, frameTop};
constexpr PageFrame kLeftMainFrames[] = {frameMain, frameLeft};
// Left comes before top although frameTop is the lower number. This order reaches the export list,
// where entries 7 to 13 are the left frame's.
constexpr PageFrame kAllFrames[] = {frameMain, frameLeft, frameTop};

} // namespace

bool isFramesetLayout(int16_t layout) {
  return layout >= layoutMainOnly && layout <= layoutTopLeftMain;
}

// A value that is no layout has an empty frame list, so the answer is false for every frame.
bool frameShown(int16_t layout, PageFrame frame) {
  for (PageFrame shown : exportFrames(layout))
    if (shown == frame) return true;
  return false;
}

std::span<const ElementPlace> elementPlaces(int16_t layout) {
  switch (layout) {
  case layoutMainOnly:
    return kMainOnly;
  case layoutTopMain:
    return kTopMain;
  case layoutLeftMain:
    return kLeftMain;
  case layoutTopLeftMain:
    return kTopLeftMain;
  default:
    return {};
  }
}

// The spans point at constants with static storage, so a caller may keep them.
std::span<const PageFrame> exportFrames(int16_t layout) {
  switch (layout) {
  case layoutMainOnly:
    return kMainFrames;
  case layoutTopMain:
    return kTopMainFrames;
  case layoutLeftMain:
    return kLeftMainFrames;
  case layoutTopLeftMain:
    return kAllFrames;
  default:
    return {};
  }
}

// Frames are the outer loop, so role r of the b-th frame is entry 7 * b + r: in layout 1, entry 7
// is "TopFrame Background".
std::vector<PreviewEntry> previewExportEntries(int16_t layout, const FrameColors& colours) {
  std::vector<PreviewEntry> entries;
  for (PageFrame frame : exportFrames(layout))
    for (int r = 0; r < kFrameRoles; ++r) {
      const FrameRole role = static_cast<FrameRole>(r);
      entries.push_back(
          {colours[frame][role], std::string(frameName(frame)) + " " + roleName(role)});
    }
  return entries;
}

} // namespace huewright
