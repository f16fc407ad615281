#pragma once
// Where the mixer page's two pictured views lie on the page panel Picture7.
// The window's layout places them there and the skin generator draws their
// pictures over the panel's own background at the same places, so no
// rectangle of another shade shows around them.

namespace huewright {

constexpr int kCubeLeft = -13, kCubeTop = 29;   // Picture2, 190 x 190
constexpr int kWheelLeft = 172, kWheelTop = 16; // Picture3, 222 x 222

} // namespace huewright
