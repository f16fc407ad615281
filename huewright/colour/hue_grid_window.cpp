/*
 * Shows a full-screen grid of colours that keys retune and a click picks from. Form_Load takes the
 * starting hue, saturation and brightness from colourState, then buildGrid makes the cells,
 * colours them and writes their captions. Later keys change the grid fields and repaint, or
 * rebuild the cells when the size changes. Colours must be filled before captions, since each
 * caption is worked out from its cell's back colour. A picked colour goes into colourState, the
 * main window follows it, and the grid closes.
 */
#include "huewright/colour/hue_grid_window.h"

#include "huewright/colour/hue_grid.h"
#include "huewright/core/program_state.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "platform/forms/runtime.h"
#include "platform/system/desktop.h"

namespace huewright {

using namespace forms;

Form2::Form2() {
  setName("Form2");
  setCaption("Hue Grid");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setBackColor(0);
  setKeyPreview(true);
  Picture1(0).setBackColor(0);
  Label1(0).setBackStyle(vbTransparent);
  Label1(0).setForeColor(0);
  // A label has the same index as the picture it lies in, so a click on a caption picks the cell
  // under it.
  Picture1.Click = [this](int16_t Index) { pickCell(Index); };
  Label1.Click = [this](int16_t Index) { pickCell(Index); };
  // The arrows keep their meaning here (brightness and saturation): Tab and
  // Shift+Tab go from cell to cell, Space picks one.
  FormAccess::of(*this)
      .addEach(AccessRole::Cell, Picture1, {&Label1})
      .name([this](int16_t i) {
        return "Hue " + std::to_string(hueGridCellHue(gridStartHue, i)) + ", " +
               colourName(Picture1(i).BackColor());
      })
      .tabsThroughItems();
}

void Form2::Form_Load() {
  gridCaptionMode = 0;
  const int w = sys::screenWidthPixels(), h = sys::screenHeightPixels();
  Move(0, 0, static_cast<float>(w) * kTwipsPerPixel, static_cast<float>(h) * kTwipsPerPixel);
  gridCaptionsShown = true;
  gridSize = 8;
  gridCellCount = 64;
  // Taken from currentHSB and not worked out from the RGB value, because a grey in RGB carries no
  // hue.
  gridStartHue = converter_.Hue(colourState.currentHSB);
  gridSaturation = converter_.Saturation(colourState.currentHSB);
  gridBrightness = converter_.Brightness(colourState.currentHSB);
  buildGrid();
}

// Expects cell 0 alone to exist, as at first load or after removeCells, since the loop loads the
// other indexes. It also sets gridCellCount, which the loops over the cells depend on.
void Form2::buildGrid() {
  const int16_t n = gridSize;
  gridCellCount = static_cast<int16_t>(n * n);
  Label1(0).Move(4, 4);
  for (int16_t i = 1; i < gridCellCount; ++i) {
    Picture1.Load(i);
    Label1.Load(i);
    // The label goes into its own cell first, so that 4, 4 is measured from that cell's corner.
    Label1(i).setContainer(Picture1(i));
    Label1(i).Move(4, 4);
  }
  const int w = sys::screenWidthPixels(), h = sys::screenHeightPixels();
  for (int16_t i = 0; i < gridCellCount; ++i) {
    const GridCell c = hueGridCell(i, n, w, h);
    Picture1(i).Move(c.left, c.top, c.width, c.height);
    Picture1(i).setVisible(true);
    Label1(i).setVisible(true);
    Label1(i).setForeColor(0);
    Label1(i).setAutoSize(true);
  }
  fillCellColors();
  writeCellCaptions();
}

void Form2::fillCellColors() {
  for (int16_t i = 0; i < gridCellCount; ++i)
    Picture1(i).setBackColor(converter_.HSBToRGB(
        converter_.HSBToLong(hueGridCellHue(gridStartHue, i), gridSaturation, gridBrightness)));
}

void Form2::writeCellCaptions() {
  for (int16_t i = 0; i < gridCellCount; ++i) {
    const RGBLong c = Picture1(i).BackColor();
    Label1(i).setCaption(hueGridCaption(converter_, c, gridCaptionMode));
    Label1(i).setForeColor(hueGridCaptionColour(converter_, c));
  }
}

void Form2::removeCells() {
  // Cell 0 stays, as the base the others are loaded from. Each label goes before the picture that
  // contains it, and an index that is already gone is passed over.
  for (int16_t i = static_cast<int16_t>(gridCellCount - 1); i >= 1; --i) {
    if (Label1.exists(i)) Label1.Unload(i);
    if (Picture1.exists(i)) Picture1.Unload(i);
  }
}

void Form2::Form_KeyDown(int16_t& KeyCode, int16_t) {
  switch (KeyCode) {
  case vbKeyUp:
  case vbKeyDown:
    gridBrightness = std::clamp(gridBrightness + (KeyCode == vbKeyUp ? 1 : -1), 0, 100);
    break;
  case vbKeyRight:
  case vbKeyLeft:
    gridSaturation = std::clamp(gridSaturation + (KeyCode == vbKeyRight ? 1 : -1), 0, 100);
    break;
  case vbKeyPageUp:
    // The start hue wraps round, 359 to 0 and back, while brightness and saturation stop at 0 and
    // 100.
    gridStartHue = gridStartHue >= 359 ? 0 : gridStartHue + 1;
    break;
  case vbKeyPageDown:
    gridStartHue = gridStartHue <= 0 ? 359 : gridStartHue - 1;
    break;
  case vbKeyMultiply:
  case vbKeyDivide:
    // The old cells go while gridCellCount still holds their number; buildGrid then overwrites it.
    // The largest size, 13, makes 169 cells.
    removeCells();
    gridSize =
        static_cast<int16_t>(std::clamp(gridSize + (KeyCode == vbKeyMultiply ? 1 : -1), 1, 13));
    buildGrid();
    return;
  case vbKeyF1:
    if (gridCaptionsShown) {
      for (int16_t i = 0; i < gridCellCount; ++i)
        Label1(i).setVisible(false);
      gridCaptionsShown = false;
    } else {
      for (int16_t i = 0; i < gridCellCount; ++i)
        Label1(i).setVisible(true);
      writeCellCaptions();
      gridCaptionsShown = true;
    }
    return;
  case vbKeyF2:
    gridCaptionMode = static_cast<int16_t>(gridCaptionMode >= 2 ? 0 : gridCaptionMode + 1);
    writeCellCaptions();
    return;
  case vbKeyEscape:
    Unload();
    return;
  default:
    return;
  }
  // Only the brightness, saturation and start hue keys reach this repaint; the other cases have
  // returned.
  fillCellColors();
  writeCellCaptions();
}

void Form2::pickCell(int16_t Index) {
  Form1& main = mainWindow();
  // The colour is read while the cell still exists, as closing the window removes the loaded
  // cells. HSB is then derived from RGB, so a grey cell does not pass on the hue the grid gave it.
  colourState.currentRGB = Picture1(Index).BackColor();
  colourState.currentHSB = converter_.RGBToHSB(colourState.currentRGB);
  converter_.RGBtoCMYK();
  // The whole chain: the read-outs and boxes follow the picked colour too.
  main.refreshColorViews();
  main.resyncPicker();
  Unload();
}

void Form2::Form_Unload(int16_t&) {
  removeCells();
}

forms::FormRef<Form2>& hueGridWindow() {
  static forms::FormRef<Form2> ref;
  return ref;
}

} // namespace huewright
