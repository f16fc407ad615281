/*
 * Turns colours into text and arrow keys into slider movement, finding the next thumb position by
 * probing a value function pixel by pixel.
 */
#include "huewright/window/keyboard_access.h"

#include <cmath>
#include <cstdio>

#include "platform/forms/types.h"

namespace huewright {

std::string colourName(int32_t colour) {
  if (colour < 0 || colour > 0xFFFFFF) return "no colour";
  char text[8];
  // Red is the low byte, so 0x0000FF reads "#FF0000"; seven characters and the terminator fill the
  // buffer exactly.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  return text;
}

std::optional<forms::AccessPoint>
nextValuePoint(forms::AccessPoint from, int dx, int dy, double width, double height,
               const std::function<int64_t(double x, double y)>& valueAt) {
  // Whole pixels, each probed at its middle: the mouse's event carries the pixel.
  double x = std::floor(from.x), y = std::floor(from.y);
  auto inside = [&](double px, double py) {
    return px >= 0 && py >= 0 && px < std::floor(width) && py < std::floor(height);
  };
  // A start on or past the edge is pulled inside: at width 100, x = 100 becomes 99.
  x = std::fmin(std::fmax(x, 0), std::floor(width) - 1);
  y = std::fmin(std::fmax(y, 0), std::floor(height) - 1);
  const int64_t start = valueAt(x, y);
  // Ends at a new value or the edge, so dx or dy must be nonzero.
  for (;;) {
    x += dx, y += dy;
    if (!inside(x, y)) return std::nullopt;
    if (valueAt(x, y) != start) return forms::AccessPoint{x + 0.5, y + 0.5};
  }
}

int keyStep(int16_t keyCode) {
  switch (keyCode) {
  case forms::vbKeyRight:
  case forms::vbKeyUp:
    return 1;
  case forms::vbKeyLeft:
  case forms::vbKeyDown:
    return -1;
  default:
    return 0;
  }
}

} // namespace huewright
