#pragma once
// Form1, the main window: a borderless, skinned, shaped window with five
// pages (HSB picker, mixer, palette, web preview, decorator), the harmony
// swatches, the paint wells, the current colour with its read-outs and the
// export list. The controls are members in their z-order; the handlers carry
// the window's own names and stand beside each page's logic:
//   shell/main_window.cpp                the design: places, pictures, wiring
//   shell/main_window_shell.cpp          load, unload, paint, tabs, drag, help, keys
//   colour/main_window_mixer.cpp         the redraw chain, read-outs, strips, boxes, spinners
//   colour/main_window_picker.cpp        the colour tabs
//   colour/mixer_page.h                  the mixer page: its own object, controls and state
//   colour/picker_page.h                 the HSB picker page: its own object, controls and state
//   colour/main_window_harmony.cpp       harmony swatches, paint wells, undo, colour drops
//   lists/main_window_export_list.cpp    the export list: rows, formats, edits, copy
//   lists/palette_page.h                 the palette page: its own object, controls and state
//   output/output_command.cpp            the export list's output button
//   web/web_page.h                       the web page designer: its own object, controls and state
//   decorator/decorator_page.h           the decorator page: its own object, controls and state
//
// This declaration sits in huewright/window/, below the page folders that
// define its handlers, so it names the pages' types only by declaration: the
// parts it holds of them are made in its constructor (shell/main_window.cpp).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "huewright/core/program_state.h"
#include "huewright/window/dib_section_region.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/scroll_bar.h"

namespace huewright {

using forms::Control;
using forms::ControlArray;
using ImageControl = forms::Image;
using forms::Label;
using forms::PictureBox;
using forms::Shape;
using forms::TextBox;

// The pages' types the window holds or names (their folders lie above this one).
class ColorConverter;
class ShownStrips;
class MixerPage;
class PickerPage;
class PixelBlock;
class PalettePage;
class ExportListPage;
class RoomColorListPage;
class WebPage;
class DecoratorPage;

class Form1 : public forms::Form {
public:
  Form1();
  ~Form1() override;

  // Form events.
  void Form_Load() override;
  void Form_Unload(int16_t& Cancel) override;
  void Form_Paint() override;
  void Form_Resize() override;
  void Form_GotFocus() override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;

  // The redraw chain and its members.
  void refreshColorViews();
  void adoptColor(RGBLong colour);
  void fillText();
  void drawOthers();
  void paintSliders();
  void findSliderPositions();
  void drawFixedGradients(); // the fixed strips of sliderColorModel
  void HSBForm_Load();
  // While the picker page shows: its values from currentHSB, then HSBForm_Load.
  void resyncPicker();
  // The colour pages' frames, which the tabs show and hide.
  PictureBox& mixerFrame();
  PictureBox& pickerFrame();
  void closePaletteChooser();
  void pushUndo(Control& control);
  void popUndo();
  void showPaintWells(bool shown);
  // The export list (main_window_export_list.cpp).
  void formatExports(int16_t& row);
  void layoutExportRow(int16_t k);
  void unloadExportRows();
  void updateExportScroll();
  void removeExportEntry();
  void rebuildExportList();
  void toggleExportNames();
  void appendExportEntry(Control& source);
  void moveExportEntry(int16_t t);
  void clearExportList();
  void showHarmonyBackground(bool shown);
  // A scroll bar's content at its value; the export list's, when done, gives
  // the page shown the focus back.
  void scrolled(forms::ScrollBar& bar, PictureBox& content, bool done);
  // What the keyboard and assistive tools reach of the window, in Tab order
  // (shell/main_window_access.cpp), each area describing its own controls.
  void describeForKeyboard();
  void describeWellsAndHarmony(); // colour/main_window_access.cpp
  void describeValuePanel();
  void describeColourPages();
  void describeCurrentColour();
  void describePalettePage(); // lists/main_window_lists_access.cpp
  void describeExportList();
  void describeWebPage();       // web/web_page_access.cpp
  void describeDecoratorPage(); // decorator/main_window_decorator_access.cpp

  // Public handlers that start-up, session load and other windows call.
  void image7_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image7_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image8_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image8_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image6_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image6_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image5_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image5_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image4_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image4_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image11_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image12_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image13_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void clickTab(int16_t mode);
  // The export list's output button, and whether the current printer answers.
  void Image15_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image15_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  bool PrinterInstalled();
  void clickModelButton(int16_t model);
  // The redraw that ends start-up and session loading.
  void closingRedraw();
  // What start-up found and must tell (a damaged store, entries it could not
  // keep), shown once, after the window shows.
  void showStartupNotices();
  std::vector<std::string> startupNotices;

  // ---- Controls, back to front.
  // Harmony area.
  PictureBox Picture25{*this, "Picture25"};
  ControlArray<PictureBox> Picture20{
      *this, "Picture20", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  ControlArray<Label> Label4{*this, "Label4", {0, 1, 2, 3}};
  ControlArray<PictureBox> Picture29{*this, "Picture29", {0, 1}};
  ControlArray<PictureBox> Picture30{*this, "Picture30", {0, 1}};
  ControlArray<PictureBox> Picture31{*this, "Picture31", {0, 1}};
  ControlArray<PictureBox> Picture32{*this, "Picture32", {0, 1}};
  ControlArray<ImageControl> Image21{*this, "Image21", {0, 1}};
  PictureBox Picture35{*this, "Picture35"};
  PictureBox Picture36{*this, "Picture36"};
  // Paint wells.
  PictureBox Picture27{*this, "Picture27"};
  ControlArray<PictureBox> Picture33{*this, "Picture33", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  ControlArray<PictureBox> Picture34{*this, "Picture34", {0, 1}};
  ControlArray<ImageControl> Image20{*this, "Image20", {0, 1}};
  // Tab and tool buttons.
  ControlArray<ImageControl> Image4{*this, "Image4", {0, 1, 2}};
  ControlArray<ImageControl> Image5{*this, "Image5", {0, 1, 2}};
  ControlArray<ImageControl> Image6{*this, "Image6", {0, 1, 2}};
  ControlArray<ImageControl> Image7{*this, "Image7", {0, 1, 2}};
  ControlArray<ImageControl> Image8{*this, "Image8", {0, 1, 2}};
  ControlArray<ImageControl> Image9{*this, "Image9", {0, 1, 2}};
  ControlArray<ImageControl> Image10{*this, "Image10", {0, 1, 2}};
  ControlArray<ImageControl> Image11{*this, "Image11", {0, 1, 2}};
  ControlArray<ImageControl> Image12{*this, "Image12", {0, 1, 2}};
  ControlArray<ImageControl> Image13{*this, "Image13", {0, 1, 2}};
  // Value panels, boxes, arrows and the slider strips over them.
  ControlArray<PictureBox> Picture24{*this, "Picture24", {0, 1}};
  ControlArray<Label> Label10{Picture24(0), "Label10", {0, 1, 2}};
  ControlArray<TextBox> Text1{Picture24(0), "Text1", {0, 1, 2}};
  ControlArray<TextBox> Text2{Picture24(1), "Text2", {0, 1, 2, 3}};
  ControlArray<ImageControl> Image22{*this, "Image22", {0, 1, 2, 3, 4, 5, 6}};
  ControlArray<ImageControl> Image23{*this, "Image23", {0, 1, 2, 3, 4, 5, 6}};
  PictureBox Picture19{*this, "Picture19"};
  PictureBox Picture21{*this, "Picture21"};
  PictureBox Picture22{*this, "Picture22"};
  PictureBox Picture6{*this, "Picture6"};
  PictureBox Picture58{*this, "Picture58"}, Picture59{*this, "Picture59"},
      Picture60{*this, "Picture60"}, Picture61{*this, "Picture61"};
  ControlArray<PictureBox> Picture80{*this, "Picture80", {0, 1, 2}};
  // Mixer page (huewright/colour/mixer_page.h), HSB picker page
  // (huewright/colour/picker_page.h) and palette page
  // (huewright/lists/palette_page.h): made here, among the members, so that
  // their controls keep their place in the z-order.
  std::unique_ptr<MixerPage> mixerPageParts;
  MixerPage& mixerPage = *mixerPageParts;
  std::unique_ptr<PickerPage> pickerPageParts;
  PickerPage& pickerPage = *pickerPageParts;
  std::unique_ptr<PalettePage> palettePageParts;
  PalettePage& palettePage = *palettePageParts;
  // Web page designer (huewright/web/web_page.h): made here, among the
  // members, so that its controls keep their place in the z-order.
  std::unique_ptr<WebPage> webPageParts;
  WebPage& webPage = *webPageParts;
  // Decorator page (huewright/decorator/decorator_page.h): made here, among
  // the members, so that its controls keep their place in the z-order.
  std::unique_ptr<DecoratorPage> decoratorPageParts;
  DecoratorPage& decoratorPage = *decoratorPageParts;
  // Current colour, read-outs and export list.
  PictureBox Picture1{*this, "Picture1"};
  ControlArray<Label> Label3{*this, "Label3", {0, 1, 2, 3, 4}};
  PictureBox Picture68{*this, "Picture68"};
  PictureBox Picture62{*this, "Picture62"};
  PictureBox Picture67{Picture62, "Picture67"};
  ControlArray<Label> Label12{Picture67, "Label12"};
  ControlArray<Label> Label200{Picture67, "Label200"};
  ControlArray<forms::Line> Line1{Picture67, "Line1"};
  forms::ScrollBar gl2{*this, "gl2"};
  ControlArray<ImageControl> Image14{*this, "Image14", {0, 1}};
  ControlArray<ImageControl> Image15{*this, "Image15", {0, 1}};
  ControlArray<ImageControl> Image16{*this, "Image16", {0, 1}};
  ControlArray<ImageControl> Image17{*this, "Image17", kExportFormatCount};
  ControlArray<ImageControl> Image18{*this, "Image18", kExportFormatCount};
  ControlArray<ImageControl> Image19{*this, "Image19", {0, 1}};
  // Round buttons: options, help, exit.
  ControlArray<PictureBox> Picture79{*this, "Picture79", {0, 1}};
  ControlArray<PictureBox> Picture52{*this, "Picture52", {0, 1}};
  ControlArray<PictureBox> Picture53{*this, "Picture53", {0, 1}};
  // The mixer's press-and-hold repeat (the palette page has its loader).
  forms::Timer Timer1{*this, "Timer1"};
  // The file dialog of every open and save command.
  forms::CommonDialog CD1{*this, "CD1"};
  // The page box of the printed and saved export list (Picture81 and its rows).
  std::unique_ptr<ExportListPage> exportPageParts;
  ExportListPage& exportPage = *exportPageParts;

  // ---- Form-level state.
  std::unique_ptr<ColorConverter> mainConverterObject;
  ColorConverter& mainConverter = *mainConverterObject;
  bool analogousUpHeld = false, analogousDownHeld = false;
  bool triadSatHeld = false, triadBriHeld = false;
  int16_t triadButton = 0;
  bool valueUpHeld = false, valueDownHeld = false;
  int16_t spinnerIndex = 0;
  std::string cmykBoxTexts[4];
  // What fillText last wrote into Text1(0..2): a box whose text is still that
  // was not edited, and leaving it must not round the colour to its boxes.
  std::string text1ShownTexts[3];

  // The window's region objects: the window, the harmony panel, the swatches
  // and the seven round-button pairs.
  cDIBSectionRegion formRegion, panelRegion;
  cDIBSectionRegion swatchRegions[17];
  cDIBSectionRegion roundRegions[7][2];

  // The palette, web and decorator pages' frames, which the tabs show and hide.
  PictureBox& paletteFrame();
  PictureBox& webFrame();
  PictureBox& decoratorFrame();
  // The decorator's colour-list page (decorator_colour_list.cpp).
  std::unique_ptr<RoomColorListPage> roomPageParts;
  RoomColorListPage& roomPage = *roomPageParts;

private:
  void layOutSkin();
  void wireEvents();
  void applyRegions();
  void shapeWindow(cDIBSectionRegion& region, gdi::HWND hwnd, int16_t id, const char* file,
                   bool refreshOnFallback = false);
  void restoreSettings();
  StoredSettings settingsToStore();
  bool saveSettings();
  // Until the settings are saved, or the user says to close without them
  // (true) or to go back to the program (false).
  bool saveSettingsAtExit();
  void paintStrip(PictureBox& strip, int index, bool fixed);
  std::unique_ptr<ShownStrips> shownStripsObject;
  ShownStrips& shownStrips = *shownStripsObject;
  std::unique_ptr<PixelBlock> stripRowObject;
  PixelBlock& stripRow = *stripRowObject;
  PictureBox& strip(int index);
  void tabPressed(ControlArray<ImageControl>& tab, int16_t mode);
  void tabReleased(ControlArray<ImageControl>& tab, int32_t help,
                   std::initializer_list<Control*> hide, PictureBox& show);

  // Mixer handlers (main_window_mixer.cpp).
  void stripMouseMove(int index, int16_t Button, float X);
  void stripMouseUp();
  void Picture6_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void Label3_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Label3_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image11_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image12_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image13_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void modelReleased(ControlArray<ImageControl>& button, int16_t model);
  void boxKeyDown(ControlArray<TextBox>& row, int16_t count, int16_t Index, int16_t KeyCode);
  void Text1_KeyDown(int16_t Index, int16_t& KeyCode, int16_t Shift);
  void Text2_KeyDown(int16_t Index, int16_t& KeyCode, int16_t Shift);
  void Text1_LostFocus(int16_t Index);
  void Text2_LostFocus(int16_t Index);
  std::array<int32_t, 3> text1Values() const;
  void applyText1Boxes(const std::array<int32_t, 3>& previous);
  void repaintRunB();
  void Image22_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image22_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image23_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image23_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void arrowPressed(ControlArray<ImageControl>& arrow, int16_t Index, PictureBox& look, bool& held);
  void arrowReleased(ControlArray<ImageControl>& arrow, int16_t Index, PictureBox& look,
                     bool& held);
  void spinnerPressed(ControlArray<PictureBox>& spinner, bool& held);
  void spinnerReleased(ControlArray<PictureBox>& spinner, bool& held);
  void Timer1_Timer();
  void valueStep(int direction);
  void Image9_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image9_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image10_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image10_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);

  // Harmony, wells, undo and drops (main_window_harmony.cpp).
  void Image21_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void harmonyDrop(Control& Source, bool endsExportDrag);
  void Picture33_DragDrop(int16_t Index, Control& Source, float X, float Y);
  void Picture34_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture34_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image20_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image20_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture1_DragDrop(Control& Source, float X, float Y);

  // Export list (main_window_export_list.cpp).
  void Label12_DragDrop(int16_t Index, Control& Source, float X, float Y);
  void Picture67_DragDrop(Control& Source, float X, float Y);
  void Picture62_DragDrop(Control& Source, float X, float Y);
  void Label200_DragDrop(int16_t Index, Control& Source, float X, float Y);
  void Label200_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Label200_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Label12_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Label12_DblClick(int16_t Index);
  void Image14_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image14_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image16_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image16_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image17_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image17_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image19_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image19_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void rewriteExportRows();

  void wireExportListEvents();
  void wireOutputEvents();
  // The output command's branches (output_command.cpp).
  void outputDocument();
  void outputPrintout();
  void outputPicture();

  // Shell (main_window_shell.cpp).
  void Picture52_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture53_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture79_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void roundPressed(ControlArray<PictureBox>& button);
};

// The program's reference to the main window (the runtime's implicit form
// variable); the other windows reach it through here.
Form1& mainWindow();
bool mainWindowLoaded();
void unloadMainWindow();

// Colour drag and drop: a label carries its text colour, any other control
// its background colour; targets take only 0..&HFFFFFF.
int32_t dragSourceColor(Control& source);
// The colour a drop takes: a label's text colour; another control's
// background, after ending a pending export-row drag (clearing the flag and
// cancelling the source's drag).
int32_t takeDropColor(Control& source);
int32_t backColorOf(Control& source);
bool isValidDropColor(int32_t colour);
bool isLabel(const Control& control);

} // namespace huewright
