// The colour areas of the main window as the keyboard and assistive tools
// reach them: the paint wells, the harmony swatches and their buttons, the
// value panel with its strips, boxes and arrows, the two colour pages (each
// describes itself, the mixer's before the picker's), and the current colour
// with its read-outs. The sliders' arrows drag their thumbs to the next value
// the mouse would give there.

#include <cmath>
#include <string>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/color_text.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/picker_page.h"
#include "huewright/colour/slider_strips.h"
#include "huewright/core/program_state.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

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
  mixerPage.describeForKeyboard();  // mixer_page_access.cpp
  pickerPage.describeForKeyboard(); // picker_page_access.cpp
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
