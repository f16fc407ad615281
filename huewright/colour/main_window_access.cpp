// The colour areas of the main window as the keyboard and assistive tools
// reach them: the paint wells, the harmony swatches and their buttons, the
// value panel with its strips, boxes and arrows, the mixer page (the picker
// page describes itself, in its Tab place after it), and the current colour
// with its read-outs. The sliders' arrows drag their thumbs to the next value
// the mouse would give there.

#include <cmath>
#include <string>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/mixer_views.h"
#include "huewright/colour/picker_page.h"
#include "huewright/colour/slider_strips.h"
#include "huewright/core/program_state.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

namespace {

// The names of a model's three (four) channels.
const char* channelName(int16_t model, int index) {
  static const char* const names[3][4] = {{"Red", "Green", "Blue", "Black"},
                                          {"Hue", "Saturation", "Brightness", "Black"},
                                          {"Cyan", "Magenta", "Yellow", "Black"}};
  if (model < 1 || model > 3 || index < 0 || index > 3) return "Value";
  return names[model - 1][index];
}

} // namespace

void Form1::describeWellsAndHarmony() {
  FormAccess& keys = FormAccess::of(*this);
  keys.addEach(AccessRole::Swatch, Picture33)
      .name([this](int16_t i) {
        return "Paint well " + std::to_string(i + 1) + ", " + colourName(Picture33(i).BackColor());
      })
      .carriesColour();
  keys.add(AccessRole::Button, pictures(Picture34)).name("Clear the paint wells");
  keys.add(AccessRole::Button, pictures(Image20)).name("Paint wells");
  keys.addEach(AccessRole::Swatch, Picture20)
      .name([this](int16_t i) {
        return "Harmony swatch " + std::to_string(i + 1) + ", " +
               colourName(Picture20(i).BackColor());
      })
      .carriesColour();
  keys.add(AccessRole::Button, pictures(Picture29)).name("Analogous spread up");
  keys.add(AccessRole::Button, pictures(Picture30)).name("Analogous spread down");
  // The right button turns these down, the left one up.
  keys.add(AccessRole::Button, pictures(Picture31)).name("Triad saturation").rightButton();
  keys.add(AccessRole::Button, pictures(Picture32)).name("Triad brightness").rightButton();
  keys.add(AccessRole::Button, pictures(Image21)).name("Harmony background");
  // The panel behind the swatches, while shown: a colour carried here is dropped on it.
  keys.add(AccessRole::Swatch, {&Picture25}).name([this](int16_t) {
    return "Harmony background panel, " + colourName(Picture25.BackColor());
  });
  keys.add(AccessRole::Swatch, {&Picture35}).name("White harmony background");
  keys.add(AccessRole::Swatch, {&Picture36}).name("Black harmony background");
}

void Form1::describeValuePanel() {
  FormAccess& keys = FormAccess::of(*this);
  // A strip's value is the number its tooltip shows at the pointer.
  for (int index = 0; index < 4; ++index) {
    PictureBox& s = strip(index);
    auto valueAt = [this, index](double x, double) -> int64_t {
      int32_t v = 0;
      return stripTooltip(mixerState.sliderColorModel, index, static_cast<float>(x), v) ? v : 0;
    };
    auto thumb = [this, index, &s] {
      return AccessPoint{markerPosition(mainConverter, mixerState.sliderColorModel, index,
                                        colourState.currentRGB, colourState.currentHSB,
                                        colourState.currentCMYK),
                         s.pixelHeight() / 2};
    };
    keys.add(AccessRole::Slider, {&s})
        .name([this, index](int16_t) {
          return std::string(channelName(mixerState.sliderColorModel, index)) + " slider";
        })
        .slider(
            [this, thumb, valueAt, index] {
              const int16_t model = mixerState.sliderColorModel;
              const double top = model == 1 ? 255 : model == 2 && index == 0 ? 360 : 100;
              return AccessRange{static_cast<double>(valueAt(thumb().x, 0)), 0, top};
            },
            thumb,
            [thumb, valueAt, &s](int16_t key) -> std::optional<AccessPoint> {
              const double w = s.pixelWidth(), h = s.pixelHeight();
              if (key == vbKeyHome) return AccessPoint{0.5, h / 2};
              if (key == vbKeyEnd) return AccessPoint{std::floor(w) - 0.5, h / 2};
              const int step = keyStep(key);
              if (!step) return std::nullopt;
              return nextValuePoint(thumb(), step, 0, w, h, valueAt);
            });
    if (index == 3) break;
    // The box and its arrows beside the strip, as they lie in a row.
    auto rowName = [this, index](const char* what) {
      return [this, index, what](int16_t) {
        return std::string(channelName(mixerState.sliderColorModel, index)) + what;
      };
    };
    keys.add(AccessRole::Entry, {&Text1(static_cast<int16_t>(index))}).name(rowName(" value"));
    keys.add(AccessRole::Button, {&Image22(static_cast<int16_t>(index))}).name(rowName(" up"));
    keys.add(AccessRole::Button, {&Image23(static_cast<int16_t>(index))}).name(rowName(" down"));
  }
  // The CMYK panel's boxes and arrows, and its black strip after the three.
  for (int16_t i = 0; i <= 3; ++i) {
    const std::string name = channelName(3, i);
    keys.add(AccessRole::Entry, {&Text2(i)}).name(name + " value");
    keys.add(AccessRole::Button, {&Image22(static_cast<int16_t>(i + 3))}).name(name + " up");
    keys.add(AccessRole::Button, {&Image23(static_cast<int16_t>(i + 3))}).name(name + " down");
  }
}

void Form1::describeColourPages() {
  FormAccess& keys = FormAccess::of(*this);
  // Mixer page: a marker on each axis of the cube, the wheel and the bar.
  Shape* markers[3] = {&Shape3, &Shape2, &Shape1};
  for (int axis = 0; axis < 3; ++axis) {
    Shape& marker = *markers[axis];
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
              int32_t target = key == vbKeyHome ? 0 : key == vbKeyEnd ? 255 : now + step;
              if (!step && key != vbKeyHome && key != vbKeyEnd) return std::nullopt;
              // The first point along the axis whose drag gives another value.
              for (; target >= 0 && target <= 255; target += step ? step : 1) {
                const AxisOffset o = axisOffset(target, rgbAxisLengths[axis], rgbAxisAngles[axis]);
                const double x = rgbViewCentre[0] + o.ox, y = rgbViewCentre[1] + o.oy;
                const AxisDrag d = dragOnAxis(
                    axis, static_cast<float>(std::floor(x)), static_cast<float>(std::floor(y)),
                    rgbViewCentre[0], rgbViewCentre[1], rgbAxisLengths[axis], rgbAxisAngles[axis]);
                if (d.channel != now || !step)
                  return AccessPoint{x - marker.pixelLeft(), y - marker.pixelTop()};
              }
              return std::nullopt;
            });
  }
  keys.add(AccessRole::Slider, {&Shape4})
      .name("Hue and saturation wheel")
      .slider(
          [this] {
            return AccessRange{static_cast<double>(mainConverter.Hue(colourState.currentHSB)), 0,
                               359};
          },
          [this] {
            return AccessPoint{Shape4.pixelWidth() / 2, Shape4.pixelHeight() / 2};
          },
          [this](int16_t key) -> std::optional<AccessPoint> {
            // Left and right turn the hue, up and down the saturation.
            const int32_t h = mainConverter.Hue(colourState.currentHSB),
                          s = mainConverter.Saturation(colourState.currentHSB);
            int16_t left0, top0;
            wheelMarker(h, s, left0, top0);
            for (int k = 1; k <= 20; ++k) {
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
                static_cast<double>(mainConverter.Brightness(colourState.currentHSB)), 0, 100};
          },
          [this] {
            return AccessPoint{Picture4.pixelWidth() / 2,
                               200.0 - 2 * mainConverter.Brightness(colourState.currentHSB)};
          },
          [this](int16_t key) -> std::optional<AccessPoint> {
            const double w = Picture4.pixelWidth(), h = Picture4.pixelHeight();
            const int32_t b = mainConverter.Brightness(colourState.currentHSB);
            auto valueAt = [](double, double y) -> int64_t {
              return std::clamp(barBrightness(static_cast<float>(y)), 0, 100);
            };
            if (key == vbKeyHome) return AccessPoint{w / 2, 200.5};
            if (key == vbKeyEnd) return AccessPoint{w / 2, 0.5};
            const int step = keyStep(key);
            if (!step) return std::nullopt;
            // Up is brighter: towards the bar's top.
            return nextValuePoint(AccessPoint{w / 2, 200.0 - 2 * b}, 0, -step, w, h, valueAt);
          });

  // Picker page (picker_page_access.cpp).
  pickerPage.describeForKeyboard();
}

void Form1::describeCurrentColour() {
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::Swatch, {&Picture1})
      .name([this](int16_t) { return "Current colour, " + colourName(Picture1.BackColor()); })
      .carriesColour();
  // A press on a read-out copies its text.
  keys.addEach(AccessRole::ReadOut, Label3).name([this](int16_t i) {
    static const char* const forms[5] = {"RGB", "HSB", "CMYK", "Hexadecimal", "Decimal"};
    return std::string(i >= 0 && i < 5 ? forms[i] : "Colour") + " " + Label3(i).Caption();
  });
}

} // namespace huewright
