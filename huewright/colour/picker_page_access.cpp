// The HSB picker page as the keyboard and assistive tools reach it: the mode
// buttons, one stop, then the strip and the field, whose arrows drag their
// markers to the next value the mouse would give there.

#include <cmath>
#include <string>

#include "huewright/colour/picker_page.h"
#include "huewright/colour/picker_views.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

// Describes the page in Tab order. The callbacks read the mode and colour when they are called, so
// names, ranges and points follow the page without being registered again.
void PickerPage::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(form);
  const char* modes[3] = {"Hue mode", "Saturation mode", "Brightness mode"};
  ControlArray<ImageControl>* modeButtons[3] = {&Image40, &Image41, &Image42};
  for (int m = 0; m < 3; ++m) {
    AccessEntry& e = keys.add(AccessRole::Option, pictures(*modeButtons[m]))
                         .name(modes[m])
                         .selected([this, m](int16_t) { return pickerMode == m; });
    // The first button starts the group and the other two join it.
    if (m > 0) e.joinsPrevious();
  }
  // Converts a pixel to the strip's scale and rounds it as pickOnSelector does, so the search
  // below compares the values a press would really pick.
  auto scaleValue = [](PictureBox& box, double px) {
    return static_cast<int64_t>(vbrt::CLng(box.fromPixelsX(px)));
  };
  keys.add(AccessRole::Slider, {&pctSelector})
      .name([this](int16_t) {
        // Indexed by pickerMode: the strip is named after the part it varies, and a mode outside
        // 0..2 gets a plain name.
        static const char* const parts[3] = {"Hue strip", "Saturation strip", "Brightness strip"};
        return std::string(pickerMode >= 0 && pickerMode <= 2 ? parts[pickerMode] : "Strip");
      })
      .slider(
          [this] {
            // The value may lie outside the range given here, since a drag past the edge is not
            // clamped.
            return AccessRange{
                static_cast<double>(pickerStripValue(pickerMode, pickerHue, pickerSat, pickerBri)),
                0, static_cast<double>(pickerStripScale(pickerMode))};
          },
          [this] {
            const int32_t v = pickerStripValue(pickerMode, pickerHue, pickerSat, pickerBri);
            return AccessPoint{pctSelector.toPixelsX(static_cast<float>(v)),
                               pctSelector.pixelHeight() / 2};
          },
          [this, scaleValue](int16_t key) -> std::optional<AccessPoint> {
            const double w = pctSelector.pixelWidth(), h = pctSelector.pixelHeight();
            // Home and End go straight to the middle of the first and last whole pixel, so the
            // press stays inside the strip: a width of 410 gives 409.5 for End.
            if (key == vbKeyHome) return AccessPoint{0.5, h / 2};
            if (key == vbKeyEnd) return AccessPoint{std::floor(w) - 0.5, h / 2};
            const int step = keyStep(key);
            if (!step) return std::nullopt;
            const int32_t v = pickerStripValue(pickerMode, pickerHue, pickerSat, pickerBri);
            // Searches from the marker, sideways only, for a pixel that picks another value. One
            // pixel may not be enough, as neighbouring pixels can round to the same value.
            return nextValuePoint(
                AccessPoint{pctSelector.toPixelsX(static_cast<float>(v)), h / 2}, step, 0, w, h,
                [this, scaleValue](double x, double) { return scaleValue(pctSelector, x); });
          });
  keys.add(AccessRole::Slider, {&pctGraph})
      .name([this](int16_t) {
        // Named after the two parts the strip does not vary, the horizontal one first.
        static const char* const fields[3] = {"Saturation and brightness field",
                                              "Hue and brightness field",
                                              "Hue and saturation field"};
        return std::string(pickerMode >= 0 && pickerMode <= 2 ? fields[pickerMode] : "Field");
      })
      .slider(
          [this] {
            int32_t a = 0, b = 0;
            pickerFieldMarker(pickerMode, pickerHue, pickerSat, pickerBri, a, b);
            // A slider has one value, so the field reports its horizontal part only; the vertical
            // part is left out.
            return AccessRange{static_cast<double>(a), 0,
                               static_cast<double>(pickerFieldScale(pickerMode))};
          },
          [this] {
            int32_t a = 0, b = 0;
            pickerFieldMarker(pickerMode, pickerHue, pickerSat, pickerBri, a, b);
            return AccessPoint{pctGraph.toPixelsX(static_cast<float>(a)),
                               pctGraph.toPixelsY(static_cast<float>(b))};
          },
          [this](int16_t key) -> std::optional<AccessPoint> {
            int32_t a = 0, b = 0;
            pickerFieldMarker(pickerMode, pickerHue, pickerSat, pickerBri, a, b);
            // The search starts at the marker's centre, converted from the field's scale to
            // pixels.
            const AccessPoint from{pctGraph.toPixelsX(static_cast<float>(a)),
                                   pctGraph.toPixelsY(static_cast<float>(b))};
            // What a press at a pixel picks, as one number.
            auto valueAt = [this](double x, double y) -> int64_t {
              // pickOnField writes into these copies, so trying a pixel leaves the page's colour
              // as it is. They start from the present colour because the part the field does not
              // vary must stay equal.
              int32_t hue = pickerHue, sat = pickerSat, bri = pickerBri;
              pickOnField(pickerMode, pctGraph.fromPixelsX(x), pctGraph.fromPixelsY(y), hue, sat,
                          bri);
              // Hue 120, saturation 50 and brightness 80 become 120050080. The number is only
              // compared, and a change in one part shows in it as long as saturation and
              // brightness stay within 0..999.
              return (static_cast<int64_t>(hue) * 1000 + sat) * 1000 + bri;
            };
            const double w = pctGraph.pixelWidth(), h = pctGraph.pixelHeight();
            // Each arrow moves along one screen axis, with y growing downwards, so up is -1. Home
            // and End have no meaning on a field of two parts and drag nothing.
            switch (key) {
            case vbKeyLeft:
              return nextValuePoint(from, -1, 0, w, h, valueAt);
            case vbKeyRight:
              return nextValuePoint(from, 1, 0, w, h, valueAt);
            case vbKeyUp:
              return nextValuePoint(from, 0, -1, w, h, valueAt);
            case vbKeyDown:
              return nextValuePoint(from, 0, 1, w, h, valueAt);
            default:
              return std::nullopt;
            }
          });
}

} // namespace huewright
