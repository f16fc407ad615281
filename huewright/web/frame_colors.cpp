/*
 * Gives a frame's seven colours by role through one table of member pointers, so that reading and
 * assigning share the same mapping, and turns frames and roles into their list names, with an
 * empty string for a value outside the enum.
 */
#include "huewright/web/frame_colors.h"

namespace huewright {

namespace {
// The role is the index, so the order must follow FrameRole: roleLink, 4, picks linkColor.
constexpr RGBLong FrameColorSet::*kFields[kFrameRoles] = {
    &FrameColorSet::backgroundColor, &FrameColorSet::heading1Color, &FrameColorSet::heading2Color,
    &FrameColorSet::paragraphColor,  &FrameColorSet::linkColor,     &FrameColorSet::activeLinkColor,
    &FrameColorSet::visitedLinkColor};
} // namespace

RGBLong& FrameColorSet::operator[](FrameRole role) {
  return this->*kFields[role];
}

RGBLong FrameColorSet::operator[](FrameRole role) const {
  return this->*kFields[role];
}

const char* frameName(PageFrame frame) {
  switch (frame) {
  case frameMain:
    return "MainFrame";
  case frameTop:
    return "TopFrame";
  case frameLeft:
    return "LeftFrame";
  }
  return "";
}

const char* roleName(FrameRole role) {
  static const char* const names[kFrameRoles] = {
      "Background", "Header1", "Header2", "Paragraph", "Link", "Active Link", "Visited Link"};
  return role >= 0 && role < kFrameRoles ? names[role] : "";
}

} // namespace huewright
