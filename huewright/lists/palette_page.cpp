// The palette page of the main window: its design, wiring and places, the
// one-shot loader on Timer2 and the writer of the palette's two files, the
// chooser of the palette folders' files and the Load, New and Save As
// commands, the grid of swatches (pick, mark, rename, move, insert, append,
// delete by dragging to the trash) and the two buttons that copy colours
// between the palette and the export list.
//
// A swatch (Label1000(i)) keeps colour i in its BackColor and ForeColor
// alike; paletteNames holds the names. Swatch 0 always exists and is hidden
// while the palette is empty.

#include <algorithm>
#include <cmath>

#include "huewright/core/known_files.h"
#include "huewright/core/program_state.h"
#include "huewright/lists/colour_name_window.h"
#include "huewright/lists/file_dialog.h"
#include "huewright/lists/list_edits.h"
#include "huewright/lists/palette_changed_window.h"
#include "huewright/lists/palette_file.h"
#include "huewright/lists/palette_folders.h"
#include "huewright/lists/palette_page.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/main_window.h"
#include "huewright/window/save_questions.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"

namespace huewright {

using namespace forms;

namespace {
constexpr int32_t kCell = 16; // the grid's pitch; a swatch is one pixel larger
constexpr int32_t kColumns = 16;
const char* const kPaletteFilter = "Palette (*.pal)|*.pal";

float cellLeft(int32_t i) {
  return static_cast<float>(kCell * (i % kColumns));
}
float cellTop(int32_t i) {
  return static_cast<float>(kCell * (i / kColumns));
}
} // namespace

// --- Design, wiring and places --------------------------------------------------------

PalettePage::PalettePage(Form1& owner)
    : Picture16{owner, "Picture16"}, Timer2{owner, "Timer2"}, form(owner) {}

PictureBox& Form1::paletteFrame() {
  return palettePage.Picture16;
}

void Form1::closePaletteChooser() {
  palettePage.closeChooser();
}

void PalettePage::closeChooser() {
  gl4.setVisible(false);
  Picture70.setVisible(false);
}

void PalettePage::design() {
  const Picture dragCursor = skinPicture("Form1/DragIcon");
  Picture16.Move(250, 156, 424, 234);
  Picture16.setPicture(skinPicture("Form1/Picture16"));
  Picture16.setVisible(false);
  Picture17.Move(8, 8, 258, 209);
  Picture17.setBackColor(0x2A2A2A);
  Picture18.Move(0, 0, 256, 16);
  Picture18.setBackColor(0x2A2A2A);
  Label1000(0).Move(-1, 0, 17, 17);
  Label1000(0).setVisible(false);
  Label1000(0).setDragIcon(dragCursor);
  swatchMark.setShape(vbShapeRectangle);
  swatchMark.setBorderColor(0x4CC2F2);
  swatchMark.setBorderWidth(2);
  swatchMark.setVisible(false);
  glvScroll.Move(268, 8, 14, 209);
  glvScroll.setVisible(false);
  Label15.Move(290, 23, 108, 16);
  Label15.setBackStyle(vbTransparent);
  Label15.setForeColor(0xC8C8C8);
  // Names the user typed and code text ("&H000080FF") show as they are: an ampersand in them
  // is a character, not a mnemonic.
  Label15.setUseMnemonic(false);
  Label42.Move(290, 49, 126, 16);
  Label42.setBackStyle(vbTransparent);
  Label42.setForeColor(0xA0A0A0);
  Label42.setUseMnemonic(false);
  for (auto* b : {&Image24, &Image25, &Image26, &Image27, &Image28, &Image29})
    designImageButton(*b, "Form1");
  Picture78.Move(341, 121, 32, 28);
  Picture78.setPicture(skinPicture("Form1/Picture78"));
  Picture70.Move(0, 0, 111, 56);
  Picture70.setBackColor(0x686868);
  Picture71.Move(0, 0, 93, 18);
  Picture71.setBackColor(0x686868);
  Label14(0).Move(2, 2, 91, 15);
  Label14(0).setBackStyle(vbTransparent);
  Label14(0).setForeColor(0xA0A0A0);
  Label14(0).setUseMnemonic(false);
  gl4.Move(397, 40, 14, 54);
  gl4.setVisible(false);
  Timer2.setInterval(50);
  Timer2.setEnabled(false);
}

void PalettePage::wireEvents() {
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  // A drag of the window from the page's background.
  Picture16.MouseDown = [this](int16_t b, int16_t, float, float) {
    if (b != vbLeftButton) return;
    closeChooser();
    moveWindowByCaption(form);
  };
  gl4.ValueChanged = [this] { form.scrolled(gl4, Picture71, false); };
  gl4.ValueChangeDone = [this] { form.scrolled(gl4, Picture71, false); };
  glvScroll.ValueChanged = [this] { form.scrolled(glvScroll, Picture18, false); };
  glvScroll.ValueChangeDone = [this] { form.scrolled(glvScroll, Picture18, false); };
  Timer2.TimerEvent = [this] { Timer2_Timer(); };
  Image29.Click = [this](int16_t) { Image29_Click(); };
  Label14.Click = [this](int16_t Index) { Label14_Click(Index); };
  for (auto* command : {&Image26, &Image27, &Image28}) {
    command->MouseDown = [this, command](int16_t, int16_t, int16_t, float, float) {
      showButton(*command, 1);
      closeChooser();
    };
  }
  Image27.MouseUp = on(&PalettePage::Image27_MouseUp);
  Image26.MouseUp = on(&PalettePage::Image26_MouseUp);
  Image28.MouseUp = on(&PalettePage::Image28_MouseUp);
  Label1000.MouseDown = on(&PalettePage::Label1000_MouseDown);
  Label1000.DragDrop = on(&PalettePage::Label1000_DragDrop);
  Picture17.DragDrop = [this](Control& Source, float, float) { appendSwatch(Source); };
  Picture18.DragDrop = [this](Control& Source, float, float) { appendSwatch(Source); };
  Picture18.MouseDown = on(&PalettePage::Picture18_MouseDown);
  Picture78.DragDrop = on(&PalettePage::Picture78_DragDrop);
  Image25.MouseDown = on(&PalettePage::Image25_MouseDown);
  Image25.MouseUp = [this](int16_t, int16_t, int16_t, float, float) { showButton(Image25, 0); };
  Image24.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { showButton(Image24, 1); };
  Image24.MouseUp = on(&PalettePage::Image24_MouseUp);
}

void PalettePage::layOut() {
  Picture70.Move(302, 39);
  Picture70.setVisible(false);
  for (auto [b, top] : {std::pair{&Image24, 73.0f},
                        {&Image25, 95.0f},
                        {&Image26, 155.0f},
                        {&Image27, 177.0f},
                        {&Image28, 200.0f}})
    for (int16_t i : b->indexes())
      (*b)(i).Move(307, top);
  for (int16_t i : Image29.indexes())
    Image29(i).Move(400, 23);
}

// --- Files ------------------------------------------------------------------------

void PalettePage::LoadPalette(const std::string& Palette) {
  paletteToLoad = Palette;
  Timer2.setEnabled(true);
}

// Reads the palette file `entry` names into the grid. A file that cannot be
// read, or is not a palette, changes nothing (it is read whole before the grid
// is touched) and is reported; the answer is whether the grid now shows it.
// Names that belong to other colours are not shown, and the user is told.
bool PalettePage::showPaletteFile(const std::string& entry) {
  const std::string path = sys::resolvePath(paletteFolders().path(entry));
  // Taken before the read: a file changed while it is read is not the one read.
  const PaletteStamps read = paletteStampsOf(path);
  std::string bytes, reason;
  if (!sys::readWholeFile(path, bytes, &reason)) {
    MsgBox("The palette file " + path + " could not be read: " + reason, vbOKOnly);
    return false;
  }
  const std::optional<std::vector<RGBLong>> colours = readPaletteText(bytes);
  if (!colours) {
    MsgBox("Not a valid JASC Pal file", vbOKOnly);
    return false;
  }
  paletteState.paletteChanged = false;
  Label15.setCaption(paletteCaption(entry));
  std::vector<std::string> names(colours->size());
  const std::string nameFile = sys::resolvePath(paletteNameFile(path));
  bool namesBelong = true;
  if (sys::fileExists(nameFile) && sys::readWholeFile(nameFile, bytes)) {
    std::optional<std::vector<std::string>> own = readColourNames(bytes, *colours);
    namesBelong = own.has_value();
    if (own) names = std::move(*own);
  }
  rememberFile(path, read.palette);
  rememberFile(nameFile, read.names);
  showPalette(*colours, std::move(names));
  if (clickedSwatch && *clickedSwatch > 0 && *clickedSwatch < paletteState.paletteLastIndex)
    placeSwatchMark(*clickedSwatch);
  if (!namesBelong)
    MsgBox("The names in " + nameFile + " belong to other colours than those of " + path +
               ", so the palette is shown without names.",
           vbExclamation);
  return true;
}

// The palette becomes the file's only once the file was read as one: until
// then the palette shown keeps its name, so no later save writes a file that
// was refused. A missing file gives "websafe.pal" while paletteFileName goes
// on naming the missing one (a later save makes it); a refused file at
// start-up, with nothing shown yet, gives "websafe.pal" under its own name.
void PalettePage::Timer2_Timer() {
  Timer2.setEnabled(false);
  const std::string requested = paletteToLoad;
  const PaletteFolders folders = paletteFolders();
  if (!requested.empty() && sys::fileExists(folders.path(requested))) {
    if (showPaletteFile(requested)) {
      paletteState.paletteFileName = requested;
      return;
    }
    if (paletteShown) return;
    paletteState.paletteFileName.clear();
    Label15.setCaption("");
  }
  paletteToLoad = "websafe.pal";
  if (!sys::fileExists(folders.path(paletteToLoad))) return;
  if (showPaletteFile(paletteToLoad) && paletteState.paletteFileName.empty())
    paletteState.paletteFileName = paletteToLoad;
}

// Files changed since this copy read or wrote them are replaced only when
// the user says so.
std::string PalettePage::savePalette(const std::string& path) {
  const std::vector<RGBLong> colours = swatchColours();
  paletteState.paletteNames.resize(colours.size());
  for (size_t i = 0; i < paletteState.paletteNames.size(); ++i)
    paletteState.paletteNames[i] = nameOrIndex(paletteState.paletteNames[i], static_cast<int>(i));
  const std::string nameFile = paletteNameFile(sys::resolvePath(path));
  PaletteStamps known{knownStamp(path), knownStamp(nameFile)};
  for (;;) {
    PaletteStamps written = known;
    const atomicfile::Result result =
        writePaletteFiles(path, colours, paletteState.paletteNames, &known, &written);
    // What this save wrote, or put back as it was, is this copy's own.
    if (written.palette != known.palette) rememberFile(path, written.palette);
    if (written.names != known.names) rememberFile(nameFile, written.names);
    known = written;
    if (result) return "";
    if (result.stage != atomicfile::Result::Changed)
      return "The palette could not be saved to " + path + ": " + result.reason();
    const PaletteStamps now = paletteStampsOf(path);
    if (!askToReplaceChangedFile(now.palette != known.palette ? path : nameFile))
      return "The palette was not saved to " + path +
             ": it was changed since it was read here, and was kept as it is";
    known = now;
  }
}

void PalettePage::layoutPaletteGrid(int16_t n) {
  if (n >= 0 && Label1000.exists(n)) Label1000(n).Move(cellLeft(n), cellTop(n));
  fitPaletteGrid(n);
}

// The panel as tall as the rows of a palette whose last index is n, back at
// the top, and the scroll bar for what the viewport cannot show.
void PalettePage::fitPaletteGrid(int16_t n) {
  const int32_t rows = static_cast<int32_t>(std::floor(n / static_cast<double>(kColumns)));
  Picture18.setHeight(static_cast<float>(kCell * rows + kCell));
  Picture18.setTop(0);
  glvScroll.setValue(0);
  const int32_t d = static_cast<int32_t>(Picture18.Height() - Picture17.Height());
  if (d <= 0) {
    glvScroll.setVisible(false);
    return;
  }
  glvScroll.setVisible(true);
  glvScroll.setMax(d);
  glvScroll.setMin(1);
  glvScroll.setSmallChange(kCell);
  glvScroll.setLargeChange(kCell);
}

// --- Swatches ---------------------------------------------------------------------

// Swatch indexes reach 32767, the last of a full palette: every loop over
// them counts in 32 bits, so that it can step past the last one.
void PalettePage::setSwatch(int32_t i, RGBLong colour) {
  Label& swatch = Label1000(static_cast<int16_t>(i));
  swatch.setBackColor(colour);
  swatch.setForeColor(colour);
}

std::vector<RGBLong> PalettePage::swatchColours() const {
  std::vector<RGBLong> colours;
  colours.reserve(static_cast<size_t>(paletteState.paletteLastIndex + 1));
  for (int32_t i = 0; i <= paletteState.paletteLastIndex; ++i) {
    const auto k = static_cast<int16_t>(i);
    colours.push_back(Label1000.exists(k) ? Label1000(k).BackColor() : 0);
  }
  return colours;
}

void PalettePage::writeSwatches(const std::vector<RGBLong>& colours, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i)
    setSwatch(i, colours[static_cast<size_t>(i)]);
}

void PalettePage::unloadSwatches() {
  for (int16_t i : Label1000.indexes())
    if (i > 0) Label1000.Unload(i);
  if (markedSwatch > 0) placeSwatchMark(-1);
}

// The whole grid from a palette just read: swatch 0 keeps its place and
// its mark; the others are new and unmarked.
void PalettePage::showPalette(const std::vector<RGBLong>& colours, std::vector<std::string> names) {
  paletteShown = true;
  unloadSwatches();
  paletteState.paletteLastIndex = static_cast<int16_t>(static_cast<int32_t>(colours.size()) - 1);
  for (int32_t i = 0; i <= paletteState.paletteLastIndex; ++i) {
    const auto k = static_cast<int16_t>(i);
    if (k > 0) {
      Label1000.Load(k);
      Label1000(k).Move(cellLeft(k), cellTop(k));
    }
    setSwatch(k, colours[static_cast<size_t>(k)]);
    Label1000(k).setVisible(true);
  }
  if (paletteState.paletteLastIndex < 0) Label1000(0).setVisible(false);
  paletteState.paletteNames = std::move(names);
  layoutPaletteGrid(paletteState.paletteLastIndex);
  placeSwatchMark(markedSwatch);
}

// The mark is one frame over the marked swatch; -1 takes it away.
void PalettePage::placeSwatchMark(int16_t i) {
  markedSwatch = i >= 0 && Label1000.exists(i) ? i : -1;
  const bool shown = markedSwatch >= 0 && Label1000(markedSwatch).Visible();
  if (shown) {
    Label& swatch = Label1000(markedSwatch);
    swatchMark.Move(swatch.Left(), swatch.Top(), swatch.Width(), swatch.Height());
    swatchMark.ZOrder(0);
  }
  swatchMark.setVisible(shown);
}

bool PalettePage::paletteFull() const {
  return paletteState.paletteLastIndex + 1 >= static_cast<int32_t>(kMaxPaletteColours);
}

void PalettePage::markSwatch(int16_t i) {
  placeSwatchMark(i);
  selectedSwatch = i;
}

void PalettePage::pickSwatch(int16_t i) {
  const size_t k = static_cast<size_t>(i);
  Label42.setCaption(i >= 0 && k < paletteState.paletteNames.size() ? paletteState.paletteNames[k]
                                                                    : std::string());
  if (!Label1000.exists(i) || !Label1000(i).Visible()) return;
  form.adoptColor(Label1000(i).BackColor());
  markSwatch(i);
}

void PalettePage::renameSwatch(int16_t i) {
  paletteState.paletteChanged = true;
  const size_t k = static_cast<size_t>(i);
  if (k >= paletteState.paletteNames.size()) return;
  const std::string name = askColourName(paletteState.paletteNames[k], form);
  if (!name.empty()) paletteState.paletteNames[k] = name;
  Label42.setCaption(paletteState.paletteNames[k]);
}

void PalettePage::moveSwatch(int16_t from, int16_t to) {
  if (from == to || from < 0 || from > paletteState.paletteLastIndex || to < 0 ||
      to > paletteState.paletteLastIndex)
    return;
  std::vector<RGBLong> colours = swatchColours();
  const int count = paletteState.paletteLastIndex + 1;
  moveListEntry(colours, from, to, count);
  moveListEntry(paletteState.paletteNames, from, to, count);
  writeSwatches(colours, std::min(from, to), std::max(from, to));
  markSwatch(to);
  clickedSwatch = to;
  paletteState.paletteChanged = true;
}

// A dropped colour becomes a new last swatch, with an export entry's name
// when an export row is what was dragged; its index, or -1 when the drop is
// refused (a colour outside 0..&HFFFFFF, or a full palette).
int16_t PalettePage::addSwatchAtEnd(Control& source) {
  const RGBLong colour = dragSourceColor(source);
  if (!isValidDropColor(colour) || paletteFull()) {
    source.Drag(vbDragCancel);
    return -1;
  }
  const int16_t n = static_cast<int16_t>(paletteState.paletteLastIndex + 1);
  paletteState.paletteLastIndex = n;
  paletteState.paletteNames.resize(static_cast<size_t>(n) + 1);
  if (!Label1000.exists(n)) Label1000.Load(n);
  Label1000(n).setVisible(true);
  if (isLabel(source) && exportListState.exportDragActive) {
    exportListState.exportDragActive = false;
    source.Drag(vbDragCancel);
    const size_t e = static_cast<size_t>(exportListState.exportDragIndex);
    if (exportListState.exportDragIndex >= 0 && e < exportListState.exportNames.size())
      paletteState.paletteNames.back() = exportListState.exportNames[e];
  }
  setSwatch(n, colour);
  paletteState.paletteChanged = true;
  return n;
}

// The new swatch moves to `at`; the ones from there on move one place up.
void PalettePage::insertSwatch(int16_t at, Control& source) {
  const int16_t n = addSwatchAtEnd(source);
  if (n < 0) return;
  std::vector<RGBLong> colours = swatchColours();
  moveListEntry(colours, n, at, n + 1);
  moveListEntry(paletteState.paletteNames, n, at, n + 1);
  writeSwatches(colours, at, n);
  markSwatch(at);
  clickedSwatch = at;
  layoutPaletteGrid(n);
}

bool PalettePage::appendSwatch(Control& source) {
  if (isBuiltInPalette(paletteState.paletteFileName)) {
    source.Drag(vbDragCancel);
    return false;
  }
  const int16_t n = addSwatchAtEnd(source);
  if (n < 0) return false;
  paletteState.paletteDragActive = false; // a swatch of this grid is appended as an unnamed copy
  layoutPaletteGrid(n);
  placeSwatchMark(markedSwatch);
  return true;
}

void PalettePage::deleteSwatch() {
  const int16_t d = paletteState.paletteDragIndex;
  clickedSwatch = d;
  paletteState.paletteDragActive = false;
  if (isBuiltInPalette(paletteState.paletteFileName)) return;
  if (paletteState.paletteLastIndex < 0) {
    Label1000(0).setVisible(false);
    placeSwatchMark(markedSwatch);
    return;
  }
  if (d < 0 || d > paletteState.paletteLastIndex) return;
  const int16_t last = paletteState.paletteLastIndex;
  std::vector<RGBLong> colours = swatchColours();
  removeListEntry(colours, d, last + 1);
  removeListEntry(paletteState.paletteNames, d, last + 1);
  writeSwatches(colours, d, static_cast<int16_t>(last - 1));
  if (last > 0)
    Label1000.Unload(last);
  else
    Label1000(0).setVisible(false);
  paletteState.paletteLastIndex = static_cast<int16_t>(last - 1);
  paletteState.paletteNames.resize(static_cast<size_t>(last));
  paletteState.paletteChanged = true;
  fitPaletteGrid(paletteState.paletteLastIndex);
  placeSwatchMark(markedSwatch);
}

// --- Grid events ------------------------------------------------------------------

void PalettePage::Label1000_MouseDown(int16_t Index, int16_t Button, int16_t, float, float) {
  paletteState.paletteDragActive = true;
  paletteState.paletteDragIndex = Index;
  Label1000(Index).Drag(vbBeginDrag);
  clickedSwatch = Index;
  pickSwatch(Index);
  if (Button == vbRightButton) {
    // The name dialog takes the release: the drag ends here, without a drop.
    Label1000(Index).Drag(vbDragCancel);
    paletteState.paletteDragActive = false;
    renameSwatch(Index);
  }
}

void PalettePage::Label1000_DragDrop(int16_t Index, Control& Source, float, float) {
  if (isBuiltInPalette(paletteState.paletteFileName)) {
    Source.Drag(vbDragCancel);
    return;
  }
  if (paletteState.paletteDragActive) {
    paletteState.paletteDragActive = false;
    Source.Drag(vbDragCancel);
    moveSwatch(paletteState.paletteDragIndex, Index);
  } else if (paletteState.paletteLastIndex == -1 && Label1000(0).Visible()) {
    appendSwatch(Source);
  } else {
    insertSwatch(Index, Source);
  }
}

void PalettePage::Picture18_MouseDown(int16_t, int16_t, float X, float Y) {
  closeChooser();
  const int32_t k = static_cast<int32_t>(std::floor(X / kCell)) +
                    kColumns * static_cast<int32_t>(std::floor(Y / kCell));
  clickedSwatch = static_cast<int16_t>(std::clamp<int32_t>(k, INT16_MIN, INT16_MAX));
  if (k <= paletteState.paletteLastIndex && k >= 0) pickSwatch(static_cast<int16_t>(k));
}

void PalettePage::Picture78_DragDrop(Control&, float, float) {
  if (paletteState.paletteDragActive) deleteSwatch();
}

// --- Chooser ----------------------------------------------------------------------

void PalettePage::listPalettes() {
  for (int16_t i : Label14.indexes())
    if (i > 0) Label14.Unload(i);
  paletteChooserCount = 0;
  const std::vector<std::string> files = paletteFolders().list();
  Label14(0).setCaption(files.empty() ? std::string() : files[0]);
  paletteChooserCount = 1;
  for (size_t f = 1; f < files.size() && f <= static_cast<size_t>(INT16_MAX); ++f) {
    const int16_t k = paletteChooserCount;
    Label14.Load(k);
    Label14(k).setVisible(true);
    Label14(k).setTop(static_cast<float>(18 * k));
    Label14(k).setCaption(files[f]);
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
void PalettePage::Image29_Click() {
  gl4.setVisible(true);
  Picture70.setVisible(true);
  Picture70.ZOrder(0);
  gl4.ZOrder(0);
}

// The palette takes the chosen name when the loader has read the file.
void PalettePage::Label14_Click(int16_t Index) {
  closeChooser();
  LoadPalette(Label14(Index).Caption());
}

// --- Commands ---------------------------------------------------------------------

bool PalettePage::confirmSavePalette(PaletteSaveMoment moment) {
  // A built-in palette is never written over, renamed colours or not.
  if (!paletteState.paletteChanged || isBuiltInPalette(paletteState.paletteFileName)) return true;
  paletteState.paletteSaveYes = false;
  paletteState.paletteSaveNo = false;
  paletteChangedWindow()->Show(vbModal, &form);
  if (paletteState.paletteSaveNo) return true;
  const bool exiting = moment == PaletteSaveMoment::Exit;
  return saveOrAsk(
      [this] { return savePalette(paletteFolders().pathToWrite(paletteState.paletteFileName)); },
      exiting ? "closes Huewright without saving it" : "goes on without saving it",
      exiting ? "goes back to Huewright, where Save As can save it elsewhere"
              : "keeps it here, unsaved");
}

// The palette stays changed when its save failed and the user chose to stay.
void PalettePage::Image27_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image27, 0);
  if (!confirmSavePalette()) return;
  paletteState.paletteChanged = false;
  form.CD1.DialogTitle = "Load Palette";
  const std::string chosen = chooseUserFile(form.CD1, FileKind::Palettes, kPaletteFilter, false);
  if (chosen.empty() || !sys::fileExists(chosen)) return;
  LoadPalette(paletteFolders().entry(chosen));
}

std::optional<std::string> PalettePage::choosePaletteToWrite(const char* title) {
  form.CD1.DialogTitle = title;
  if (chooseUserFile(form.CD1, FileKind::Palettes, kPaletteFilter, true).empty())
    return std::nullopt;
  // A name typed without ".pal" gets it, or the chooser would never list it.
  form.CD1.FileName = withPaletteExtension(form.CD1.FileName);
  form.CD1.FileTitle = withPaletteExtension(form.CD1.FileTitle);
  if (isBuiltInPalette(form.CD1.FileTitle)) {
    MsgBox(form.CD1.FileTitle + " is read only...sorry", vbOKOnly);
    return std::nullopt;
  }
  if (sys::fileExists(form.CD1.FileName) &&
      MsgBox("Overwrite Existing file?", vbOKCancel) == vbCancel)
    return std::nullopt;
  // Agreed to be replaced as they are now, unless this copy knew them before.
  for (const std::string& file :
       {form.CD1.FileName, paletteNameFile(sys::resolvePath(form.CD1.FileName))})
    if (!isKnownFile(file)) rememberFileAsItIs(file);
  return form.CD1.FileName;
}

void PalettePage::Image26_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image26, 0);
  if (!confirmSavePalette()) return;
  paletteState.paletteChanged = false;
  if (!choosePaletteToWrite("Enter Name of New Palette")) return;
  paletteState.paletteFileName = paletteFolders().entry(form.CD1.FileName);
  Label15.setCaption(paletteCaption(paletteState.paletteFileName));
  paletteShown = true;
  unloadSwatches();
  Label1000(0).setVisible(false);
  paletteState.paletteLastIndex = -1;
  paletteState.paletteNames.clear();
  placeSwatchMark(markedSwatch);
}

// The palette is saved under the chosen name only when both files were
// written; otherwise it keeps its name and stays changed.
void PalettePage::Image28_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image28, 0);
  const std::optional<std::string> path = choosePaletteToWrite("Save Palette As");
  if (!path) return;
  if (const std::string failure = savePalette(*path); !failure.empty()) {
    MsgBox(failure, vbOKOnly + vbExclamation);
    return;
  }
  paletteState.paletteFileName = paletteFolders().entry(*path);
  Label15.setCaption(paletteCaption(paletteState.paletteFileName));
  listPalettes();
  paletteState.paletteChanged = false;
}

// --- Transfers --------------------------------------------------------------------

void PalettePage::copyExportListToPalette() {
  if (isBuiltInPalette(paletteState.paletteFileName)) return;
  for (int16_t i = 0; i < exportListState.exportCount; ++i)
    if (form.Label200.exists(i) && appendSwatch(form.Label200(i)))
      paletteState.paletteNames.back() = exportListState.exportNames[static_cast<size_t>(i)];
}

void PalettePage::appendPaletteToExportList() {
  form.unloadExportRows();
  int16_t added = 0;
  for (int32_t i = 0; i <= paletteState.paletteLastIndex; ++i, ++added) {
    if (exportListState.exportCount >= kMaxExportEntries) {
      showButton(Image24, 0);
      MsgBox("Out of Memory...Could only add " + std::to_string(added) +
                 " colors to the exportlist",
             vbOKOnly);
      break;
    }
    makeRoomForEntry(exportListState.exportCount);
    const size_t k = static_cast<size_t>(exportListState.exportCount);
    exportListState.exportColors[k] = Label1000(static_cast<int16_t>(i)).BackColor();
    const size_t p = static_cast<size_t>(i);
    exportListState.exportNames[k] = nameOrIndex(
        p < paletteState.paletteNames.size() ? paletteState.paletteNames[p] : std::string(), i);
    ++exportListState.exportCount;
  }
  form.rebuildExportList();
}

void PalettePage::Image25_MouseDown(int16_t, int16_t, int16_t, float, float) {
  copyExportListToPalette();
  showButton(Image25, 1);
}

void PalettePage::Image24_MouseUp(int16_t, int16_t, int16_t, float, float) {
  appendPaletteToExportList();
  showButton(Image24, 0);
}

} // namespace huewright
