#pragma once
// The palette page of the main window: the grid of swatches in its viewport,
// the chooser of the palette folders' files, the Load, New and Save As
// commands, the two transfers to and from the export list and the trash,
// their places, wiring and handlers, and what the page alone keeps (the
// loader's request, the marked and clicked swatches, the chooser's count).
// The main window owns the page (Form1::palettePage) and makes it among its
// own members, where the page's controls stand in the window's z-order and
// Tab order.
//
// What the shell, sessions, the export list and the palette's dialogs share
// of the palette (its file name, names, last index, changed flag and drag)
// stays in paletteState (huewright/core/program_state.h).
//
//   palette_page.cpp                the design, wiring and places, the files, grid, chooser,
//                                   commands and transfers
//   main_window_lists_access.cpp    the page as the keyboard and assistive tools reach it

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "huewright/core/program_state.h"
#include "huewright/window/main_window.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/scroll_bar.h"

namespace huewright {

class PalettePage {
public:
  explicit PalettePage(Form1& form);
  PalettePage(const PalettePage&) = delete;
  PalettePage& operator=(const PalettePage&) = delete;

  // The window's constructor: pictures and properties; then the events.
  void design();
  void wireEvents();
  // The load handler's places: the chooser (closed) and the command buttons.
  void layOut();
  // The window's keyboard and assistive description of the page, in Tab order.
  void describeForKeyboard();
  // The chooser's list and its scroll bar hidden (Form1::closePaletteChooser).
  void closeChooser();

  void LoadPalette(const std::string& Palette);
  void listPalettes();
  // Writes the palette and its name file; "" when both are written, else why
  // they were not.
  std::string savePalette(const std::string& path);
  // Offers a changed palette for saving before Load, New or the exit goes on.
  // A save that fails is told, and the user may try again, go on without it
  // (true) or stay (false: the palette stays changed).
  enum class PaletteSaveMoment { LoadOrNew, Exit };
  bool confirmSavePalette(PaletteSaveMoment moment = PaletteSaveMoment::LoadOrNew);
  void layoutPaletteGrid(int16_t n);
  void pickSwatch(int16_t i);
  void markSwatch(int16_t i);
  void renameSwatch(int16_t i);
  void moveSwatch(int16_t from, int16_t to);
  void insertSwatch(int16_t at, Control& source);
  bool appendSwatch(Control& source); // false when nothing was added
  void deleteSwatch();
  void copyExportListToPalette();
  void appendPaletteToExportList();
  // The grid, names and last index of a palette read from a file or session.
  void showPalette(const std::vector<RGBLong>& colours, std::vector<std::string> names);
  void unloadSwatches();

  // ---- Controls, back to front: the grid in its viewport, the chooser's
  // button, the transfers and commands, the chooser, the name and the trash.
  PictureBox Picture16;
  PictureBox Picture17{Picture16, "Picture17"};
  PictureBox Picture18{Picture17, "Picture18"};
  ControlArray<Label> Label1000{Picture18, "Label1000"};
  Shape swatchMark{Picture18, "swatchMark"}; // the selection mark, on the marked swatch
  forms::ScrollBar glvScroll{Picture16, "glvScroll"};
  Label Label15{Picture16, "Label15"};
  ControlArray<ImageControl> Image24{Picture16, "Image24", {0, 1}};
  ControlArray<ImageControl> Image25{Picture16, "Image25", {0, 1}};
  ControlArray<ImageControl> Image26{Picture16, "Image26", {0, 1}};
  ControlArray<ImageControl> Image27{Picture16, "Image27", {0, 1}};
  ControlArray<ImageControl> Image28{Picture16, "Image28", {0, 1}};
  ControlArray<ImageControl> Image29{Picture16, "Image29", {0, 1}};
  PictureBox Picture70{Picture16, "Picture70"};
  PictureBox Picture71{Picture70, "Picture71"};
  ControlArray<Label> Label14{Picture71, "Label14"};
  forms::ScrollBar gl4{Picture16, "gl4"};
  Label Label42{Picture16, "Label42"};
  PictureBox Picture78{Picture16, "Picture78"};
  // The palette loader.
  forms::Timer Timer2;

  // ---- The page's own state: the grid and the loader.
  std::string paletteToLoad;
  int16_t selectedSwatch = 0;
  std::optional<int16_t> clickedSwatch;
  int16_t markedSwatch = -1; // the swatch under swatchMark, -1 for none
  int16_t paletteChooserCount = 1;
  bool paletteShown = false; // the grid shows a palette read, made or loaded from a session

private:
  Form1& form;

  void Timer2_Timer();
  bool showPaletteFile(const std::string& entry);
  void Image29_Click();
  void Label14_Click(int16_t Index);
  void Image27_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image26_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image28_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Label1000_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Label1000_DragDrop(int16_t Index, Control& Source, float X, float Y);
  void Picture18_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void Picture78_DragDrop(Control& Source, float X, float Y);
  void Image25_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image24_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void setSwatch(int32_t i, RGBLong colour);
  std::vector<RGBLong> swatchColours() const;
  void writeSwatches(const std::vector<RGBLong>& colours, int32_t first, int32_t last);
  bool paletteFull() const;
  int16_t addSwatchAtEnd(Control& source);
  void fitPaletteGrid(int16_t n);
  void placeSwatchMark(int16_t i);
  // The chosen file of a New or Save As dialog, when it may be written.
  std::optional<std::string> choosePaletteToWrite(const char* title);
};

} // namespace huewright
