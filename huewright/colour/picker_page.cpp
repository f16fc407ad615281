// The HSB picker page of the main window: its design, wiring and places, the
// strip and the field drawn and picked on, and the three mode buttons. Which
// colour each column and cell shows is picker_views.cpp.

#include "huewright/colour/picker_page.h"

#include "huewright/colour/picker_views.h"
#include "huewright/core/program_state.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

// --- Design, wiring and places --------------------------------------------------------

PickerPage::PickerPage(Form1& owner) : Picture8{owner, "Picture8"}, form(owner) {}

void PickerPage::design() {
  Picture8.Move(247, 139, 424, 248);
  Picture8.setPicture(skinPicture("Form1/Picture8"));
  Picture8.setVisible(false);
  pctSelector.Move(5, 40, 410, 17);
  pctSelector.setAutoRedraw(true);
  pctSelector.setBackColor(0x303030);
  pctSelector.setForeColor(0);
  pctGraph.Move(5, 63, 410, 174);
  pctGraph.setAutoRedraw(true);
  pctGraph.setBackColor(0x303030);
  pctGraph.setForeColor(0);
  for (auto* b : {&Image40, &Image41, &Image42})
    designImageButton(*b, "Form1");
  Image40(2).setVisible(true); // hue mode selected in the design
  Image40(0).setVisible(false);
}

// Pressing and dragging update the colour at once, while the view that depends on it is redrawn
// only when the button is released, since each redraw fills the whole strip or field.
void PickerPage::wireEvents() {
  pctSelector.MouseDown = [this](int16_t, int16_t, float x, float y) {
    form.closePaletteChooser();
    pickOnSelector(x, y);
  };
  pctSelector.MouseMove = [this](int16_t b, int16_t, float x, float y) {
    // Moves arrive without a button held too, and those must not pick.
    if (b != 0) pickOnSelector(x, y);
  };
  pctSelector.MouseUp = [this](int16_t, int16_t, float x, float y) {
    pickOnSelector(x, y);
    // In hue mode the strip sets the hue that the field's colours are made from. In the other
    // modes the strip sets a part that is not passed to the field's colours.
    if (pickerMode == 0) drawGraph();
  };
  pctGraph.MouseDown = [this](int16_t, int16_t, float x, float y) { pickOnGraph(x, y); };
  pctGraph.MouseMove = [this](int16_t b, int16_t, float x, float y) {
    if (b != 0) pickOnGraph(x, y);
  };
  pctGraph.MouseUp = [this](int16_t, int16_t, float x, float y) {
    pickOnGraph(x, y);
    // The reverse case: outside hue mode the field can change the hue, which the strip's colours
    // use. In hue mode the field sets the other two parts, so the strip stays as drawn.
    if (pickerMode != 0) drawSelector();
  };
  // Each release handler captures its own copy of the number, 0 to 2 in the order of the buttons,
  // before it is raised for the next one.
  int32_t mode = 0;
  for (auto* b : {&Image40, &Image41, &Image42}) {
    b->MouseDown = [this, b](int16_t, int16_t, int16_t, float, float) {
      form.closePaletteChooser();
      // Picture 1 shows the button held down, 2 the active mode and 0 an inactive one.
      showButton(*b, 1);
    };
    b->MouseUp = [this, b, mode](int16_t, int16_t, int16_t, float, float) {
      modeReleased(*b, mode);
    };
    ++mode;
  }
  // The page's background drags the window.
  Picture8.MouseDown = [this](int16_t, int16_t, float, float) {
    form.closePaletteChooser();
    moveWindowByCaption(form);
  };
}

void PickerPage::layOut() {
  // The three pictures of a button share one place, so that changing its state does not shift it.
  const float modeLefts[3] = {40, 167, 300};
  ControlArray<ImageControl>* modes[3] = {&Image40, &Image41, &Image42};
  for (int m = 0; m < 3; ++m)
    for (int16_t i : modes[m]->indexes())
      (*modes[m])(i).Move(modeLefts[m], 10);
  Picture8.Move(247, 139);
  pctSelector.Move(5, 40);
  pctGraph.Move(5, 63);
}

// --- Opening the page ---------------------------------------------------------------------

void PickerPage::HSBForm_Load() {
  // The cell size and mode are set before the drawing below, which reads both.
  pickerCellSize = cellSizeForLevel(1);
  pickerMode = 0;
  // The mode buttons follow the mode, so they never show one that is not
  // active.
  showButton(Image40, 2);
  showButton(Image41, 0);
  showButton(Image42, 0);
  drawSelector();
  drawGraph();
  // This overwrites the window's current colour with the page's own, so a caller that wants to
  // keep the current colour must run takeCurrentColor first.
  applyPickerColor();
}

void PickerPage::takeCurrentColor() {
  pickerHue = form.mainConverter.Hue(colourState.currentHSB);
  pickerSat = form.mainConverter.Saturation(colourState.currentHSB);
  pickerBri = form.mainConverter.Brightness(colourState.currentHSB);
}

void PickerPage::resyncPicker() {
  if (!Picture8.Visible()) return;
  // Taking the colour first keeps the reload from putting the page's old colour back over the
  // current one.
  takeCurrentColor();
  HSBForm_Load();
}

// --- The strip and the field ----------------------------------------------------------------

void PickerPage::setBusyCursor(bool done) {
  Screen::setMousePointer(done ? vbDefault : vbHourglass);
}

void PickerPage::drawSelector() {
  setBusyCursor(false);
  pctSelector.Cls();
  // The strip is scaled to one unit for each value, so a pointer's x is directly the value it
  // picks.
  const int32_t scale = pickerStripScale(pickerMode);
  if (scale > 0) {
    pctSelector.setScaleWidth(static_cast<float>(scale));
    const float h = pctSelector.ScaleHeight();
    for (int32_t i = 0; i < scale; ++i) {
      pctSelector.Line(Pt(static_cast<float>(i), 0), Step(1, h),
                       pickerStripColour(pickerConverter, pickerMode, i, pickerHue), BF);
    }
  }
  // Drawn last, over the finished colours, because the marker inverts what lies beneath it.
  markSelector();
  setBusyCursor(true);
}

void PickerPage::markSelector() {
  const int32_t v = pickerStripValue(pickerMode, pickerHue, pickerSat, pickerBri);
  // Inverting the same line twice restores the pixels, so one method both draws and erases the
  // marker. The copy pen is set again afterwards, or the next fill would invert as well.
  pctSelector.setDrawMode(vbInvert);
  pctSelector.Line(Pt(static_cast<float>(v), 0), Step(0, pctSelector.ScaleHeight()));
  pctSelector.setDrawMode(vbCopyPen);
}

void PickerPage::pickOnSelector(float x, float) {
  // Erases the line at the old value, so it has to run before the value changes; the second call
  // draws it at the new one.
  markSelector();
  // Rounded but not clamped: a drag past the edge gives a value outside the range.
  const int32_t v = vbrt::CLng(x);
  if (pickerMode == 0)
    pickerHue = v;
  else if (pickerMode == 1)
    pickerSat = v;
  else if (pickerMode == 2)
    pickerBri = v;
  markSelector();
  applyPickerColor();
}

void PickerPage::drawGraph() {
  setBusyCursor(false);
  if (pickerMode >= 0 && pickerMode <= 2) drawGraphMode(pickerMode);
  markGraph();
  setBusyCursor(true);
}

// drawGraphHueMode, drawGraphSaturationMode and drawGraphBrightnessMode in
// one: they differ only in the field's scale and colour.
void PickerPage::drawGraphMode(int32_t mode) {
  pctGraph.Cls();
  pctGraph.setScaleWidth(static_cast<float>(pickerFieldScale(mode)));
  // 101 units give each value from 0 to 100 a unit of its own.
  pctGraph.setScaleHeight(101);
  // Cells are sized in pixels but drawn in scale units: 8 pixels on a field 174 high are about 4.6
  // units, rounded to 5.
  int32_t cellW = vbrt::CLng(pctGraph.ScaleX(static_cast<float>(pickerCellSize), vbPixels, -1));
  int32_t cellH = vbrt::CLng(pctGraph.ScaleY(static_cast<float>(pickerCellSize), vbPixels, -1));
  // A cell rounded to 0 units would leave the loops below without any advance.
  atLeastOne(cellW);
  atLeastOne(cellH);
  const int32_t w = vbrt::CLng(pctGraph.ScaleWidth()), h = vbrt::CLng(pctGraph.ScaleHeight());
  for (int32_t x = 0; x <= w; x += cellW)
    for (int32_t y = 0; y <= h; y += cellH)
      pctGraph.Line(Pt(static_cast<float>(x), static_cast<float>(y)),
                    Step(static_cast<float>(cellW), static_cast<float>(cellH)),
                    pickerFieldColour(pickerConverter, mode, x, y, pickerHue), BF);
}

void PickerPage::markGraph() {
  int32_t a, b;
  pickerFieldMarker(pickerMode, pickerHue, pickerSat, pickerBri, a, b);
  pctGraph.setDrawMode(vbInvert);
  // The radius is converted from 4 pixels, so the ring keeps its size when the mode changes the
  // field's scale. Like the strip's line, it is erased by drawing it again.
  pctGraph.Circle(Pt(static_cast<float>(a), static_cast<float>(b)),
                  pctGraph.ScaleX(4, vbPixels, -1));
  pctGraph.setDrawMode(vbCopyPen);
}

void PickerPage::pickOnGraph(float x, float y) {
  // The old ring must go before pickOnField changes the values that place it.
  markGraph();
  pickOnField(pickerMode, x, y, pickerHue, pickerSat, pickerBri);
  markGraph();
  applyPickerColor();
}

// The page's colour becomes the current colour, and every view shows it.
void PickerPage::applyPickerColor() {
  const RGBLong c =
      pickerConverter.HSBToRGB(pickerConverter.HSBToLong(pickerHue, pickerSat, pickerBri));
  form.Picture1.setBackColor(c);
  colourState.currentRGB = c;
  // Worked out again from the RGB colour, so it can differ from the page's own parts. Those are
  // not written back here: a pick that passes through grey, which has no hue, keeps pickerHue.
  colourState.currentHSB = form.mainConverter.RGBToHSB(colourState.currentRGB);
  // Given no colour as an argument, so it has to follow the lines that set the current one. The
  // redraws come after all the conversions.
  form.mainConverter.RGBtoCMYK();
  form.drawOthers();
  form.paintSliders();
  form.fillText();
}

void PickerPage::modeReleased(ControlArray<ImageControl>& button, int32_t mode) {
  // Set before the redraws, which take their scale, colours and marker from the mode. The colour
  // itself stays the same, so it is not applied again.
  pickerMode = mode;
  showButton(button, 2);
  for (auto* other : {&Image40, &Image41, &Image42})
    if (other != &button) showButton(*other, 0);
  drawSelector();
  drawGraph();
}

} // namespace huewright
