// The main window's life: the load handler with its restore of the stored
// settings, the unload handler that stores them again, the window-level
// paint, focus and drag handlers, the tabs, help, the options and exit
// buttons, the scroll bars and the keys.

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "huewright/colour/color_text.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/core/program_state.h"
#include "huewright/core/rooms.h"
#include "huewright/core/settings_model.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/lists/palette_file.h"
#include "huewright/lists/palette_page.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/shell/options_window.h"
#include "huewright/shell/program.h"
#include "huewright/web/web_page.h"
#include "huewright/window/help.h"
#include "huewright/window/main_window.h"
#include "huewright/window/save_questions.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"
#include "platform/system/settings.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

using namespace forms;

namespace {
// Carries the window from start to exit. Form_Load() sets the plain defaults, shapes the windows,
// restores the stored settings into the shared state and the controls, and then redraws from them.
// settingsToStore() gathers the same values twice, once at the end of the restore as a starting
// point and again at exit, when saveSettings() passes both to storeSettings(). Tabs, scroll bars
// and keys share activeMixMode, whose values 0 to 4 index both the tab handlers and the page
// frames.
const char* const kSettings = "Settings";
const char* const kColors = "Colors";
const int32_t kWebDefaults[3] = {0x511923, 0xB0A223, 0xB05B23};
} // namespace

void Form1::Form_Load() {
  printSelector = std::make_unique<clsPrintSelect>();
  webPage.webPageFolder = sys::AppPath();
  webPage.webPageBaseName = "Mypage";
  shellState.helpFileName = sys::joinPath(sys::AppPath(), "HuewrightHelp.chm");
  paletteState.paletteDragActive = false;
  decoratorState.decoratorUndoActive = false;
  paletteState.paletteChanged = false;
  closePaletteChooser();
  palettePage.listPalettes();
  exportListState.exportDragIndex = 0;
  exportListState.exportDragActive = false;
  Line1(0).setVisible(false);
  gl2.setVisible(false);
  mixerState.analogousStep = 15;
  analogousUpHeld = analogousDownHeld = false;
  Timer1.setEnabled(false);
  valueUpHeld = valueDownHeld = false;
  // Set before the restore, whose calls of formatExports() read it to choose between names and
  // colour values.
  exportListState.exportShowsNames = false;
  palettePage.Picture16.setVisible(false);
  paletteState.paletteFileName = readSetting(kSettings, "PaletteName", "visibone2.pal");
  palettePage.Label15.setCaption(paletteCaption(paletteState.paletteFileName));
  palettePage.LoadPalette(paletteState.paletteFileName);
  // The order counts from here on: restoreSettings() fills the state and presses a tab, and
  // closingRedraw() then draws from the colour and slider model it left behind.
  layOutSkin();
  mixerPage.load();
  applyRegions();
  restoreSettings();
  closingRedraw();
}

// Tries the resource first and the file beside the program second. A failure of either is
// swallowed, since a missing shape should not stop the start-up.
void Form1::shapeWindow(cDIBSectionRegion& region, gdi::HWND hwnd, int16_t id, const char* file,
                        bool refreshOnFallback) {
  bool shaped = false;
  try {
    shaped = region.LoadFromResource(id, "");
  } catch (const std::exception&) {
    shaped = false; // no such resource: the file below
  }
  if (shaped) {
    // Applied as soon as a region is loaded; the file is not looked at when the resource was
    // found.
    region.setApplied(hwnd, true);
    return;
  }
  try {
    if (region.LoadFromFile(sys::joinPath(sys::AppPath(), file))) region.setApplied(hwnd, true);
  } catch (const std::exception&) {
    // Neither gave a region: the window stays rectangular.
  }
  // Reached only when the resource gave no region, and done whether or not the file did.
  if (refreshOnFallback) Refresh();
}

void Form1::applyRegions() {
  shapeWindow(formRegion, hWnd(), 53, "interface.rgn", true);
  shapeWindow(panelRegion, Picture25.hWnd(), 51, "hexboxbk.rgn");
  // Swatches 0 to 10 lie flat and 11 to 15 stand upright, so the two groups take different shapes.
  // The split has to agree with kFirstUprightSwatch in the layout header.
  for (int16_t i = 0; i <= 10; ++i)
    shapeWindow(swatchRegions[i], Picture20(i).hWnd(), 50, "hex.rgn");
  for (int16_t i = 11; i <= 15; ++i)
    shapeWindow(swatchRegions[i], Picture20(i).hWnd(), 52, "hexv.rgn");
  // Each round button is a pair of pictures, 0 for its raised and 1 for its pressed look. Both get
  // a region of their own, so the outline stays round while the button is held.
  ControlArray<PictureBox>* rounds[7] = {&Picture79, &Picture29, &Picture30, &Picture31,
                                         &Picture32, &Picture53, &Picture52};
  for (int b = 0; b < 7; ++b)
    for (int16_t i = 0; i <= 1; ++i)
      shapeWindow(roundRegions[b][i], (*rounds[b])(i).hWnd(), 58, "roundbut.rgn");
}

// The restore, in the order the settings have always been read.
void Form1::restoreSettings() {
  mixerState.harmonyBackgroundOn = readSettingFlag(kSettings, "harmonybackon", false);
  // The colour is restored even when the background is off, so that it is there when it is turned
  // on and is stored again at exit.
  mixerState.harmonyBackgroundColor = readSettingInt32(kSettings, "harmonybackcol", 0);
  showHarmonyBackground(mixerState.harmonyBackgroundOn);
  Picture25.setBackColor(mixerState.harmonyBackgroundColor);

  exportListState.exportHeaderText =
      readSetting(kSettings, "exportHeader", "Huewright Generated Color List");

  shellState.undoDepth = readSettingInt16(kSettings, "undolevels", 25);
  // A stored depth of 3 becomes 10. The correction comes before the two stacks below are built
  // with it.
  if (shellState.undoDepth < 10) shellState.undoDepth = 10;
  // Both stacks are replaced by empty ones of the restored depth, so nothing can be undone back
  // past the start.
  mixerState.colourUndo = UndoStack<Control>(shellState.undoDepth);
  decoratorState.facetUndo = UndoStack<Control>(shellState.undoDepth);

  showPaintWells(readSettingFlag(kSettings, "Picture27", false));
  for (int16_t i = 0; i <= 9; ++i)
    Picture33(i).setBackColor(readSettingInt32(kSettings, indexedKey("Picture33(", i), 0x4C4C4C));

  // A stored number that is none of the eight rooms stands for no room, as in session
  // files: the page shows no scene and the number is never used as an index.
  decoratorState.decoratorRoom = readSettingInt16(kSettings, "dec_whichroom", 3);
  decoratorPage.Picture91.setVisible(false);
  // The counts by room are filled in after the room is read and before facetCountOfRoom() is asked
  // how many colours to restore.
  decoratorState.facetCounts = facetCountsByRoom();
  // -1 is also the default for a colour that was not stored, so slots beyond the room's own count
  // look the same as unset facets.
  decoratorState.facetColors.fill(-1);
  for (int16_t i = 0; i < facetCountOfRoom(); ++i)
    decoratorState.facetColors[static_cast<size_t>(i)] =
        readSettingInt32(kColors, indexedKey("dec_colors(", i), -1);
  decoratorState.colorizeBrightnessOffset = 75;
  decoratorState.colorizeBrightnessFactor = 1.35;
  decoratorPage.showDecoratorScene();

  for (int16_t k = 0; k <= 2; ++k)
    webPage.Picture47(k).setBackColor(
        readSettingInt32(kSettings, indexedKey("Picture47(", k), kWebDefaults[k]));
  for (int16_t k = 0; k <= 2; ++k) {
    // Six label arrays of three elements each, paired with their key prefixes. settingsToStore()
    // has the matching table; an array added to one must be added to the other.
    const std::pair<ControlArray<Label>*, const char*> labels[6] = {
        {&webPage.Label1, "label1("}, {&webPage.Label5, "label5("}, {&webPage.Label6, "label6("},
        {&webPage.label7, "label7("}, {&webPage.Label8, "label8("}, {&webPage.Label9, "label9("}};
    for (const auto& [array, prefix] : labels)
      (*array)(k).setForeColor(readSettingInt32(kSettings, indexedKey(prefix, k), 0xFFFFFF));
  }

  webState.frameLayout = readSettingInt16(kSettings, "framemode", 3);
  webPage.clickLayoutButton(webState.frameLayout);

  // The format is read only with the entries it formats: an empty list
  // starts in format 0. The count is read in 32 bits, so that a store holding
  // more than the list keeps says so instead of losing them all.
  const int32_t stored = std::max(readSettingInt32(kSettings, "colexportsnum", 0), 0);
  // Limited while still 32 bits wide: 70000 cast straight to 16 bits would turn into 4464 and look
  // like an ordinary count.
  exportListState.exportCount = static_cast<int16_t>(std::min<int32_t>(stored, kMaxExportEntries));
  // Only queued here. showStartupNotices() shows the boxes later, outside the restore.
  if (stored > kMaxExportEntries)
    startupNotices.push_back("The settings hold " + std::to_string(stored) +
                             " colours; the export list keeps the first " +
                             std::to_string(kMaxExportEntries) + ".");
  if (exportListState.exportCount >= 1) {
    exportListState.exportFormat = readSettingInt16(kSettings, "exportType", 0);
    // Sized before the loop writes by index. The lists are one longer than exportCount, which
    // alone says how many entries there are.
    exportListState.exportColors.resize(static_cast<size_t>(exportListState.exportCount) + 1, 0);
    exportListState.exportNames.resize(static_cast<size_t>(exportListState.exportCount) + 1);
    for (int16_t i = 0; i < exportListState.exportCount; ++i) {
      exportListState.exportColors[static_cast<size_t>(i)] =
          readSettingInt32(kColors, indexedKey("colexports(", i), 0);
      // An entry stored without a name is called by its index.
      exportListState.exportNames[static_cast<size_t>(i)] =
          readSetting(kColors, indexedKey("expNames(", i), std::to_string(i));
      // The row must exist before it is formatted, since formatExports() skips rows whose labels
      // are not loaded.
      layoutExportRow(i);
      formatExports(i);
    }
    updateExportScroll();
  }

  mixerState.sliderColorModel = readSettingInt16(kSettings, "SliderMode", 1);
  mixerState.staticSliders = readSettingInt16(kSettings, "SliderStatic", 0);
  // 0 paints the sliders and 1 draws fixed gradients and then places the sliders on them. Another
  // stored number draws nothing at this point.
  if (mixerState.staticSliders == 0) {
    paintSliders();
  } else if (mixerState.staticSliders == 1) {
    drawFixedGradients();
    findSliderPositions();
  }

  colourState.currentRGB = readSettingInt32(kSettings, "CurrentColor", 0xB5B081);
  // A stored colour that is out of range falls back to the default. This comes before the HSB
  // value and the wheel's brightness are derived from it, so all three describe the same colour.
  if (!isValidDropColor(colourState.currentRGB)) colourState.currentRGB = 0xB5B081;
  colourState.currentHSB = mainConverter.RGBToHSB(colourState.currentRGB);
  mixerPage.wheelBrightness = mainConverter.Brightness(colourState.currentHSB);

  mixerState.activeMixMode = readSettingInt16(kSettings, "Mixmode", 1);
  // The tab is pressed as if by the user, which also sets the page frames and the help topic. A
  // stored mode without a tab presses nothing.
  clickTab(mixerState.activeMixMode);

  // What this copy changes from here on is what its exit stores over the file.
  shellState.settingsAtStart = startingSettings(settingsToStore());

  // A store found damaged or unreadable is told first.
  if (const std::string problem = sys::takeSettingsProblem(); !problem.empty())
    startupNotices.insert(startupNotices.begin(), problem);
}

void Form1::showStartupNotices() {
  // The list is taken over and emptied before the first box opens, so a call made while a box is
  // up finds nothing to show twice.
  const std::vector<std::string> notices = std::move(startupNotices);
  startupNotices.clear();
  for (const std::string& notice : notices)
    MsgBox(notice, vbExclamation);
}

// Draws only from state that is already set, so the current colour and sliderColorModel must be
// restored first.
void Form1::closingRedraw() {
  mainConverter.RGBtoCMYK();
  Picture1.setBackColor(colourState.currentRGB);
  fillText();
  clickModelButton(mixerState.sliderColorModel);
  drawOthers();
  mixerPage.drawBrightness();
  mixerPage.findRGBPositions();
  mixerPage.findHSpositions();
  mixerPage.findBPositions();
}

void Form1::clickTab(int16_t mode) {
  // The page tabs by mode: each is pressed and released with the left button.
  using Handler = void (Form1::*)(int16_t, int16_t, int16_t, float, float);
  // The position in the table is the mode: image8 is 0, image7 is 1 and so on up to Image4, which
  // is 4. The same numbers are passed to tabPressed().
  static constexpr struct {
    Handler down, up;
  } kTabs[] = {
      {&Form1::image8_MouseDown, &Form1::image8_MouseUp},
      {&Form1::image7_MouseDown, &Form1::image7_MouseUp},
      {&Form1::image6_MouseDown, &Form1::image6_MouseUp},
      {&Form1::image5_MouseDown, &Form1::image5_MouseUp},
      {&Form1::Image4_MouseDown, &Form1::Image4_MouseUp},
  };
  // Keeps a number from the settings file from being used as an index; for mode 5 the page simply
  // stays as it is.
  if (mode < 0 || mode >= static_cast<int16_t>(std::size(kTabs))) return;
  // The real handlers run, press before release, because the press sets the mode and the release
  // swaps the frames.
  std::invoke(kTabs[mode].down, this, 0, 1, 0, 1.0f, 1.0f);
  std::invoke(kTabs[mode].up, this, 0, 1, 0, 1.0f, 1.0f);
}

// --- Shutdown ---------------------------------------------------------------------

// A save that fails here is told with the system's reason, and the user
// chooses: try again, close without it, or go back to the program (Cancel).
void Form1::Form_Unload(int16_t& Cancel) {
  // The palette comes first, and the settings are written only if that question did not end in
  // going back. Nothing has been taken down yet, so setting Cancel leaves a window that still
  // works.
  if (!palettePage.confirmSavePalette(PalettePage::PaletteSaveMoment::Exit) ||
      !saveSettingsAtExit()) {
    Cancel = 1;
    return;
  }
  // From here the exit is certain: images, rows and swatches are released before endProgram(),
  // which comes last.
  decoratorPage.clearUpFacetImages();
  unloadExportRows();
  mixerFrame().setVisible(false);
  pickerFrame().setVisible(false);
  palettePage.Picture16.setVisible(false);
  palettePage.unloadSwatches();
  for (int16_t i = 0; i <= 15; ++i)
    Picture20(i).setPicture(Picture());
  endProgram();
}

// Everything the exit stores, in the order it has always been written. The
// room with its facet colours and the export list with its count are lists
// stored only whole: of two copies' lists the file never holds a mix.
StoredSettings Form1::settingsToStore() {
  StoredSettings stored;
  auto number = [](int32_t v) { return vbrt::CStr(v); };
  // A setting that stands alone: its list of group keys is empty and it carries one value.
  auto single = [&](const char* section, const std::string& key, const std::string& value) {
    stored.push_back({{}, {{section, key, value}}});
  };
  single(kSettings, "ExportType", number(exportListState.exportFormat));
  single(kSettings, "Mixmode", number(mixerState.activeMixMode));
  single(kSettings, "Picture27", vbrt::boolText(mixerState.paintWellsShown));
  single(kSettings, "slidermode", number(mixerState.sliderColorModel));
  single(kSettings, "harmonyBackCol", number(mixerState.harmonyBackgroundColor));
  single(kSettings, "harmonyBackOn", vbrt::boolText(mixerState.harmonyBackgroundOn));
  single(kSettings, "exportHeader", exportListState.exportHeaderText);
  single(kSettings, "undolevels", number(shellState.undoDepth));
  // The first list names the keys that belong together, the second gives their values. A name
  // ending in an open bracket is the prefix from which indexedKey() builds the numbered keys.
  StoredSetting facets{{{kSettings, "dec_whichroom"}, {kColors, "dec_colors("}},
                       {{kSettings, "dec_whichroom", number(decoratorState.decoratorRoom)}}};
  for (int16_t i = 0; i < facetCountOfRoom(); ++i)
    facets.values.push_back({kColors, indexedKey("dec_colors(", i),
                             number(decoratorState.facetColors[static_cast<size_t>(i)])});
  stored.push_back(std::move(facets));
  StoredSetting exports{
      {{kSettings, "colexportsnum"}, {kColors, "colexports("}, {kColors, "expNames("}},
      {{kSettings, "colexportsnum", number(exportListState.exportCount)}}};
  // Bounded by the list's real length as well as by exportCount, so a count that runs ahead of the
  // colours cannot read past their end. exportNames is read with the same index and must be as
  // long.
  for (int16_t i = 0; i < exportListState.exportCount &&
                      static_cast<size_t>(i) < exportListState.exportColors.size();
       ++i) {
    exports.values.push_back({kColors, indexedKey("colexports(", i),
                              number(exportListState.exportColors[static_cast<size_t>(i)])});
    exports.values.push_back(
        {kColors, indexedKey("expNames(", i), exportListState.exportNames[static_cast<size_t>(i)]});
  }
  stored.push_back(std::move(exports));
  // The wells have no state of their own here: their BackColor is the value, read from the
  // controls and put back there by restoreSettings().
  for (int16_t i = 0; i <= 9; ++i)
    single(kSettings, indexedKey("Picture33(", i), number(Picture33(i).BackColor()));
  single(kSettings, "framemode", number(webState.frameLayout));
  single(kSettings, "PaletteName", paletteState.paletteFileName);
  for (int16_t k = 0; k <= 2; ++k)
    single(kSettings, indexedKey("Picture47(", k), number(webPage.Picture47(k).BackColor()));
  for (int16_t k = 0; k <= 2; ++k) {
    // Same arrays in the same order as in restoreSettings(), so each colour returns to the label
    // it came from.
    const std::pair<ControlArray<Label>*, const char*> labels[6] = {
        {&webPage.Label1, "Label1("}, {&webPage.Label5, "Label5("}, {&webPage.Label6, "Label6("},
        {&webPage.label7, "Label7("}, {&webPage.Label8, "Label8("}, {&webPage.Label9, "Label9("}};
    for (const auto& [array, prefix] : labels)
      single(kSettings, indexedKey(prefix, k), number((*array)(k).ForeColor()));
  }
  single(kSettings, "CurrentColor", number(colourState.currentRGB));
  return stored;
}

// In one write, so a failure half-way loses nothing of the previous exit;
// only what this copy changed since it started replaces what the file holds.
bool Form1::saveSettings() {
  // settingsToStore() is called afresh, so the values are those of this moment and are compared
  // with the ones noted at the start.
  return storeSettings(settingsToStore(), shellState.settingsAtStart);
}

bool Form1::saveSettingsAtExit() {
  // The function handed over returns an empty string for success and the reason otherwise. It does
  // the whole save, so it can be run again for another try.
  return saveOrAsk([this] { return saveSettings() ? std::string() : sys::takeSettingsProblem(); },
                   "closes Huewright without saving them", "goes back to Huewright");
}

// --- Window-level handlers --------------------------------------------------------

void Form1::Form_Paint() {
  mixerPage.drawSquare();
  findSliderPositions();
  fillText();
}

void Form1::Form_Resize() {
  findSliderPositions();
}

void Form1::Form_GotFocus() {
  fillText();
  Refresh();
}

void Form1::Form_MouseDown(int16_t Button, int16_t, float, float) {
  // Other buttons neither move the window nor close the chooser.
  if (Button != vbLeftButton) return;
  closePaletteChooser();
  moveWindowByCaption(*this);
}

// --- Tabs -------------------------------------------------------------------------

void Form1::tabPressed(ControlArray<ImageControl>& tab, int16_t mode) {
  closePaletteChooser();
  showButton(tab, 1);
  // The mode changes on the press, while the page itself changes only on the release, in
  // tabReleased().
  mixerState.activeMixMode = mode;
}

void Form1::tabReleased(ControlArray<ImageControl>& tab, int32_t help,
                        std::initializer_list<Control*> hide, PictureBox& show) {
  showButton(tab, 2);
  // This number is what the help button reads, so help opens on the topic of the page in view.
  setHelpContextID(help);
  // The other frames are hidden before the chosen one is shown, so two pages are never left
  // visible together.
  for (Control* panel : hide)
    panel->setVisible(false);
  show.setVisible(true);
}

void Form1::Image4_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image4, 4);
  // From now on Ctrl+Z takes back facet colours instead of changes on the mixer's undo stack.
  decoratorState.decoratorUndoActive = true;
}

void Form1::Image4_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // Element 0 of the other tabs is put back in view, so that only this tab looks chosen.
  for (auto* other : {&Image8, &Image7, &Image6, &Image5})
    (*other)(0).setVisible(true);
  tabReleased(Image4, 15001, {&mixerFrame(), &paletteFrame(), &pickerFrame(), &webFrame()},
              decoratorFrame());
}

void Form1::image6_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image6, 2);
}

void Form1::image6_MouseUp(int16_t, int16_t, int16_t, float, float) {
  for (auto* other : {&Image8, &Image7, &Image4, &Image10, &Image5})
    (*other)(0).setVisible(true);
  tabReleased(Image6, 12001, {&mixerFrame(), &pickerFrame(), &webFrame(), &decoratorFrame()},
              paletteFrame());
  paletteFrame().Move(229, 147);
  paletteFrame().setVisible(true);
}

void Form1::image5_MouseDown(int16_t, int16_t, int16_t, float, float) {
  tabPressed(Image5, 3);
  for (auto* other : {&Image8, &Image7, &Image10, &Image6, &Image4})
    (*other)(0).setVisible(true);
  // Hands Ctrl+Z back to popUndo().
  decoratorState.decoratorUndoActive = false;
}

void Form1::image5_MouseUp(int16_t, int16_t, int16_t, float, float) {
  tabReleased(Image5, 13001, {&mixerFrame(), &paletteFrame(), &pickerFrame(), &decoratorFrame()},
              webFrame());
}

// --- Round buttons: options, help, exit --------------------------------------------

void Form1::roundPressed(ControlArray<PictureBox>& button) {
  // The pressed picture appears before the raised one goes, so the button does not vanish in
  // between.
  button(1).setVisible(true);
  button(0).setVisible(false);
  closePaletteChooser();
}

void Form1::Picture79_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // The window is modal, so the button stays pressed until it closes and is released by the next
  // line.
  optionsWindow()->Show(vbModal, this);
  showButton(Picture79, 0);
}

void Form1::Picture52_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Picture52, 0);
  try {
    // Topic 0 means that no page has set one, and then no help is opened. If the topic cannot be
    // shown, the handler below asks for the help file's opening page instead.
    if (HelpContextID() != 0) {
      int32_t command = HH_HELP_CONTEXT, topic = HelpContextID();
      showHelp(command, topic);
    }
  } catch (const std::exception&) {
    int32_t command = HH_DISPLAY_TOPIC, topic = 0;
    showHelp(command, topic);
  }
}

void Form1::Picture53_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // Released before Unload(), because the user may cancel there and go on working with this
  // window.
  showButton(Picture53, 0);
  Unload();
}

// --- Scroll bars ------------------------------------------------------------------

void Form1::scrolled(ScrollBar& bar, PictureBox& content, bool done) {
  // The content moves against the bar: a value of 30 puts its top at -30.
  content.setTop(static_cast<float>(-vbrt::CLng(bar.Value())));
  // When a scroll of the export list ends, the focus goes to the page in view, so the bar does not
  // keep it. The other bars leave the focus alone.
  if (!done || &bar != &gl2) return;
  // Ordered by mode, like the table in clickTab(): picker 0, mixer 1, palette 2, web 3, decorator
  // 4.
  PictureBox* pages[5] = {&pickerFrame(), &mixerFrame(), &paletteFrame(), &webFrame(),
                          &decoratorFrame()};
  if (mixerState.activeMixMode >= 0 && mixerState.activeMixMode <= 4)
    pages[mixerState.activeMixMode]->SetFocus();
}

// --- Keys -------------------------------------------------------------------------

void Form1::Form_KeyDown(int16_t& KeyCode, int16_t Shift) {
  // The export list scrolls between its top and its end, never past either.
  const float T = Picture67.Top(), C = Picture67.Height(), V = Picture62.Height();
  // The lowest top allowed: 30 entries take 510 pixels, so with a viewport of 108 it is -402. A
  // list that fits gives 0, and then neither arrow key moves it.
  const float end = std::min(0.0f, V - C);
  // Panel and bar are always set together. The top is zero or negative and the bar's value is the
  // same distance counted upwards.
  auto scrollTo = [&](float top) {
    Picture67.setTop(top);
    gl2.setValue(static_cast<int32_t>(std::lround(std::fabs(top))));
  };
  switch (KeyCode) {
  case vbKeyPageUp: {
    // A page step that lands within one page of an end snaps to that end.
    float top = V + T < 0 ? T + V : T;
    // From -300 a page up gives -192, still more than a page from the top, so it stays there. From
    // -150 it gives -42, and that snaps to 0.
    scrollTo(V + top >= 0 ? 0.0f : top);
    break;
  }
  case vbKeyPageDown: {
    float top = T - V > end ? T - V : T;
    // With the end at -402, a page down from 0 stops at -108. From -200 it gives -308, less than a
    // page from the end, and snaps to -402.
    scrollTo(top - V <= end ? end : top);
    break;
  }
  case vbKeyUp:
    // Steps of 5 pixels are cut off at the top, so -3 goes to 0 and not to 2.
    if (T < 0) scrollTo(std::min(0.0f, T + 5));
    break;
  case vbKeyDown:
    // Cut off in the same way at the end: with an end of -402, a step from -400 stops at -402.
    if (T > end) scrollTo(std::max(end, T - 5));
    break;
  case vbKeyZ:
    // Compared for equality, so Ctrl must be the only modifier held; Ctrl+Shift+Z does nothing.
    if (Shift != vbCtrlMask) break;
    if (decoratorState.decoratorUndoActive)
      decoratorPage.popFacetUndo();
    else
      popUndo();
    break;
  case vbKeyDelete:
    // No page is checked here: Delete works on the export list whichever tab is chosen.
    removeExportEntry();
    break;
  default:
    break;
  }
}

} // namespace huewright
