// The main window's controls in the order Tab visits them, as they lie from
// the window's left edge to its right: the paint wells, the harmony area, the
// page tabs and the tool buttons, the value panel, the page shown, the
// current colour and its read-outs, the export list, and the round buttons.
// Each area names its own controls; the shell names the tabs, the tools and
// the round buttons.

#include "huewright/core/program_state.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"

namespace huewright {

using namespace forms;

void Form1::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(*this);
  describeWellsAndHarmony();
  // The page tabs, one stop: the arrows move between them, Ctrl+Tab presses the next.
  const struct {
    ControlArray<ImageControl>* tab;
    const char* name;
    int16_t page;
  } tabs[] = {{&Image4, "Decorator", 4},
              {&Image5, "Web page", 3},
              {&Image6, "Palette", 2},
              {&Image7, "Mixer", 1},
              {&Image8, "HSB picker", 0}};
  for (const auto& t : tabs) {
    AccessEntry& e =
        keys.add(AccessRole::PageTab, pictures(*t.tab))
            .name(t.name)
            .selected([page = t.page](int16_t) { return mixerState.activeMixMode == page; });
    if (t.tab != &Image4) e.joinsPrevious();
  }
  keys.add(AccessRole::Button, pictures(Image9)).name("Eyedropper");
  keys.add(AccessRole::Button, pictures(Image10)).name("Hue grid");
  const struct {
    ControlArray<ImageControl>* button;
    const char* name;
    int16_t model;
  } models[] = {
      {&Image11, "RGB sliders", 1}, {&Image12, "HSB sliders", 2}, {&Image13, "CMYK sliders", 3}};
  for (const auto& m : models) {
    AccessEntry& e =
        keys.add(AccessRole::Option, pictures(*m.button))
            .name(m.name)
            .selected([model = m.model](int16_t) { return mixerState.sliderColorModel == model; });
    if (m.button != &Image11) e.joinsPrevious();
  }
  describeValuePanel();
  describeColourPages();
  describePalettePage();
  describeWebPage();
  describeDecoratorPage();
  describeCurrentColour();
  describeExportList();
  keys.add(AccessRole::Button, pictures(Picture79)).name("Options");
  keys.add(AccessRole::Button, pictures(Picture52)).name("Help");
  keys.add(AccessRole::Button, pictures(Picture53)).name("Exit");
}

} // namespace huewright
