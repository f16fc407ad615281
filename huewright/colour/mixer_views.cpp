/*
 * Converts between colour values and pixel places for the axes, the wheel and the bar. It keeps no
 * state: callers pass in the centre, lengths and angles. axisOffset places a value on an axis, and
 * dragOnAxis goes back from a pointer to a value.
 */
#include "huewright/colour/mixer_views.h"

#include <cmath>

#include "platform/vbrt/conversions.h"

namespace huewright {

AxisOffset axisOffset(int32_t value, double length, double angleDegrees) {
  const double d = value / 255.0 * length;
  return {d * std::cos(angleDegrees * kAngleFactor), d * std::sin(angleDegrees * kAngleFactor)};
}

double findAngle(double& dx, double& dy) {
  // The signs are read first, because the arguments are overwritten with their absolute values
  // below.
  const bool left = dx <= 0, right = dx >= 0, up = dy <= 0, down = dy >= 0;
  const double sx = dx, sy = dy;
  dx = std::fabs(dx);
  dy = std::fabs(dy);
  if (dx == 0 && dy == 0) return 0;
  if (sx == 0 && sy > 0) return 270;
  if (sx == 0 && sy < 0) return 90;
  if (sy == 0 && sx < 0) return 180;
  // Dividing the smaller side by the larger avoids a zero divisor.
  double a = dx > dy ? std::atan(dy / dx) * kRadiansToDegrees
                     : 90 - std::atan(dx / dy) * kRadiansToDegrees;
  if (left && up)
    a = 180 - a;
  else if (left && down)
    a = a + 180;
  else if (right && down)
    a = 360 - a;
  return a;
}

AxisDrag dragOnAxis(int axis, float x, float y, int16_t cx, int16_t cy, double length,
                    double angleDegrees) {
  double fx, fy;
  if (axis == 0)
    fx = x - cx, fy = cy - y;
  else if (axis == 1)
    fx = cx - x, fy = y - cy;
  else
    fx = x - cx, fy = y - cy;
  // Movement away from the axis's quadrant becomes 0, so it cannot raise the channel.
  int64_t dx = vbrt::CLng(fx), dy = vbrt::CLng(fy);
  if (dx < 0) dx = 0;
  if (dy < 0) dy = 0;
  double dist = std::sqrt(static_cast<double>(dy * dy + dx * dx));
  if (dist > length) dist = length;
  if (dist < 0) dist = 0;
  AxisDrag d;
  d.oy = vbrt::CLng(std::sin(angleDegrees * kAngleFactor) * dist);
  d.ox = vbrt::CLng(std::cos(angleDegrees * kAngleFactor) * dist);
  // On a length of 85, a distance of 17 gives 51.
  d.channel = vbrt::CInt(dist / length * 255);
  return d;
}

void wheelMarker(int32_t hue, int32_t saturation, int16_t& left, int16_t& top) {
  // The wheel's centre is 111 and the marker's half size 5: hue 0 at saturation 100 gives left
  // 206.
  left = vbrt::CInt(111 + vbrt::CInt(saturation * std::cos(hue * kAngleFactor)) - 5);
  top = vbrt::CInt(111 + vbrt::CInt(-std::sin(hue * kAngleFactor) * saturation) - 5);
}

int32_t barBrightness(float y) {
  return vbrt::CLng((200 - static_cast<double>(y)) / 2);
}

} // namespace huewright
