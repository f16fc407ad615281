/*
 * Sizes the export list's arrays and puts the shell's shared variables back to their start values.
 */
#include "huewright/shell/shell_state.h"

#include "huewright/shell/dialog_folders.h"

namespace huewright {

// Grows only, so entries already held stay: n = 5 asks for 7 slots, 0 to 5 plus the spare 6.
void makeRoomForEntry(int16_t n) {
  const size_t size = static_cast<size_t>(n) + 2;
  if (exportColors.size() < size) exportColors.resize(size, 0);
  if (exportNames.size() < size) exportNames.resize(size);
}

void resetShellState() {
  splashMode = 1;
  harmonyBackgroundOn = false;
  harmonyBackgroundColor = 0;
  exportHeaderText = "Huewright Generated Color List";
  undoDepth = 25;
  paintWellsShown = false;
  paletteFileName = "visibone2.pal";
  paletteNames.clear();
  paletteLastIndex = -1;
  paletteChanged = paletteDragActive = false;
  paletteDragIndex = 0;
  exportCount = 0;
  // With exportCount at 0, the one element left is the spare slot.
  exportColors.assign(1, 0);
  exportNames.assign(1, std::string());
  selectedExportRow = highlightedExportRow = 0;
  exportShowsNames = exportDragActive = false;
  exportDragIndex = 0;
  frameLayout = 3;
  webPageFolder.clear();
  webPageBaseName = "Mypage";
  decoratorRoom = 3;
  facetColors.fill(-1);
  decoratorUndoActive = false;
  // An undoDepth of 25 goes with 26 blank entries here.
  facetUndo.assign(26, FacetUndoEntry{});
  resetDialogFolders();
}

} // namespace huewright
