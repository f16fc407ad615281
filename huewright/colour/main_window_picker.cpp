// The main window's side of the HSB picker page (picker_page.h): what other
// windows call on it, its frame for the tabs, and the two colour tabs
// (picker and mixer).

#include "huewright/colour/mixer_page.h"
#include "huewright/colour/picker_page.h"
#include "huewright/window/main_window.h"

namespace huewright {

void Form1::HSBForm_Load() {
  pickerPage.HSBForm_Load();
}

void Form1::resyncPicker() {
  pickerPage.resyncPicker();
}

PictureBox& Form1::pickerFrame() {
  return pickerPage.Picture8;
}

// --- The colour tabs --------------------------------------------------------

void Form1::image8_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image8, 0);
  for (auto* other : {&Image7, &Image10, &Image6, &Image5, &Image4})
    (*other)(0).setVisible(true);
}

void Form1::image8_MouseUp(int16_t, int16_t, int16_t, float, float) {
  tabReleased(Image8, 3001, {&mixerFrame(), &paletteFrame(), &webFrame(), &decoratorFrame()},
              pickerFrame());
  Image7(0).setVisible(true);
  Image10(0).setVisible(true);
  pickerPage.takeCurrentColor();
  HSBForm_Load();
}

void Form1::image7_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image7, 1);
}

void Form1::image7_MouseUp(int16_t, int16_t, int16_t, float, float) {
  tabReleased(Image7, 6001, {&paletteFrame(), &pickerFrame(), &webFrame(), &decoratorFrame()},
              mixerFrame());
  for (auto* other : {&Image8, &Image10, &Image6, &Image4, &Image5})
    (*other)(0).setVisible(true);
  mixerPage.drawBrightness();
  mixerPage.findRGBPositions();
  mixerPage.findHSpositions();
  mixerPage.findBPositions();
}

} // namespace huewright
