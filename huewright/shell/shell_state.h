#pragma once
// Module-level state of the program that the shell restores at start,
// saves at exit and hands to the pages: the harmony background, the undo
// depth, the paint wells, and what the palette, export list, web preview
// and decorator pages keep (those pages' behaviour comes with their own
// windows; their state is kept and saved here already).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace huewright {

inline int16_t splashMode = 1; // 1 start-up splash, 2 About box

inline bool harmonyBackgroundOn = false;
inline int32_t harmonyBackgroundColor = 0;
inline std::string exportHeaderText = "Huewright Generated Color List";
inline int16_t undoDepth = 25;
inline bool paintWellsShown = false;

// Palette (its file is read by the palette page).
inline std::string paletteFileName = "visibone2.pal";
// The names of the palette's colours (their colours are the swatches'), and
// the highest index, -1 for none.
inline std::vector<std::string> paletteNames;
inline int16_t paletteLastIndex = -1;
inline bool paletteChanged = false;
inline bool paletteDragActive = false;
inline int16_t paletteDragIndex = 0;

// Export list. Its rows' 16-bit arithmetic (17 x 1927 = 32759) bounds it.
constexpr int16_t kMaxExportEntries = 1927;
inline int16_t exportCount = 0;
inline std::vector<int32_t> exportColors(1, 0); // 0..exportCount, the last one spare
inline std::vector<std::string> exportNames(1);
inline int16_t selectedExportRow = 0;
inline int16_t highlightedExportRow = 0; // the row drawn with white text
inline bool exportShowsNames = false;
inline bool exportDragActive = false;
inline int16_t exportDragIndex = 0;

// Web preview.
inline int16_t frameLayout = 3;
inline std::string webPageFolder;
inline std::string webPageBaseName = "Mypage";

// Decorator: the room (1..8; anything else is no room and never an index),
// facet colours (-1 none) and the facet undo stack, resized with undoDepth.
inline int16_t decoratorRoom = 3;
inline std::array<int16_t, 16> facetCounts{5, 8, 5, 6, 12, 3, 8, 7, 5, 8, 0, 0, 0, 0, 0, 0};
inline std::array<int32_t, 16> facetColors{-1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1};
inline int16_t colorizeBrightnessOffset = 75;
inline double colorizeBrightnessFactor = 1.35;
inline bool decoratorUndoActive = false;
struct FacetUndoEntry {
  void* control = nullptr;
  int32_t colour = -1;
  int16_t index = 0;
};
inline std::vector<FacetUndoEntry> facetUndo(26);

// The number of facets of the current room, 0 when there is no room.
inline int16_t facetCountOfRoom() {
  return decoratorRoom >= 1 && decoratorRoom <= 8 ? facetCounts[static_cast<size_t>(decoratorRoom)]
                                                  : 0;
}

// Makes both export arrays hold entry n and one spare slot.
void makeRoomForEntry(int16_t n);

// Puts every value above back to its start value (tests).
void resetShellState();

} // namespace huewright
