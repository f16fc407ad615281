#pragma once
// The program-wide state of the one UI thread, one struct per area: what the
// pages share, what the shell restores at start and saves at exit, and the
// answers the small modal windows leave behind. Each member starts at its
// start value; resetProgramState() puts every area back (a new run; tests).
//
// This folder is the program's bottom layer: it includes nothing of the
// program above it, so every page folder and the shell may read it.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "huewright/core/rooms.h"
#include "huewright/core/settings_model.h"
#include "huewright/core/undo_stack.h"
#include "platform/atomic_file/atomic_file.h"

namespace forms {
class Control;
}

namespace huewright {

using RGBLong = int32_t; // red + 256*green + 65536*blue
using HSBLong = int32_t; // hue*65536 + saturation*256 + brightness

struct CMYKFractions {
  double C = 0.0;
  double M = 0.0;
  double Y = 0.0;
  double K = 0.0;
};

struct CMYKPercent {
  int16_t C = 0;
  int16_t M = 0;
  int16_t Y = 0;
  int16_t K = 0;
};

// cmykLastLevel, cmykNewLevel (per cyan, magenta, yellow), cmykTransferBlocked
// and cmykRise of the CMYK rise rule (huewright/colour/cmyk_rule.h).
struct CmykChangeState {
  std::array<int16_t, 3> lastLevel{};
  std::array<int16_t, 3> newLevel{};
  bool transferBlocked = false;
  int16_t rise = 0;
};

// The eight text notations of a colour (huewright/colour/color_text.h).
enum ExportCodeFormat : int16_t {
  fmtRGB = 0,
  fmtHSB = 1,
  fmtCMYK = 2,
  fmtAmpHex = 3,
  fmtColorref = 4,
  fmtJava = 5,
  fmtHTML = 6,
  fmtDecimal = 7,
};
// The number of formats: the length of their table (huewright/colour/export_formats.h)
// and of the main window's row of format buttons, which lies below the table's layer.
inline constexpr int16_t kExportFormatCount = 8;

// The current colour in its three models, and the CMYK working state that
// every ColorConverter reads and writes.
struct ColourState {
  RGBLong currentRGB = 0;
  HSBLong currentHSB = 0;
  // Reduced form: C, M, Y without the black part K.
  CMYKFractions currentCMYK;
  // Working values: RGBtoCMYK5 writes them with K kept inside C, M and Y;
  // CMYKtoRGB2 reads them in the normalised form. Whoever writes last wins.
  CMYKFractions scratchCMYK;
  // The CMYK percentages of the colour last given to RGBtoCMYK5.
  CMYKPercent cmykPercent;
  CmykChangeState cmykChange;
};

// The mixer and what several windows share with it: the page shown, the
// slider model, the harmony spinners, the harmony background, the paint wells
// and the colour undo stack.
struct MixerState {
  // 0 full picker, 1 mixer, 2 palette, 3 web preview, 4 decorator.
  int16_t activeMixMode = 1;
  // 1 RGB, 2 HSB, 3 CMYK; staticSliders 1 = fixed gradients.
  int16_t sliderColorModel = 1;
  int16_t staticSliders = 0;
  // The analogous spread (1..100) and the triad offsets of the harmony swatches.
  int16_t analogousStep = 15;
  int16_t triadSatOffset = 0;
  int16_t triadBriOffset = 0;
  bool harmonyBackgroundOn = false;
  int32_t harmonyBackgroundColor = 0;
  bool paintWellsShown = false;
  // Colour drops on the harmony area, wells and web preview (undoControls,
  // undoColors), resized with undoDepth.
  UndoStack<forms::Control> colourUndo{25};
};

// The palette page and its two prompts.
struct PaletteState {
  std::string paletteFileName = "visibone2.pal";
  // The names of the palette's colours (their colours are the swatches'), and
  // the highest index, -1 for none.
  std::vector<std::string> paletteNames;
  int16_t paletteLastIndex = -1;
  bool paletteChanged = false;
  bool paletteDragActive = false;
  int16_t paletteDragIndex = 0;
  // The palette-changed prompt's answer.
  bool paletteSaveYes = false;
  bool paletteSaveNo = false;
  // The colour-name dialog's answer, "" when cancelled.
  std::string colorNameResult;
};

// The export list. Its rows' 16-bit arithmetic (17 x 1927 = 32759) bounds it.
constexpr int16_t kMaxExportEntries = 1927;
struct ExportListState {
  std::string exportHeaderText = "Huewright Generated Color List";
  int16_t exportCount = 0;
  std::vector<int32_t> exportColors = std::vector<int32_t>(1, 0); // 0..exportCount, one spare
  std::vector<std::string> exportNames = std::vector<std::string>(1);
  int16_t selectedExportRow = 0;
  int16_t highlightedExportRow = 0; // the row drawn with white text
  bool exportShowsNames = false;
  bool exportDragActive = false;
  int16_t exportDragIndex = 0;
  // The current notation; any 16-bit value may be stored, values outside 0..7
  // give empty texts.
  int16_t exportFormat = fmtRGB;
};

// The export list's output: the choice and printer windows' answers, where
// the document went, and the image library's last message.
struct OutputState {
  bool rtfChosen = false;
  bool printChosen = false;
  bool imageChosen = false;
  bool printCancelled = false;
  bool hidePreviewButton = false;
  // Where the document branch put the document: the folder with its closing
  // separator, and the file name ending in ".rtf".
  std::string rtfFolder;
  std::string rtfFileTitle;
  std::string freeImageLastMessage;
};

// The web page designer's layout, which the shell stores and sessions keep.
struct WebState {
  int16_t frameLayout = 3;
};

// The decorator: the room (1..8; anything else is no room and never an
// index), facet colours (-1 none) and the facet undo stack, resized with
// undoDepth.
struct DecoratorState {
  int16_t decoratorRoom = 3;
  std::array<int16_t, 16> facetCounts = facetCountsByRoom();
  std::array<int32_t, 16> facetColors{-1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1};
  int16_t colorizeBrightnessOffset = 75;
  double colorizeBrightnessFactor = 1.35;
  bool decoratorUndoActive = false;
  UndoStack<forms::Control> facetUndo{25};
};

// The kinds of file dialog; each remembers its own folder.
enum class FileKind { Palettes, Sessions, Schemes, WebPages, Documents, Pictures };
constexpr size_t kFileKinds = static_cast<size_t>(FileKind::Pictures) + 1;

// Start-up, options and the shell's services.
struct ShellState {
  int16_t splashMode = 1; // 1 start-up splash, 2 About box
  int16_t undoDepth = 25;
  // The application's help file (App.HelpFile); start-up sets it.
  std::string helpFileName;
  // The folder of the last file chosen in each kind of dialog, "" before any.
  std::array<std::string, kFileKinds> dialogFolders;
  // The settings as this copy had them right after the start's restore.
  StoredSettings settingsAtStart;
  // The user's files as this copy last read or wrote them (known_files.h).
  std::map<std::string, atomicfile::Stamp> knownFiles;
};

inline ColourState colourState;
inline MixerState mixerState;
inline PaletteState paletteState;
inline ExportListState exportListState;
inline OutputState outputState;
inline WebState webState;
inline DecoratorState decoratorState;
inline ShellState shellState;

// The number of facets of the current room, 0 when there is no room.
inline int16_t facetCountOfRoom() {
  const int16_t room = decoratorState.decoratorRoom;
  return isRoom(room) ? decoratorState.facetCounts[static_cast<size_t>(room)] : 0;
}

// Makes both export arrays hold entry n and one spare slot.
void makeRoomForEntry(int16_t n);

// Every area back to its start values: the areas here, then those the layers above keep in
// types of their own (see addAreaReset).
void resetProgramState();
// Adds the reset of an area whose state holds types this layer cannot name; each such area
// adds its own once, and resetProgramState() runs them after the areas here, in that order.
void addAreaReset(void (*reset)());

} // namespace huewright
