// The export list: its rows (17 pixels apart on Picture67, which moves
// inside the 108-pixel viewport Picture62; gl2 scrolls it), the eight
// format buttons and the names toggle, the edits the user makes inside the
// panel (drops, moves by dragging a swatch, selection, rename, clear,
// Delete) and the copy to the clipboard.

#include <algorithm>
#include <cmath>

#include "huewright/colour/color_text.h"
#include "huewright/core/program_state.h"
#include "huewright/lists/colour_name_window.h"
#include "huewright/lists/export_text.h"
#include "huewright/lists/list_edits.h"
#include "huewright/window/main_window.h"
#include "platform/forms/runtime.h"
#include "platform/system/desktop.h"

namespace huewright {

using namespace forms;

namespace {
constexpr int32_t kRowPitch = 17;
constexpr int32_t kViewportHeight = 108;
constexpr int32_t kRowText = 0xABABAB;
constexpr int32_t kHighlightText = 0xFFFFFF;
} // namespace

void Form1::wireExportListEvents() {
  // Binds a member function to this form as an event handler. The arguments are passed on as
  // lvalues, so a handler taking Control& gets the caller's own control.
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  Label12.DragDrop = on(&Form1::Label12_DragDrop);
  Label12.MouseDown = on(&Form1::Label12_MouseDown);
  Label12.DblClick = on(&Form1::Label12_DblClick);
  Picture67.DragDrop = on(&Form1::Picture67_DragDrop);
  Picture62.DragDrop = on(&Form1::Picture62_DragDrop);
  Label200.DragDrop = on(&Form1::Label200_DragDrop);
  Label200.MouseDown = on(&Form1::Label200_MouseDown);
  Label200.MouseUp = on(&Form1::Label200_MouseUp);
  Image14.MouseDown = on(&Form1::Image14_MouseDown);
  Image14.MouseUp = on(&Form1::Image14_MouseUp);
  Image16.MouseDown = on(&Form1::Image16_MouseDown);
  Image16.MouseUp = on(&Form1::Image16_MouseUp);
  Image17.MouseDown = on(&Form1::Image17_MouseDown);
  Image17.MouseUp = on(&Form1::Image17_MouseUp);
  Image18.MouseUp = on(&Form1::Image17_MouseUp); // the pressed picture may take the release
  Image19.MouseDown = on(&Form1::Image19_MouseDown);
  Image19.MouseUp = on(&Form1::Image19_MouseUp);
}

// --- Rows --------------------------------------------------------------------------

void Form1::formatExports(int16_t& row) {
  // A row without a colour slot or without loaded controls is skipped, so layoutExportRow has to
  // run before a new row can be filled. exportCount is not consulted, which lets appendExportEntry
  // fill a row before counting it.
  const size_t k = static_cast<size_t>(row);
  if (row < 0 || k >= exportListState.exportColors.size() || !Label12.exists(row) ||
      !Label200.exists(row))
    return;
  const int32_t c = exportListState.exportColors[k];
  // Names take precedence over the format: while they are shown, choosing another format changes
  // no caption.
  if (exportListState.exportShowsNames) {
    Label12(row).setCaption(k < exportListState.exportNames.size() ? exportListState.exportNames[k]
                                                                   : std::string());
  } else if (const auto text = exportRowText(mainConverter, c, exportListState.exportFormat)) {
    Label12(row).setCaption(*text);
  }
  Label200(row).setBackColor(c);
  // The text colour repeats the swatch's colour because describeExportList reads it back from
  // there.
  Label200(row).setForeColor(c);
}

// Places row k and loads its controls if they are missing, so calling it again for an existing row
// is harmless. Row 0 is never loaded, and the unloading code spares it for the same reason. Row 2
// gets its top at 34 and its line at 31.
void Form1::layoutExportRow(int16_t k) {
  if (k > 0) {
    if (!Label12.exists(k)) Label12.Load(k);
    if (!Label200.exists(k)) Label200.Load(k);
    if (!Line1.exists(k)) Line1.Load(k);
  }
  const float top = static_cast<float>(kRowPitch * k);
  Label12(k).setTop(top);
  Label200(k).setTop(top);
  Line1(k).setX1(2);
  Line1(k).setY1(top - 3);
  Line1(k).setX2(251);
  Line1(k).setY2(top - 3);
  Label12(k).setVisible(true);
  Label200(k).setVisible(true);
  Line1(k).setVisible(true);
}

void Form1::unloadExportRows() {
  for (int16_t k : Label12.indexes())
    if (k > 0) Label12.Unload(k);
  for (int16_t k : Label200.indexes())
    if (k > 0) Label200.Unload(k);
  for (int16_t k : Line1.indexes())
    if (k > 0) Line1.Unload(k);
}

// The content's height and the bar's range are the rows' own: 17 pixels an
// entry less the viewport, and the rows never stay scrolled past their end.
void Form1::updateExportScroll() {
  // Ten entries make 170 pixels; with a viewport of 108 the bar's range is 62.
  const int32_t h = kRowPitch * exportListState.exportCount;
  Picture67.setHeight(static_cast<float>(h));
  // Six rows take 102 pixels and need no bar; the seventh makes 119 and brings it up.
  if (h < kViewportHeight) {
    gl2.setVisible(false);
    Picture67.setTop(0);
    gl2.setValue(0);
    return;
  }
  gl2.setVisible(true);
  const int32_t range = h - static_cast<int32_t>(Picture62.Height());
  if (range > 0) {
    gl2.setMax(range);
    gl2.setMin(1);
    gl2.setLargeChange(kViewportHeight);
    gl2.setSmallChange(1);
  }
  // Top is the scrolled distance as a negative number. If the list shrinks to a range of 62 while
  // Top is -100, Top becomes -62 and the bar 62.
  const float top = std::clamp(Picture67.Top(), static_cast<float>(-std::max(range, 0)), 0.0f);
  Picture67.setTop(top);
  gl2.setValue(static_cast<int32_t>(std::lround(-top)));
}

// Adds and fills rows but unloads none, so when the list may have become shorter, unloadExportRows
// has to come first.
void Form1::rebuildExportList() {
  for (int16_t i = 0; i < exportListState.exportCount; ++i) {
    layoutExportRow(i);
    formatExports(i);
  }
  updateExportScroll();
}

void Form1::rewriteExportRows() {
  for (int16_t i = 0; i < exportListState.exportCount; ++i)
    formatExports(i);
}

void Form1::toggleExportNames() {
  if (exportListState.exportShowsNames) {
    exportListState.exportShowsNames = false;
  } else {
    exportListState.exportShowsNames = true;
    // The index is stored as the name, not just displayed: an unnamed entry in row 3 becomes "3"
    // and keeps that name when it is moved. The second bound is needed because the names vector
    // can be shorter than the count.
    for (int16_t i = 0; i < exportListState.exportCount &&
                        static_cast<size_t>(i) < exportListState.exportNames.size();
         ++i)
      exportListState.exportNames[static_cast<size_t>(i)] =
          nameOrIndex(exportListState.exportNames[static_cast<size_t>(i)], i);
  }
  rewriteExportRows();
}

// Removes the selected entry, or the first when the selection is negative. The entries move up
// through the vectors while the controls stay in place, so the row of controls that goes is the
// last one, whichever entry was removed.
void Form1::removeExportEntry() {
  if (exportListState.exportCount <= 0) return;
  // A selection just past the end takes the last entry. With five rows and row 4 selected, the
  // first removal leaves four and highlights row 3; on the next, removeListEntry finds 4 out of
  // range and moves nothing, and lowering the count drops row 3.
  const int16_t s = std::max<int16_t>(exportListState.selectedExportRow, 0);
  removeListEntry(exportListState.exportColors, s, exportListState.exportCount);
  removeListEntry(exportListState.exportNames, s, exportListState.exportCount);
  const int16_t last = static_cast<int16_t>(exportListState.exportCount - 1);
  if (last > 0) {
    Label12.Unload(last);
    Label200.Unload(last);
    Line1.Unload(last);
  } else {
    Label12(0).setVisible(false);
    Label200(0).setVisible(false);
  }
  // Lowered before the rewrite and the scroll update, which both go by it; otherwise they would
  // still count the row just unloaded.
  exportListState.exportCount = last;
  if (exportListState.exportCount == 0) {
    updateExportScroll();
    return;
  }
  // The selection keeps its row number, so the highlight falls on the entry that moved up into
  // that row.
  if (exportListState.selectedExportRow >= 0 &&
      exportListState.selectedExportRow < exportListState.exportCount) {
    Label12(exportListState.selectedExportRow).setForeColor(kHighlightText);
  } else {
    Label12(static_cast<int16_t>(exportListState.exportCount - 1)).setForeColor(kHighlightText);
    exportListState.highlightedExportRow = static_cast<int16_t>(exportListState.exportCount - 1);
  }
  rewriteExportRows();
  updateExportScroll();
}

// --- Edits -------------------------------------------------------------------------

void Form1::appendExportEntry(Control& source) {
  const int16_t n = exportListState.exportCount;
  // A full list refuses the entry but still ends the palette drag; left set, the flag would give
  // the next entry a palette name that is not its own.
  if (n >= kMaxExportEntries) {
    paletteState.paletteDragActive = false;
    return;
  }
  // Comes before the writes at index n below, which need the slot to exist.
  makeRoomForEntry(n);
  const size_t k = static_cast<size_t>(n);
  exportListState.exportColors[k] = dragSourceColor(source);
  layoutExportRow(n); // loads the row's controls
  Label12(n).setForeColor(kRowText);
  // The row number is the default name; a palette colour dropped with a name of its own replaces
  // it.
  exportListState.exportNames[k] = std::to_string(n);
  if (paletteState.paletteDragActive) {
    const size_t p = static_cast<size_t>(paletteState.paletteDragIndex);
    if (paletteState.paletteDragIndex >= 0 && p < paletteState.paletteNames.size() &&
        !paletteState.paletteNames[p].empty())
      exportListState.exportNames[k] = paletteState.paletteNames[p];
    paletteState.paletteDragActive = false;
  }
  // formatExports takes its row by reference, and n is const.
  int16_t row = n;
  formatExports(row);
  // Counted once the row is complete, and before updateExportScroll, which works out the height
  // from the count.
  exportListState.exportCount = static_cast<int16_t>(n + 1);
  updateExportScroll();
}

// The selection stays on its row number, not with the moved entry.
void Form1::moveExportEntry(int16_t t) {
  exportListState.exportDragActive = false;
  // Colours and names make the same move so that each pair stays together: moving entry 1 to place
  // 3 turns A B C D into A C D B.
  moveListEntry(exportListState.exportColors, exportListState.exportDragIndex, t,
                exportListState.exportCount);
  moveListEntry(exportListState.exportNames, exportListState.exportDragIndex, t,
                exportListState.exportCount);
  rewriteExportRows();
}

void Form1::clearExportList() {
  exportListState.exportNames.assign(1, std::string());
  // Shortening does not blank the colours that remain; the count of 0 is what marks them as
  // unused.
  exportListState.exportColors.resize(2, 0);
  unloadExportRows();
  exportListState.exportCount = 0;
  // Row 0 keeps its controls when the list is empty, so its text and swatch are blanked by hand.
  Label12(0).setCaption("");
  Label200(0).setVisible(false);
  gl2.setVisible(false);
  gl2.setValue(0);
  Picture67.setTop(0);
}

// --- Drops ------------------------------------------------------------------------

void Form1::Label12_DragDrop(int16_t, Control& Source, float, float) {
  // The row under the pointer plays no part: a drop on a row's text adds at the end.
  appendExportEntry(Source);
}

void Form1::Picture67_DragDrop(Control& Source, float, float) {
  appendExportEntry(Source);
}

void Form1::Picture62_DragDrop(Control& Source, float, float) {
  // A drag within the list starts from a Label200 label, so any other kind of source means the
  // flag is left over from an earlier press.
  if (!isLabel(Source) && exportListState.exportDragActive) {
    exportListState.exportDragActive = false;
    Source.Drag(vbDragCancel);
  }
  appendExportEntry(Source);
}

void Form1::Label200_DragDrop(int16_t Index, Control& Source, float, float) {
  Source.Drag(vbDragCancel);
  // The flag set by the swatch's press tells a move from an addition. A swatch dropped on itself
  // has equal indexes and changes nothing.
  if (exportListState.exportDragActive)
    moveExportEntry(Index);
  else
    appendExportEntry(Source);
}

// --- Presses ----------------------------------------------------------------------

void Form1::Label200_MouseDown(int16_t Index, int16_t, int16_t, float, float) {
  // Flag and index are set before the drag begins, since the drop reads both.
  exportListState.exportDragActive = true;
  exportListState.exportDragIndex = Index;
  Label200(Index).Drag(vbBeginDrag);
  closePaletteChooser();
}

void Form1::Label200_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // A press that ends without a drop must not turn the next drop from elsewhere into a move.
  exportListState.exportDragActive = false;
}

void Form1::Label12_MouseDown(int16_t Index, int16_t Button, int16_t, float, float) {
  // The index test matters for row 0, whose label outlives an emptied list. The dialog is modal,
  // so the row is selected after it closes; an empty answer keeps the old name.
  if (Button == vbRightButton && Index < exportListState.exportCount) {
    const size_t k = static_cast<size_t>(Index);
    const std::string name = askColourName(exportListState.exportNames[k], *this);
    if (!name.empty()) exportListState.exportNames[k] = name;
    if (exportListState.exportShowsNames) Label12(Index).setCaption(exportListState.exportNames[k]);
  }
  // The old highlight is removed before the new one is set, so pressing the highlighted row again
  // leaves it lit. Its label may have been unloaded since, hence the check that it exists.
  if (exportListState.highlightedExportRow < exportListState.exportCount &&
      Label12.exists(exportListState.highlightedExportRow))
    Label12(exportListState.highlightedExportRow).setForeColor(kRowText);
  exportListState.selectedExportRow = Index;
  Label12(Index).setForeColor(kHighlightText);
  exportListState.highlightedExportRow = Index;
  closePaletteChooser();
}

void Form1::Label12_DblClick(int16_t) {
  toggleExportNames();
}

// --- Buttons ----------------------------------------------------------------------

void Form1::Image17_MouseDown(int16_t Index, int16_t, int16_t, float, float) {
  Image17(Index).setVisible(false);
  Image18(Index).setVisible(true);
  // The format is stored on the press, but the rows are rewritten on the release.
  exportListState.exportFormat = Index;
  closePaletteChooser();
}

void Form1::Image17_MouseUp(int16_t Index, int16_t, int16_t, float, float) {
  Image17(Index).setVisible(true);
  Image18(Index).setVisible(false);
  rewriteExportRows();
}

// The names button acts on the press and leaves the palette chooser open.
void Form1::Image16_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image16, 1);
  toggleExportNames();
}

void Form1::Image16_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image16, 0);
}

void Form1::Image19_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image19, 1);
  closePaletteChooser();
}

void Form1::Image19_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image19, 0);
  clearExportList();
}

void Form1::Image14_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image14, 1);
  closePaletteChooser();
}

void Form1::Image14_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // Names and values are both copied, whichever of the two the rows show. An unknown format leaves
  // the clipboard as it was.
  if (const auto text = exportClipboardText(
          mainConverter, exportListState.exportNames, exportListState.exportColors,
          exportListState.exportCount, exportListState.exportFormat)) {
    // Cleared once, ahead of both writes; clearing between them would lose the picture.
    sys::Clipboard::Clear();
    // Picture68 holds no picture in the window's layout: then only the text goes.
    if (!Picture68.GetPicture().empty()) sys::Clipboard::SetData(Picture68.GetPicture());
    sys::Clipboard::SetText(*text);
  }
  showButton(Image14, 0);
}

} // namespace huewright
