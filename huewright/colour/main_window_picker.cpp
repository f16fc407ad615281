// The HSB picker page: a strip that varies one part of the picker's colour
// and a field that varies the other two, three mode buttons, and the two
// colour tabs (picker and mixer).

#include "huewright/colour/picker_views.h"
#include "huewright/core/program_state.h"
#include "huewright/window/main_window.h"
#include "platform/forms/runtime.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

void Form1::HSBForm_Load() {
  pickerCellSize = cellSizeForLevel(1);
  pickerMode = 0;
  // The mode buttons follow the mode, so they never show one that is not
  // active.
  showButton(Image40, 2);
  showButton(Image41, 0);
  showButton(Image42, 0);
  drawSelector();
  drawGraph();
  applyPickerColor();
}

void Form1::resyncPicker() {
  if (!Picture8.Visible()) return;
  mixerState.pickerHue = mainConverter.Hue(colourState.currentHSB);
  mixerState.pickerSat = mainConverter.Saturation(colourState.currentHSB);
  mixerState.pickerBri = mainConverter.Brightness(colourState.currentHSB);
  HSBForm_Load();
}

void Form1::setBusyCursor(bool done) {
  Screen::setMousePointer(done ? vbDefault : vbHourglass);
}

void Form1::drawSelector() {
  setBusyCursor(false);
  pctSelector.Cls();
  const int32_t scale = pickerStripScale(pickerMode);
  if (scale > 0) {
    pctSelector.setScaleWidth(static_cast<float>(scale));
    const ColorConverter& cc = pickerConverter ? *pickerConverter : mainConverter;
    const float h = pctSelector.ScaleHeight();
    for (int32_t i = 0; i < scale; ++i) {
      pctSelector.Line(Pt(static_cast<float>(i), 0), Step(1, h),
                       pickerStripColour(cc, pickerMode, i, mixerState.pickerHue), BF);
    }
  }
  markSelector();
  setBusyCursor(true);
}

void Form1::markSelector() {
  const int32_t v = pickerStripValue(pickerMode, mixerState.pickerHue, mixerState.pickerSat,
                                     mixerState.pickerBri);
  pctSelector.setDrawMode(vbInvert);
  pctSelector.Line(Pt(static_cast<float>(v), 0), Step(0, pctSelector.ScaleHeight()));
  pctSelector.setDrawMode(vbCopyPen);
}

void Form1::pickOnSelector(float x, float) {
  markSelector();
  const int32_t v = vbrt::CLng(x);
  if (pickerMode == 0)
    mixerState.pickerHue = v;
  else if (pickerMode == 1)
    mixerState.pickerSat = v;
  else if (pickerMode == 2)
    mixerState.pickerBri = v;
  markSelector();
  applyPickerColor();
}

void Form1::drawGraph() {
  setBusyCursor(false);
  if (pickerMode >= 0 && pickerMode <= 2) drawGraphMode(pickerMode);
  markGraph();
  setBusyCursor(true);
}

// drawGraphHueMode, drawGraphSaturationMode and drawGraphBrightnessMode in
// one: they differ only in the field's scale and colour.
void Form1::drawGraphMode(int32_t mode) {
  pctGraph.Cls();
  pctGraph.setScaleWidth(static_cast<float>(pickerFieldScale(mode)));
  pctGraph.setScaleHeight(101);
  int32_t cellW = vbrt::CLng(pctGraph.ScaleX(static_cast<float>(pickerCellSize), vbPixels, -1));
  int32_t cellH = vbrt::CLng(pctGraph.ScaleY(static_cast<float>(pickerCellSize), vbPixels, -1));
  atLeastOne(cellW);
  atLeastOne(cellH);
  const ColorConverter& cc = pickerConverter ? *pickerConverter : mainConverter;
  const int32_t w = vbrt::CLng(pctGraph.ScaleWidth()), h = vbrt::CLng(pctGraph.ScaleHeight());
  for (int32_t x = 0; x <= w; x += cellW)
    for (int32_t y = 0; y <= h; y += cellH)
      pctGraph.Line(Pt(static_cast<float>(x), static_cast<float>(y)),
                    Step(static_cast<float>(cellW), static_cast<float>(cellH)),
                    pickerFieldColour(cc, mode, x, y, mixerState.pickerHue), BF);
}

void Form1::markGraph() {
  int32_t a, b;
  pickerFieldMarker(pickerMode, mixerState.pickerHue, mixerState.pickerSat, mixerState.pickerBri, a,
                    b);
  pctGraph.setDrawMode(vbInvert);
  pctGraph.Circle(Pt(static_cast<float>(a), static_cast<float>(b)),
                  pctGraph.ScaleX(4, vbPixels, -1));
  pctGraph.setDrawMode(vbCopyPen);
}

void Form1::pickOnGraph(float x, float y) {
  markGraph();
  pickOnField(pickerMode, x, y, mixerState.pickerHue, mixerState.pickerSat, mixerState.pickerBri);
  markGraph();
  applyPickerColor();
}

void Form1::applyPickerColor() {
  const ColorConverter& pc = pickerConverter ? *pickerConverter : mainConverter;
  const RGBLong c =
      pc.HSBToRGB(pc.HSBToLong(mixerState.pickerHue, mixerState.pickerSat, mixerState.pickerBri));
  Picture1.setBackColor(c);
  colourState.currentRGB = c;
  colourState.currentHSB = mainConverter.RGBToHSB(colourState.currentRGB);
  mainConverter.RGBtoCMYK();
  drawOthers();
  paintSliders();
  fillText();
}

void Form1::modeReleased(ControlArray<ImageControl>& button, int32_t mode) {
  pickerMode = mode;
  showButton(button, 2);
  for (auto* other : {&Image40, &Image41, &Image42})
    if (other != &button) showButton(*other, 0);
  drawSelector();
  drawGraph();
}

// --- The colour tabs --------------------------------------------------------

void Form1::image8_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image8, 0);
  for (auto* other : {&Image7, &Image10, &Image6, &Image5, &Image4})
    (*other)(0).setVisible(true);
}

void Form1::image8_MouseUp(int16_t, int16_t, int16_t, float, float) {
  tabReleased(Image8, 3001, {&Picture7, &Picture16, &Picture37, &decoratorFrame()}, Picture8);
  Image7(0).setVisible(true);
  Image10(0).setVisible(true);
  mixerState.pickerHue = mainConverter.Hue(colourState.currentHSB);
  mixerState.pickerSat = mainConverter.Saturation(colourState.currentHSB);
  mixerState.pickerBri = mainConverter.Brightness(colourState.currentHSB);
  HSBForm_Load();
}

void Form1::image7_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image7, 1);
}

void Form1::image7_MouseUp(int16_t, int16_t, int16_t, float, float) {
  tabReleased(Image7, 6001, {&Picture16, &Picture8, &Picture37, &decoratorFrame()}, Picture7);
  for (auto* other : {&Image8, &Image10, &Image6, &Image4, &Image5})
    (*other)(0).setVisible(true);
  drawBrightness();
  findRGBPositions();
  findHSpositions();
  findBPositions();
}

} // namespace huewright
