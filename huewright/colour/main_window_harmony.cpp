// Harmony swatches and their background panel, the paint wells, the colour
// undo stack and the colour drops on the current-colour swatch.

#include "huewright/core/program_state.h"
#include "huewright/window/main_window.h"

namespace huewright {

using namespace forms;

void Form1::showHarmonyBackground(bool shown) {
  const float mainPlaces[4][2] = {{84, 127}, {82, 273}, {83, 387}, {78, 490}};
  const float panelPlaces[4][2] = {{17, 8}, {15, 154}, {16, 268}, {11, 371}};
  for (int16_t i = 0; i <= 3; ++i)
    Label4(i).setVisible(false);
  if (!shown) {
    for (int16_t i = 0; i <= 3; ++i) {
      Label4(i).setContainer(*this);
      Label4(i).Move(mainPlaces[i][0], mainPlaces[i][1]);
    }
    Picture35.setVisible(false);
    Picture36.setVisible(false);
    showButton(Image21, 0);
    Picture25.setVisible(false);
    mixerState.harmonyBackgroundOn = false;
  } else {
    showButton(Image21, 1);
    Picture25.setVisible(true);
    mixerState.harmonyBackgroundOn = true;
    Picture25.ZOrder(1);
    Picture35.setVisible(true);
    Picture36.setVisible(true);
    for (int16_t i = 0; i <= 3; ++i) {
      Label4(i).setContainer(Picture25);
      Label4(i).Move(panelPlaces[i][0], panelPlaces[i][1]);
    }
  }
  for (int16_t i = 0; i <= 3; ++i)
    Label4(i).setVisible(true);
}

void Form1::Image21_MouseDown(int16_t, int16_t, int16_t, float, float) {
  closePaletteChooser();
  // The state follows the panel's visibility, not the flag.
  showHarmonyBackground(!Picture25.Visible());
}

// A colour dropped on the panel, a swatch or a caption colours the panel.
// Only the panel ends a pending export-row drag; the swatches and captions
// leave the drag flags alone.
void Form1::harmonyDrop(Control& Source, bool endsExportDrag) {
  const int32_t colour = backColorOf(Source);
  if (!isValidDropColor(colour)) return;
  if (endsExportDrag && exportListState.exportDragActive) {
    exportListState.exportDragActive = false;
    Source.Drag(vbDragCancel);
  }
  Picture25.setBackColor(colour);
  mixerState.harmonyBackgroundColor = colour;
}

// --- Paint wells -----------------------------------------------------------------

void Form1::showPaintWells(bool shown) {
  Picture27.setVisible(shown);
  Picture34(0).setVisible(shown);
  Picture34(1).setVisible(shown);
  for (int16_t i = 0; i <= 9; ++i)
    Picture33(i).setVisible(shown);
  mixerState.paintWellsShown = shown;
}

void Form1::Picture33_DragDrop(int16_t Index, Control& Source, float, float) {
  const int32_t colour = backColorOf(Source);
  if (!isValidDropColor(colour)) return;
  if (exportListState.exportDragActive) {
    exportListState.exportDragActive = false;
    Source.Drag(vbDragCancel);
  }
  paletteState.paletteDragActive = false;
  Picture33(Index).setBackColor(colour);
}

void Form1::Picture34_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Picture34, 1);
  closePaletteChooser();
}

void Form1::Picture34_MouseUp(int16_t, int16_t, int16_t, float, float) {
  for (int16_t i = 0; i <= 9; ++i)
    Picture33(i).setBackColor(0x4C4C4C);
  showButton(Picture34, 0);
}

void Form1::Image20_MouseDown(int16_t, int16_t, int16_t, float, float) {
  closePaletteChooser();
  showButton(Image20, 1);
}

void Form1::Image20_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image20, 0);
  showPaintWells(!mixerState.paintWellsShown);
}

// --- Colour undo -----------------------------------------------------------------

void Form1::pushUndo(Control& control) {
  mixerState.colourUndo.push(&control, dragSourceColor(control));
}

void Form1::popUndo() {
  const auto entry = mixerState.colourUndo.pop();
  if (!entry) return;
  entry->control->setProperty(isLabel(*entry->control) ? "ForeColor" : "BackColor", entry->colour);
}

// --- The current-colour swatch as a drop target -----------------------------------

void Form1::Picture1_DragDrop(Control& Source, float, float) {
  paletteState.paletteDragActive = false;
  const int32_t colour = takeDropColor(Source);
  if (!isValidDropColor(colour)) return;
  Picture1.setBackColor(colour);
  adoptColor(colour);
  resyncPicker();
}

} // namespace huewright
