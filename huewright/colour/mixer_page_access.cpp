// The mixer page as the keyboard and assistive tools reach it: a marker on
// each axis of the cube, the wheel's marker and the brightness bar, whose
// arrows drag them to the next value the mouse would give there.

#include <algorithm>
#include <cmath>
#include <string>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/color_text.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/mixer_views.h"
#include "huewright/core/program_state.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"

namespace huewright {

using namespace forms;

// Registers five sliders in Tab order: the three axis markers, the wheel's marker and the bar.
// Each one gives its value and range, the point where a drag takes hold, and the point a key drags
// to. Points count from the control's own top-left corner, and nullopt means the key drags
// nothing.
void MixerPage::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(form);
  // Indexed by axis number, in the order that dragOnAxis, rgbAxisLengths and rgbAxisAngles use.
  Shape* markers[3] = {&Shape3, &Shape2, &Shape1};
  for (int axis = 0; axis < 3; ++axis) {
    Shape& marker = *markers[axis];
    // The axis is captured by value because the callbacks run after the loop has ended. Red is the
    // lowest byte: 33023 gives red 255, green 128 and blue 0.
    auto channel = [this, axis] {
      const int32_t rgb = colourState.currentRGB;
      return axis == 0 ? rgb % 256 : axis == 1 ? (rgb / 256) % 256 : rgb / 65536;
    };
    keys.add(AccessRole::Slider, {&marker})
        .name(std::string(channelName(1, axis)) + " axis")
        .slider(
            [channel] {
              return AccessRange{static_cast<double>(channel()), 0, 255};
            },
            [&marker] {
              return AccessPoint{marker.pixelWidth() / 2, marker.pixelHeight() / 2};
            },
            [this, axis, channel, &marker](int16_t key) -> std::optional<AccessPoint> {
              const int32_t now = channel();
              const int step = keyStep(key);
              // Home and End start the search at the end of the range itself, an arrow one step
              // from the current value.
              int32_t target = key == vbKeyHome ? 0 : key == vbKeyEnd ? 255 : now + step;
              if (!step && key != vbKeyHome && key != vbKeyEnd) return std::nullopt;
              // The first point along the axis whose drag gives another value.
              for (; target >= 0 && target <= 255; target += step ? step : 1) {
                const AxisOffset o = axisOffset(target, rgbAxisLengths[axis], rgbAxisAngles[axis]);
                // Rounded down to a whole pixel for dragOnAxis, so the trial drag sees the
                // coordinates a mouse would give.
                const double x = rgbViewCentre[0] + o.ox, y = rgbViewCentre[1] + o.oy;
                const AxisDrag d = dragOnAxis(
                    axis, static_cast<float>(std::floor(x)), static_cast<float>(std::floor(y)),
                    rgbViewCentre[0], rgbViewCentre[1], rgbAxisLengths[axis], rgbAxisAngles[axis]);
                // At a length of 85 pixels about three channel values share a pixel, so an arrow
                // goes on until the trial drag reads another value. Home and End have no step and
                // take their first point at once.
                if (d.channel != now || !step)
                  return AccessPoint{x - marker.pixelLeft(), y - marker.pixelTop()};
              }
              // The search left 0..255 without finding another value, as when an arrow pushes past
              // an end.
              return std::nullopt;
            });
  }
  keys.add(AccessRole::Slider, {&Shape4})
      .name("Hue and saturation wheel")
      .slider(
          [this] {
            // Only the hue is reported as the value, although the up and down keys change the
            // saturation.
            return AccessRange{static_cast<double>(form.mainConverter.Hue(colourState.currentHSB)),
                               0, 359};
          },
          [this] {
            return AccessPoint{Shape4.pixelWidth() / 2, Shape4.pixelHeight() / 2};
          },
          [this](int16_t key) -> std::optional<AccessPoint> {
            // Left and right turn the hue, up and down the saturation.
            const int32_t h = form.mainConverter.Hue(colourState.currentHSB),
                          s = form.mainConverter.Saturation(colourState.currentHSB);
            // The present place comes from wheelMarker too, so the comparison below sees the same
            // rounding on both sides.
            int16_t left0, top0;
            wheelMarker(h, s, left0, top0);
            // Near the centre one degree is less than a pixel, about 0.17 at saturation 10, so up
            // to 20 steps are tried until the marker moves. At saturation 0 no change of hue moves
            // it.
            for (int k = 1; k <= 20; ++k) {
              // The hue wraps, so left from 0 gives 359; the saturation stops at 0 and 100.
              int32_t nh = h, ns = s;
              if (key == vbKeyRight || key == vbKeyLeft)
                nh = ((h + (key == vbKeyRight ? k : -k)) % 360 + 360) % 360;
              else if (key == vbKeyUp || key == vbKeyDown)
                ns = std::clamp(s + (key == vbKeyUp ? k : -k), 0, 100);
              else
                return std::nullopt;
              int16_t left, top;
              wheelMarker(nh, ns, left, top);
              if (left != left0 || top != top0)
                return AccessPoint{left - Shape4.pixelLeft() + Shape4.pixelWidth() / 2,
                                   top - Shape4.pixelTop() + Shape4.pixelHeight() / 2};
            }
            return std::nullopt;
          });
  keys.add(AccessRole::Slider, {&Picture4})
      .name("Brightness bar")
      .slider(
          [this] {
            return AccessRange{
                static_cast<double>(form.mainConverter.Brightness(colourState.currentHSB)), 0, 100};
          },
          [this] {
            // The inverse of barBrightness: brightness 30 lies at y 140, and (200 - 140) / 2 is 30
            // again.
            return AccessPoint{Picture4.pixelWidth() / 2,
                               200.0 - 2 * form.mainConverter.Brightness(colourState.currentHSB)};
          },
          [this](int16_t key) -> std::optional<AccessPoint> {
            const double w = Picture4.pixelWidth(), h = Picture4.pixelHeight();
            const int32_t b = form.mainConverter.Brightness(colourState.currentHSB);
            // Clamped, so that points beyond either end do not count as a new value.
            auto valueAt = [](double, double y) -> int64_t {
              return std::clamp(barBrightness(static_cast<float>(y)), 0, 100);
            };
            // Half a pixel past 200 gives -0.25, which rounds to 0; End's 0.5 gives 99.75, which
            // rounds to 100.
            if (key == vbKeyHome) return AccessPoint{w / 2, 200.5};
            if (key == vbKeyEnd) return AccessPoint{w / 2, 0.5};
            const int step = keyStep(key);
            if (!step) return std::nullopt;
            // Up is brighter: towards the bar's top.
            return nextValuePoint(AccessPoint{w / 2, 200.0 - 2 * b}, 0, -step, w, h, valueAt);
          });
}

} // namespace huewright
