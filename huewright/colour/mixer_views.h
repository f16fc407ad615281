#pragma once
// Geometry of the mixer page's views: the RGB axes view (a colour cube seen
// from its black corner), the hue/saturation wheel and the brightness bar.
// Angles are turned into radians with the view's own factor 0.01747327,
// a little above pi/180, so drawn angles run slightly ahead of true ones.

#include <cstdint>

namespace huewright {

// Where the two pictured views lie on the page panel Picture7, which the page
// and the skin generator both read: their pictures are drawn over the panel's
// own background at the same places, so no rectangle of another shade shows
// around them.
constexpr int kCubeLeft = -13, kCubeTop = 29;   // Picture2, 190 x 190
constexpr int kWheelLeft = 172, kWheelTop = 16; // Picture3, 222 x 222

constexpr double kAngleFactor = 0.01747327;
constexpr double kRadiansToDegrees = 57.29577951308238;

// Offset of the point at channel value v (0..255) on an axis of the given
// length and screen angle in degrees.
struct AxisOffset {
  double ox, oy;
};
AxisOffset axisOffset(int32_t value, double length, double angleDegrees);

// findAngle: counter-clockwise on screen from the right (0 when both are 0;
// straight right is 360). Both arguments become their absolute values.
double findAngle(double& dx, double& dy);

// A drag of marker `axis` (0 red, 1 green, 2 blue) to (x, y): only the part
// of the pointer's offset in the axis's quadrant counts.
struct AxisDrag {
  int32_t ox, oy;  // the marker's and the tip's offset from the centre
  int16_t channel; // 0..255
};
AxisDrag dragOnAxis(int axis, float x, float y, int16_t cx, int16_t cy, double length,
                    double angleDegrees);

// The wheel marker's top-left corner for hue h and saturation s.
void wheelMarker(int32_t hue, int32_t saturation, int16_t& left, int16_t& top);

// The brightness a pointer at y on the bar stands for, before clamping.
int32_t barBrightness(float y);

} // namespace huewright
