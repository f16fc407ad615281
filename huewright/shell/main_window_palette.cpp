// The palette page: the one-shot loader on Timer2 and the writer of the
// palette's two files, the chooser of the palette folder's files and the
// Load, New and Save As commands, the grid of swatches (pick, mark, rename,
// move, insert, append, delete by dragging to the trash) and the two
// buttons that copy colours between the palette and the export list.
//
// A swatch (Label1000(i)) keeps colour i in its BackColor and ForeColor
// alike; paletteNames holds the names. Swatch 0 always exists and is hidden
// while the palette is empty.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "huewright/lists/colour_name_window.h"
#include "huewright/lists/list_edits.h"
#include "huewright/lists/palette_changed_window.h"
#include "huewright/lists/palette_file.h"
#include "huewright/shell/main_window.h"
#include "huewright/shell/shell_state.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"

namespace huewright {

using namespace forms;

namespace {
// Keeps a palette as three things that must agree: the swatch labels, paletteNames at the same
// indexes, and paletteLastIndex, which is -1 for an empty palette. Loading only notes a name and
// starts the timer; its tick reads the files and hands them to showPalette(). Moves, inserts and
// deletions copy the colours out, change that copy and the names alike, and write back the range
// that differs. Drop handlers tell a swatch of this grid from other sources by paletteDragActive.
// Drops on the grid and deletions are refused while paletteFileName is a built-in palette.
constexpr int32_t kCell = 16; // the grid's pitch; a swatch is one pixel larger
constexpr int32_t kColumns = 16;
const char* const kPaletteFilter = "Palette (*.pal)|*.pal";

// An empty file gives an empty string; nullopt stands only for a file that could not be opened or
// read.
std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Swatch 35 is in column 35 % 16 = 3 and row 35 / 16 = 2, so its left is 48 and its top, from
// cellTop(), is 32.
float cellLeft(int32_t i) {
  return static_cast<float>(kCell * (i % kColumns));
}
float cellTop(int32_t i) {
  return static_cast<float>(kCell * (i / kColumns));
}
} // namespace

void Form1::wirePaletteEvents() {
  // Turns a member function into a handler. The arguments are passed on by name, as lvalues, so a
  // handler taking Control& can bind to them.
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  Timer2.TimerEvent = [this] { Timer2_Timer(); };
  Image29.Click = [this](int16_t) { Image29_Click(); };
  Label14.Click = [this](int16_t Index) { Label14_Click(Index); };
  for (auto* command : {&Image26, &Image27, &Image28}) {
    // The pointer is captured by value: the loop variable is gone by the time the button is
    // pressed.
    command->MouseDown = [this, command](int16_t, int16_t, int16_t, float, float) {
      showButton(*command, 1);
      closePaletteChooser();
    };
  }
  Image27.MouseUp = on(&Form1::Image27_MouseUp);
  Image26.MouseUp = on(&Form1::Image26_MouseUp);
  Image28.MouseUp = on(&Form1::Image28_MouseUp);
  Label1000.MouseDown = on(&Form1::Label1000_MouseDown);
  Label1000.DragDrop = on(&Form1::Label1000_DragDrop);
  // The viewport and the panel inside it both append, so a drop beside or below the swatches adds
  // at the end, while a drop on a swatch goes to Label1000_DragDrop().
  Picture17.DragDrop = [this](Control& Source, float, float) { appendSwatch(Source); };
  Picture18.DragDrop = [this](Control& Source, float, float) { appendSwatch(Source); };
  Picture18.MouseDown = on(&Form1::Picture18_MouseDown);
  Picture78.DragDrop = on(&Form1::Picture78_DragDrop);
  Image25.MouseDown = on(&Form1::Image25_MouseDown);
  Image25.MouseUp = [this](int16_t, int16_t, int16_t, float, float) { showButton(Image25, 0); };
  Image24.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { showButton(Image24, 1); };
  Image24.MouseUp = on(&Form1::Image24_MouseUp);
}

std::string Form1::paletteFolder() const {
  return sys::joinPath(sys::AppPath(), "Palettes");
}

// --- Files ------------------------------------------------------------------------

void Form1::LoadPalette(const std::string& Palette) {
  // No file is touched here. A second call before the tick simply replaces the name, and only the
  // last one is loaded.
  paletteToLoad = Palette;
  Timer2.setEnabled(true);
}

// A file that is not a palette changes nothing: it is read whole before the
// grid is touched.
void Form1::Timer2_Timer() {
  // Switched off before anything else, so that each way out, the one through the message box
  // included, leaves a single load per call.
  Timer2.setEnabled(false);
  const std::string folder = paletteFolder();
  // The name is tested for being empty first, since joined to the folder it would name no file of
  // its own. With websafe.pal absent too, the grid stays as it is.
  if (paletteToLoad.empty() || !sys::fileExists(sys::joinPath(folder, paletteToLoad))) {
    if (!sys::fileExists(sys::joinPath(folder, "websafe.pal"))) return;
    paletteToLoad = "websafe.pal";
  }
  const std::string path = sys::resolvePath(sys::joinPath(folder, paletteToLoad));
  std::optional<std::vector<RGBLong>> colours;
  // A file that cannot be read and one that does not parse both leave colours unset and end in the
  // same message.
  if (const auto bytes = readWholeFile(path)) colours = readPaletteText(*bytes);
  if (!colours) {
    MsgBox("Not a valid JASC Pal file", vbOKOnly);
    return;
  }
  paletteChanged = false;
  Label15.setCaption(paletteToLoad);
  // One empty name per colour to begin with, so a palette without a name file still has a list as
  // long as its grid.
  std::vector<std::string> names(colours->size());
  const std::string nameFile = sys::resolvePath(paletteNameFile(path));
  if (sys::fileExists(nameFile))
    if (const auto bytes = readWholeFile(nameFile))
      names = readColourNames(*bytes, colours->size());
  showPalette(*colours, std::move(names));
  if (clickedSwatch && *clickedSwatch > 0 && *clickedSwatch < paletteLastIndex)
    placeSwatchMark(*clickedSwatch);
}

bool Form1::savePalette(const std::string& path) {
  const std::vector<RGBLong> colours = swatchColours();
  // The name list is brought to the colours' length first, so both files are written with the same
  // number of entries.
  paletteNames.resize(colours.size());
  for (size_t i = 0; i < paletteNames.size(); ++i)
    paletteNames[i] = nameOrIndex(paletteNames[i], static_cast<int>(i));
  const std::string palettePath = sys::resolvePath(path);
  std::string error;
  // The name file is attempted only after the palette file has been written. Whichever fails
  // leaves its reason in error for the message below.
  if (sys::writeFileAtomically(palettePath, paletteFileText(colours), &error) &&
      sys::writeFileAtomically(sys::resolvePath(paletteNameFile(palettePath)),
                               colourNameFileText(paletteNames), &error))
    return true;
  MsgBox("The palette could not be saved to " + path + ": " + error, vbOKOnly + vbExclamation);
  return false;
}

void Form1::layoutPaletteGrid(int16_t n) {
  // Only swatch n is moved, as the others keep their cells when one is added at the end. For an
  // empty palette n is -1 and just the panel is fitted.
  if (n >= 0 && Label1000.exists(n)) Label1000(n).Move(cellLeft(n), cellTop(n));
  fitPaletteGrid(n);
}

// The panel as tall as the rows of a palette whose last index is n, back at
// the top, and the scroll bar for what the viewport cannot show.
void Form1::fitPaletteGrid(int16_t n) {
  // The floor matters for n = -1: it gives -1 row and so a height of 16 * -1 + 16 = 0, where
  // integer division would give row 0 and a height of 16. For n = 16 the row is 1 and the height
  // 32.
  const int32_t rows = static_cast<int32_t>(std::floor(n / static_cast<double>(kColumns)));
  Picture18.setHeight(static_cast<float>(kCell * rows + kCell));
  // Panel and bar go back to the top together, before the early return, so they cannot disagree
  // when the bar is hidden.
  Picture18.setTop(0);
  glvScroll.setValue(0);
  const int32_t d = static_cast<int32_t>(Picture18.Height() - Picture17.Height());
  if (d <= 0) {
    glvScroll.setVisible(false);
    return;
  }
  glvScroll.setVisible(true);
  // The range is the number of pixels that do not fit; both steps move by one row of swatches.
  glvScroll.setMax(d);
  glvScroll.setMin(1);
  glvScroll.setSmallChange(kCell);
  glvScroll.setLargeChange(kCell);
}

// --- Swatches ---------------------------------------------------------------------

void Form1::setSwatch(int16_t i, RGBLong colour) {
  Label1000(i).setBackColor(colour);
  Label1000(i).setForeColor(colour);
}

std::vector<RGBLong> Form1::swatchColours() const {
  std::vector<RGBLong> colours;
  // A missing label counts as colour 0, which keeps every later colour at its own index. An empty
  // palette gives an empty list although label 0 still exists.
  for (int16_t i = 0; i <= paletteLastIndex; ++i)
    colours.push_back(Label1000.exists(i) ? Label1000(i).BackColor() : 0);
  return colours;
}

// Both ends are included, and an index means the same place in the list as in the grid. The labels
// must already be loaded; a range with first above last writes nothing.
void Form1::writeSwatches(const std::vector<RGBLong>& colours, int16_t first, int16_t last) {
  for (int16_t i = first; i <= last; ++i)
    setSwatch(i, colours[static_cast<size_t>(i)]);
}

void Form1::unloadSwatches() {
  for (int16_t i : Label1000.indexes())
    if (i > 0) Label1000.Unload(i);
  // A mark above 0 was on a label that has just gone. A mark on swatch 0 may stay, because that
  // label does.
  if (markedSwatch > 0) placeSwatchMark(-1);
}

// The whole grid from a palette just read: swatch 0 keeps its place and
// its mark; the others are new and unmarked.
void Form1::showPalette(const std::vector<RGBLong>& colours, std::vector<std::string> names) {
  unloadSwatches();
  // An empty list gives -1, so the loop below does not run and swatch 0 is hidden after it.
  paletteLastIndex = static_cast<int16_t>(static_cast<int32_t>(colours.size()) - 1);
  for (int16_t i = 0; i <= paletteLastIndex; ++i) {
    if (i > 0) {
      Label1000.Load(i);
      Label1000(i).Move(cellLeft(i), cellTop(i));
    }
    setSwatch(i, colours[static_cast<size_t>(i)]);
    // Swatch 0 needs this as much as the new ones: an empty palette before this one left it
    // hidden.
    Label1000(i).setVisible(true);
  }
  if (paletteLastIndex < 0) Label1000(0).setVisible(false);
  paletteNames = std::move(names);
  layoutPaletteGrid(paletteLastIndex);
  // Placed again once the swatches are final, since the frame follows the visibility of swatch 0.
  placeSwatchMark(markedSwatch);
}

// The mark is one frame over the marked swatch; -1 takes it away.
void Form1::placeSwatchMark(int16_t i) {
  // An index without a label becomes -1. A swatch that exists but is hidden stays marked without a
  // frame, so calling this again after it is shown brings the frame back.
  markedSwatch = i >= 0 && Label1000.exists(i) ? i : -1;
  const bool shown = markedSwatch >= 0 && Label1000(markedSwatch).Visible();
  if (shown) {
    Label& swatch = Label1000(markedSwatch);
    // The frame copies the swatch's bounds at this moment and does not follow it later, so a
    // change of the grid has to end with another call.
    swatchMark.Move(swatch.Left(), swatch.Top(), swatch.Width(), swatch.Height());
    swatchMark.ZOrder(0);
  }
  swatchMark.setVisible(shown);
}

bool Form1::paletteFull() const {
  return paletteLastIndex + 1 >= static_cast<int32_t>(kMaxPaletteColours);
}

void Form1::markSwatch(int16_t i) {
  placeSwatchMark(i);
  // selectedSwatch changes only here, not in placeSwatchMark(), so redrawing the mark leaves the
  // selection alone.
  selectedSwatch = i;
}

void Form1::pickSwatch(int16_t i) {
  const size_t k = static_cast<size_t>(i);
  // The caption is cleared for an index without a name, even when the next line then finds no
  // swatch to pick.
  Label42.setCaption(i >= 0 && k < paletteNames.size() ? paletteNames[k] : std::string());
  // The hidden swatch 0 of an empty palette still has a BackColor, which must not be taken for a
  // colour of the palette.
  if (!Label1000.exists(i) || !Label1000(i).Visible()) return;
  adoptColor(Label1000(i).BackColor());
  markSwatch(i);
}

void Form1::renameSwatch(int16_t i) {
  paletteChanged = true;
  const size_t k = static_cast<size_t>(i);
  if (k >= paletteNames.size()) return;
  const std::string name = askColourName(paletteNames[k], *this);
  // An empty answer keeps the old name.
  if (!name.empty()) paletteNames[k] = name;
  Label42.setCaption(paletteNames[k]);
}

void Form1::moveSwatch(int16_t from, int16_t to) {
  // Every press on a swatch starts a drag, so a plain click can arrive here as a move onto itself.
  // Turning that away keeps a click from marking the palette as changed.
  if (from == to || from < 0 || from > paletteLastIndex || to < 0 || to > paletteLastIndex) return;
  std::vector<RGBLong> colours = swatchColours();
  const int count = paletteLastIndex + 1;
  // Colours and names go through the same move, so index i still names colour i.
  moveListEntry(colours, from, to, count);
  moveListEntry(paletteNames, from, to, count);
  // Swatches outside the two places keep their colours: a move from 5 to 2 rewrites 2 to 5 only.
  writeSwatches(colours, std::min(from, to), std::max(from, to));
  markSwatch(to);
  clickedSwatch = to;
  paletteChanged = true;
}

// A dropped colour becomes a new last swatch, with an export entry's name
// when an export row is what was dragged; its index, or -1 when the drop is
// refused (a colour outside 0..&HFFFFFF, or a full palette).
int16_t Form1::addSwatchAtEnd(Control& source) {
  const RGBLong colour = dragSourceColor(source);
  // Refused before the index, the names or the labels are touched, so a refusal leaves the palette
  // as it was.
  if (!isValidDropColor(colour) || paletteFull()) {
    source.Drag(vbDragCancel);
    return -1;
  }
  const int16_t n = static_cast<int16_t>(paletteLastIndex + 1);
  paletteLastIndex = n;
  // The list grows together with paletteLastIndex, and the new entry starts without a name.
  paletteNames.resize(static_cast<size_t>(n) + 1);
  // For the first colour of an empty palette n is 0, whose label exists already and only has to be
  // shown. The caller moves the swatch to its cell.
  if (!Label1000.exists(n)) Label1000.Load(n);
  Label1000(n).setVisible(true);
  // The flag is cleared here, so a later drop from another source does not pick up this row's
  // name.
  if (isLabel(source) && exportDragActive) {
    exportDragActive = false;
    source.Drag(vbDragCancel);
    const size_t e = static_cast<size_t>(exportDragIndex);
    if (exportDragIndex >= 0 && e < exportNames.size()) paletteNames.back() = exportNames[e];
  }
  setSwatch(n, colour);
  paletteChanged = true;
  return n;
}

// The new swatch moves to `at`; the ones from there on move one place up.
void Form1::insertSwatch(int16_t at, Control& source) {
  const int16_t n = addSwatchAtEnd(source);
  if (n < 0) return;
  std::vector<RGBLong> colours = swatchColours();
  // Dropped on swatch 1 of a palette with indexes 0 to 3, the colour is first added as 4 and then
  // moved to 1. The old 1 to 3 become 2 to 4, which is why everything from at to n is rewritten.
  moveListEntry(colours, n, at, n + 1);
  moveListEntry(paletteNames, n, at, n + 1);
  writeSwatches(colours, at, n);
  markSwatch(at);
  clickedSwatch = at;
  layoutPaletteGrid(n);
}

bool Form1::appendSwatch(Control& source) {
  if (isBuiltInPalette(paletteFileName)) {
    source.Drag(vbDragCancel);
    return false;
  }
  const int16_t n = addSwatchAtEnd(source);
  if (n < 0) return false;
  paletteDragActive = false; // a swatch of this grid is appended as an unnamed copy
  layoutPaletteGrid(n);
  // The append may have brought a hidden swatch 0 back into view, and a mark on it has to appear
  // again.
  placeSwatchMark(markedSwatch);
  return true;
}

void Form1::deleteSwatch() {
  const int16_t d = paletteDragIndex;
  clickedSwatch = d;
  paletteDragActive = false;
  if (isBuiltInPalette(paletteFileName)) return;
  if (paletteLastIndex < 0) {
    Label1000(0).setVisible(false);
    placeSwatchMark(markedSwatch);
    return;
  }
  // paletteDragIndex is checked against the palette as it is now before it is used as an index.
  if (d < 0 || d > paletteLastIndex) return;
  const int16_t last = paletteLastIndex;
  std::vector<RGBLong> colours = swatchColours();
  removeListEntry(colours, d, last + 1);
  removeListEntry(paletteNames, d, last + 1);
  // Deleting 2 from indexes 0 to 5 writes the old 3 to 5 into 2 to 4 and then unloads label 5.
  // When the last swatch is deleted the range is empty and nothing is written.
  writeSwatches(colours, d, static_cast<int16_t>(last - 1));
  if (last > 0)
    Label1000.Unload(last);
  else
    Label1000(0).setVisible(false);
  paletteLastIndex = static_cast<int16_t>(last - 1);
  // last is the old last index and therefore the new count.
  paletteNames.resize(static_cast<size_t>(last));
  paletteChanged = true;
  fitPaletteGrid(paletteLastIndex);
  // Takes the frame away if the mark was on the label just unloaded, or on swatch 0 now hidden.
  placeSwatchMark(markedSwatch);
}

// --- Grid events ------------------------------------------------------------------

void Form1::Label1000_MouseDown(int16_t Index, int16_t Button, int16_t, float, float) {
  // Set before the drag begins, because the drop handlers and deleteSwatch() rely on the flag and
  // the index to know what is being dragged.
  paletteDragActive = true;
  paletteDragIndex = Index;
  Label1000(Index).Drag(vbBeginDrag);
  clickedSwatch = Index;
  pickSwatch(Index);
  if (Button == vbRightButton) {
    // The name dialog takes the release: the drag ends here, without a drop.
    Label1000(Index).Drag(vbDragCancel);
    paletteDragActive = false;
    renameSwatch(Index);
  }
}

void Form1::Label1000_DragDrop(int16_t Index, Control& Source, float, float) {
  if (isBuiltInPalette(paletteFileName)) {
    Source.Drag(vbDragCancel);
    return;
  }
  // A swatch of this grid is moved. Anything else is inserted at the swatch it was dropped on,
  // except in an empty palette, where there is no place to insert before and it is appended.
  if (paletteDragActive) {
    paletteDragActive = false;
    Source.Drag(vbDragCancel);
    moveSwatch(paletteDragIndex, Index);
  } else if (paletteLastIndex == -1 && Label1000(0).Visible()) {
    appendSwatch(Source);
  } else {
    insertSwatch(Index, Source);
  }
}

void Form1::Picture18_MouseDown(int16_t, int16_t, float X, float Y) {
  closePaletteChooser();
  // Turns a point on the panel into a swatch index: X = 20 and Y = 40 give column 1 and row 2, so
  // 1 + 16 * 2 = 33.
  const int32_t k = static_cast<int32_t>(std::floor(X / kCell)) +
                    kColumns * static_cast<int32_t>(std::floor(Y / kCell));
  // Clamped before the cast, so a large index cannot wrap into a valid one. The pick below tests
  // the unclamped k.
  clickedSwatch = static_cast<int16_t>(std::clamp<int32_t>(k, INT16_MIN, INT16_MAX));
  if (k <= paletteLastIndex && k >= 0) pickSwatch(static_cast<int16_t>(k));
}

void Form1::Picture78_DragDrop(Control&, float, float) {
  // The trash takes swatches of this grid only; a drag from the export list or elsewhere does
  // nothing here.
  if (paletteDragActive) deleteSwatch();
}

// --- Chooser ----------------------------------------------------------------------

void Form1::listPalettes() {
  for (int16_t i : Label14.indexes())
    if (i > 0) Label14.Unload(i);
  paletteChooserCount = 0;
  const std::vector<std::string> files = sys::listFiles(paletteFolder(), "*.pal");
  // Row 0 is kept through every rebuild, so it is filled separately, with an empty caption when
  // the folder has no palettes.
  Label14(0).setCaption(files.empty() ? std::string() : files[0]);
  paletteChooserCount = 1;
  for (size_t f = 1; f < files.size() && f <= static_cast<size_t>(INT16_MAX); ++f) {
    const int16_t k = paletteChooserCount;
    Label14.Load(k);
    Label14(k).setVisible(true);
    Label14(k).setTop(static_cast<float>(18 * k));
    Label14(k).setCaption(files[f]);
    // The list grows row by row: three files put rows at 0, 18 and 36 and make it 54 high. Once it
    // is taller than its viewport, each further row also widens the bar's range.
    Picture71.setHeight(static_cast<float>(18 * k + 18));
    if (Picture71.Height() > Picture70.Height()) {
      gl4.setMax(static_cast<int32_t>(Picture71.Height() - Picture70.Height()));
      gl4.setMin(1);
      gl4.setSmallChange(1);
      gl4.setLargeChange(56);
    }
    ++paletteChooserCount;
  }
}

// The drop-down opens above everything else on the page.
void Form1::Image29_Click() {
  gl4.setVisible(true);
  Picture70.setVisible(true);
  Picture70.ZOrder(0);
  // Raised after the list, so that the bar ends up in front of it.
  gl4.ZOrder(0);
}

void Form1::Label14_Click(int16_t Index) {
  closePaletteChooser();
  const std::string name = Label14(Index).Caption();
  Label15.setCaption(name);
  LoadPalette(name);
  paletteFileName = name;
}

// --- Commands ---------------------------------------------------------------------

void Form1::confirmSavePalette() {
  // A built-in palette is never written over, renamed colours or not.
  if (!paletteChanged || isBuiltInPalette(paletteFileName)) return;
  // Both answers are cleared before the modal window opens, so an answer from an earlier question
  // cannot count for this one.
  paletteSaveYes = false;
  paletteSaveNo = false;
  paletteChangedWindow()->Show(vbModal, this);
  // Only an explicit No skips the save.
  if (!paletteSaveNo) savePalette(sys::joinPath(paletteFolder(), paletteFileName));
}

void Form1::Image27_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image27, 0);
  // Asked before the dialog, while paletteFileName still names the palette that is in the grid.
  confirmSavePalette();
  paletteChanged = false;
  CD1.DialogTitle = "Load Palette";
  CD1.Filter = kPaletteFilter;
  CD1.InitDir = paletteFolder();
  // Cleared so that an empty name after the dialog can only mean that nothing was chosen.
  CD1.FileName.clear();
  CD1.ShowOpen();
  if (CD1.FileName.empty() || !sys::fileExists(CD1.FileName)) return;
  paletteFileName = CD1.FileTitle;
  LoadPalette(paletteFileName);
}

std::optional<std::string> Form1::choosePaletteToWrite(const char* title) {
  CD1.DialogTitle = title;
  CD1.InitDir = paletteFolder();
  CD1.Filter = kPaletteFilter;
  CD1.FileName.clear();
  CD1.ShowSave();
  if (CD1.FileName.empty()) return std::nullopt;
  // Built-in names are turned away before the overwrite question, which would otherwise offer
  // something that is not allowed.
  if (isBuiltInPalette(CD1.FileTitle)) {
    MsgBox(CD1.FileTitle + " is read only...sorry", vbOKOnly);
    return std::nullopt;
  }
  if (sys::fileExists(CD1.FileName) && MsgBox("Overwrite Existing file?", vbOKCancel) == vbCancel)
    return std::nullopt;
  // The full path is returned, while callers take the bare name from CD1.FileTitle, so the dialog
  // must not be used again in between.
  return CD1.FileName;
}

void Form1::Image26_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image26, 0);
  confirmSavePalette();
  paletteChanged = false;
  if (!choosePaletteToWrite("Enter Name of New Palette")) return;
  paletteFileName = CD1.FileTitle;
  Label15.setCaption(paletteFileName);
  unloadSwatches();
  Label1000(0).setVisible(false);
  // Swatch 0 is hidden and the index set to -1 together: the two are what marks a palette as
  // empty. No file is written here; the new palette only has its name.
  paletteLastIndex = -1;
  paletteNames.clear();
  placeSwatchMark(markedSwatch);
}

// The palette is saved under the chosen name only when both files were
// written; otherwise it keeps its name and stays changed.
void Form1::Image28_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image28, 0);
  const std::optional<std::string> path = choosePaletteToWrite("Save Palette As");
  if (!path || !savePalette(*path)) return;
  paletteFileName = CD1.FileTitle;
  Label15.setCaption(paletteFileName);
  // The file just written may be new to the folder, so the chooser's list is read again.
  listPalettes();
  paletteChanged = false;
}

// --- Transfers --------------------------------------------------------------------

void Form1::copyExportListToPalette() {
  if (isBuiltInPalette(paletteFileName)) return;
  // Each row's colour label plays the part of a dragged source. The name is set only when the
  // append succeeded; otherwise back() would be the name of an older swatch.
  for (int16_t i = 0; i < exportCount; ++i)
    if (Label200.exists(i) && appendSwatch(Label200(i)))
      paletteNames.back() = exportNames[static_cast<size_t>(i)];
}

void Form1::appendPaletteToExportList() {
  unloadExportRows();
  int16_t added = 0;
  for (int16_t i = 0; i <= paletteLastIndex; ++i, ++added) {
    // A full list ends the copy but keeps what was added. With room for three, a palette of five
    // adds three and the message says 3.
    if (exportCount >= kMaxExportEntries) {
      showButton(Image24, 0);
      MsgBox("Out of Memory...Could only add " + std::to_string(added) +
                 " colors to the exportlist",
             vbOKOnly);
      break;
    }
    // Room is made before the writes below, which index at exportCount, one past the entries in
    // use.
    makeRoomForEntry(exportCount);
    const size_t k = static_cast<size_t>(exportCount);
    exportColors[k] = Label1000(i).BackColor();
    const size_t p = static_cast<size_t>(i);
    exportNames[k] = nameOrIndex(p < paletteNames.size() ? paletteNames[p] : std::string(), i);
    ++exportCount;
  }
  // Runs after an early stop as well, because the rows were all unloaded at the start.
  rebuildExportList();
}

void Form1::Image25_MouseDown(int16_t, int16_t, int16_t, float, float) {
  copyExportListToPalette();
  showButton(Image25, 1);
}

void Form1::Image24_MouseUp(int16_t, int16_t, int16_t, float, float) {
  appendPaletteToExportList();
  showButton(Image24, 0);
}

} // namespace huewright
