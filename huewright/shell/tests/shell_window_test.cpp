// The program's life: Main and the splash, the first start from an empty
// store, the settings written at exit and read at the next start, the tabs,
// the keys of the export list, help and the options dialog.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "huewright/colour/color_text.h"
#include "huewright/core/settings_model.h"
#include "huewright/shell/tests/program_fixture.h"
#include "huewright/window/help.h"
#include "platform/system/desktop.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

// Drives the whole program from outside, through its windows, keys, clock and settings store, and
// checks what the user would see and what the store then holds. Settings travel one way at a
// start, from the store into the shared state objects (mixerState, shellState, exportListState and
// others) while the main window loads, and back when it unloads. A test that restarts therefore
// has to reset those objects and reload the store before it calls start() or startThroughSplash(),
// or values left in memory would pass for stored ones. Dialogs run modally inside the click that
// opens them, so their scripts are registered before that click.
class Shell : public ProgramTest {
protected:
  struct Key {
    // All three are text, because the store is compared as text: a number or a True/False counts
    // as equal only when it is spelled the same.
    std::string section, key, value;
  };
  // Every key the first exit stores, with its value.
  static std::vector<Key> firstExitKeys() {
    // The list has to be complete, not just correct: the first-start test compares its size with
    // the number of "=" in the file. It comes to 16 single keys, 10 wells, 18 labels and 6 facets,
    // 50 in all, so a setting newly stored at exit needs an entry here too.
    std::vector<Key> keys = {
        {"Settings", "ExportType", "0"},
        {"Settings", "Mixmode", "1"},
        {"Settings", "Picture27", "False"},
        {"Settings", "slidermode", "1"},
        {"Settings", "harmonyBackCol", "0"},
        {"Settings", "harmonyBackOn", "False"},
        {"Settings", "exportHeader", "Huewright Generated Color List"},
        {"Settings", "undolevels", "25"},
        {"Settings", "dec_whichroom", "3"},
        {"Settings", "colexportsnum", "0"},
        {"Settings", "framemode", "3"},
        {"Settings", "PaletteName", "visibone2.pal"},
        {"Settings", "Picture47(0)", "5314851"},
        {"Settings", "Picture47(1)", "11575843"},
        {"Settings", "Picture47(2)", "11557667"},
        {"Settings", "CurrentColor", "11907201"},
    };
    // 5000268 is 0x4C4C4C, a grey with 76 in each channel.
    for (int i = 0; i <= 9; ++i)
      keys.push_back({"Settings", "Picture33(" + std::to_string(i) + ")", "5000268"});
    // Three times six labels gives 18 keys, each white (16777215 is 0xFFFFFF).
    for (int k = 0; k <= 2; ++k)
      for (const char* label : {"Label1(", "Label5(", "Label6(", "Label7(", "Label8(", "Label9("})
        keys.push_back({"Settings", label + std::to_string(k) + ")", "16777215"});
    for (int i = 0; i <= 5; ++i) // room 3 has six facets
      keys.push_back({"Colors", "dec_colors(" + std::to_string(i) + ")", "-1"});
    return keys;
  }

  // Main, then the splash's four ticks.
  Form1& startThroughSplash(TestClock& clock) {
    // The main window must not be loaded yet when this is called; the checks below fail if an
    // earlier start left it open.
    Main();
    EXPECT_TRUE(splashWindow().isLoaded());
    EXPECT_FALSE(mainWindowLoaded());
    // Three of the four ticks: at 300 the main window is still not there, and the next 100 brings
    // the fourth tick, which loads it.
    clock.advance(300);
    EXPECT_FALSE(mainWindowLoaded());
    clock.advance(100);
    EXPECT_TRUE(mainWindowLoaded());
    // The splash is expected to be gone once the pending events have run, so they are processed
    // before the check.
    processEvents();
    EXPECT_FALSE(splashWindow().isLoaded());
    return mainWindow();
  }
};

TEST_F(Shell, FirstStartShowsTheMixerAndExitStoresTheDefaults) {
  TestClock clock;
  Form1& f = startThroughSplash(clock);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.mixerPage.Picture7.Visible());
  EXPECT_FALSE(f.pickerPage.Picture8.Visible());
  EXPECT_FALSE(f.palettePage.Picture16.Visible());
  EXPECT_FALSE(f.webPage.Picture37.Visible());
  EXPECT_FALSE(f.decoratorPage.Picture86.Visible());
  EXPECT_EQ(mixerState.activeMixMode, 1);
  EXPECT_EQ(mixerState.sliderColorModel, 1);
  EXPECT_TRUE(f.Image11(2).Visible());
  // The colour keeps red in its lowest byte: 11907201 is 0xB5B081, so red is 0x81 = 129, green
  // 0xB0 = 176 and blue 0xB5 = 181, the order the label below shows them in.
  EXPECT_EQ(colourState.currentRGB, 11907201);
  EXPECT_EQ(f.Label3(0).Caption(), "129, 176, 181");
  EXPECT_EQ(f.Text1(2).Text(), "181");
  EXPECT_EQ(f.HelpContextID(), 6001);
  EXPECT_EQ(shellState.undoDepth, 25);
  EXPECT_EQ(mixerState.colourUndo.depth(), 25);
  EXPECT_FALSE(f.Picture27.Visible());
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_EQ(settingsText(), ""); // nothing written until the exit

  exitThroughTheButton(f);
  EXPECT_EQ(ends, 1);
  sys::reloadSettings();
  const std::vector<Key> keys = firstExitKeys();
  // The default "<missing>" tells a key that was not stored from one stored with an empty value.
  for (const Key& k : keys)
    EXPECT_EQ(sys::GetSetting("huewright", k.section, k.key, "<missing>"), k.value) << k.key;
  // These two must stay absent: SliderStatic is stored when the options dialog changes it, and
  // room 3 ends at facet 5.
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "SliderStatic", "<missing>"), "<missing>");
  EXPECT_EQ(sys::GetSetting("huewright", "Colors", "dec_colors(6)", "<missing>"), "<missing>");
  const std::string text = settingsText();
  // Counts one "=" for each stored key, which finds a key the list above does not know. This works
  // as long as no key or value contains "=" itself.
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), static_cast<long>(keys.size()));
  EXPECT_NE(text.find("slidermode=1"), std::string::npos); // written in its own case
}

TEST_F(Shell, ARestartAfterTheFirstExitComesBackTheSameAndStoresTheSame) {
  exitThroughTheButton(start());
  // Taken before the second start, since the second exit writes to the same file.
  const std::string first = settingsText();
  resetProgramState();
  sys::reloadSettings();
  Form1& f = start();
  EXPECT_TRUE(f.mixerPage.Picture7.Visible());
  EXPECT_EQ(mixerState.activeMixMode, 1);
  EXPECT_EQ(mixerState.sliderColorModel, 1);
  // The same colour as the 11907201 of the first start, written in hex.
  EXPECT_EQ(colourState.currentRGB, 0xB5B081);
  EXPECT_EQ(shellState.undoDepth, 25);
  EXPECT_EQ(decoratorState.decoratorRoom, 3);
  EXPECT_EQ(webState.frameLayout, 3);
  // 0xB0A223 is the 11575843 stored under Picture47(1).
  EXPECT_EQ(f.webPage.Picture47(1).BackColor(), 0xB0A223);
  exitThroughTheButton(f);
  // Compares the whole text, so a changed order of keys, a changed spelling of a number or a key
  // added by the second run fails as well as a changed value.
  EXPECT_EQ(settingsText(), first);
}

TEST_F(Shell, ARestartRestoresWhatTheExitStored) {
  {
    Form1& f = start();
    // Every value set in this block differs from what a first start gives, so finding it again
    // after the reset shows that it came from the store.
    f.clickModelButton(3);
    f.clickTab(0);
    f.adoptColor(0x204060); // a colour the picker page keeps as it is
    f.showPaintWells(true);
    f.Picture33(4).setBackColor(0x00AA00);
    f.showHarmonyBackground(true);
    mixerState.harmonyBackgroundColor = 0x112233;
    exportListState.exportHeaderText = "My colours";
    exportListState.exportCount = 2;
    // Two entries are in use and a third element lies past the count; the same holds for the names
    // below.
    exportListState.exportColors = {0x10, 0x20, 0};
    exportListState.exportNames = {"first", "", ""};
    exportListState.exportFormat = 6;
    // Unloading the window is enough to store the settings; the exit button is not needed.
    f.Unload();
    processEvents();
  }
  resetProgramState();
  sys::reloadSettings();
  Form1& f = start();
  EXPECT_EQ(mixerState.sliderColorModel, 3);
  EXPECT_TRUE(f.Picture24(1).Visible());
  EXPECT_EQ(mixerState.activeMixMode, 0);
  EXPECT_TRUE(f.pickerPage.Picture8.Visible());
  const ColorConverter cc; // showing the picker page takes the whole-number HSB
  // The expected value goes through the same converter because whole-number HSB need not give
  // 0x204060 back exactly, so the literal colour could fail without anything being lost in the
  // store.
  EXPECT_EQ(colourState.currentRGB, cc.HSBToRGB(cc.RGBToHSB(0x204060)));
  EXPECT_TRUE(mixerState.paintWellsShown);
  EXPECT_TRUE(f.Picture33(4).Visible());
  EXPECT_EQ(f.Picture33(4).BackColor(), 0x00AA00);
  EXPECT_TRUE(f.Picture25.Visible());
  EXPECT_EQ(f.Picture25.BackColor(), 0x112233);
  EXPECT_EQ(exportListState.exportHeaderText, "My colours");
  EXPECT_EQ(exportListState.exportCount, 2);
  EXPECT_EQ(exportListState.exportColors[1], 0x20);
  // An empty name that was stored comes back empty. It differs from a name with no key at all, for
  // which StoredExportEntriesBecomeRows expects the entry's index.
  EXPECT_EQ(exportListState.exportNames[1], "");
  EXPECT_EQ(exportListState.exportFormat, 6);
}

TEST_F(Shell, KeysAreReadWithoutRegardToCaseAndBadValuesKeepDefaults) {
  writeSetting("Settings", "slidermode", "2");
  writeSetting("Settings", "undolevels", "3");
  writeSetting("Settings", "Mixmode", "9");
  writeSetting("Settings", "CurrentColor", "green");
  writeSetting("Settings", "colexportsnum", "-4");
  // More than an int16_t can hold (32767), so this tries a number that is too large as well as a
  // room that does not exist.
  writeSetting("Settings", "dec_whichroom", "99999");
  sys::reloadSettings();
  Form1& f = start();
  EXPECT_EQ(mixerState.sliderColorModel, 2);
  EXPECT_EQ(f.Label10(0).Caption(), "H");
  // A depth out of range becomes 10, not the 25 of a first start.
  EXPECT_EQ(shellState.undoDepth, 10);
  EXPECT_EQ(mixerState.activeMixMode, 9); // kept, but no tab pressed
  EXPECT_EQ(colourState.currentRGB, 0xB5B081);
  // A negative count is read as an empty list.
  EXPECT_EQ(exportListState.exportCount, 0);
  EXPECT_EQ(decoratorState.decoratorRoom, 3);
}

TEST_F(Shell, EscOnTheSplashEndsWithoutTheMainWindow) {
  TestClock clock;
  Main();
  // Two of the four ticks have passed, so the main window is still due when Esc arrives.
  clock.advance(200);
  keyDown(*splashWindow(), vbKeyEscape);
  processEvents();
  EXPECT_FALSE(splashWindow().isLoaded());
  // Far beyond the two ticks that were left: a splash timer still running after Esc would load the
  // main window here.
  clock.advance(1000);
  EXPECT_FALSE(mainWindowLoaded());
  EXPECT_FALSE(std::filesystem::exists(sys::settingsFilePath("huewright")));
}

TEST_F(Shell, TabsShowOnePageEachWithItsHelpTopic) {
  Form1& f = start();
  struct Tab {
    int16_t mode;
    PictureBox* page;
    int32_t help;
  };
  // The window starts on tab 1, so that tab comes last; this way each click really changes the
  // page.
  const Tab tabs[] = {{4, &f.decoratorPage.Picture86, 15001},
                      {3, &f.webPage.Picture37, 13001},
                      {2, &f.palettePage.Picture16, 12001},
                      {0, &f.pickerPage.Picture8, 3001},
                      {1, &f.mixerPage.Picture7, 6001}};
  PictureBox* pages[5] = {&f.pickerPage.Picture8, &f.mixerPage.Picture7, &f.palettePage.Picture16,
                          &f.webPage.Picture37, &f.decoratorPage.Picture86};
  for (const Tab& t : tabs) {
    f.clickTab(t.mode);
    EXPECT_EQ(mixerState.activeMixMode, t.mode);
    EXPECT_EQ(f.HelpContextID(), t.help);
    // Looks at all five pages after each click, so a page left showing under the new one is found
    // too.
    for (PictureBox* p : pages)
      EXPECT_EQ(p->Visible(), p == t.page) << t.mode;
  }
  f.clickTab(2);
  EXPECT_EQ(f.palettePage.Picture16.Left(), 229);
  EXPECT_EQ(f.palettePage.Picture16.Top(), 147);
  // Tab 4 turns the decorator's undo on, tab 2 leaves it on and tab 3 turns it off, so the order
  // of these clicks matters.
  f.clickTab(4);
  EXPECT_TRUE(decoratorState.decoratorUndoActive);
  f.clickTab(2);
  EXPECT_TRUE(decoratorState.decoratorUndoActive);
  f.clickTab(3);
  EXPECT_FALSE(decoratorState.decoratorUndoActive);
}

TEST_F(Shell, HelpOpensTheTopicPageOrSaysThereIsNone) {
  Form1& f = start();
  // Both scripts live through the whole test and their lists keep growing, which is why the later
  // checks expect two boxes and look at the second.
  MessageBoxScript boxes;
  sys::testing::DesktopScript desktop;
  press(f.Picture52(0), vbLeftButton, 13, 13);
  release(f.Picture52(1), vbLeftButton, 13, 13);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Help File Not Found!");
  // The first press found no help folder and gave the general message. With the folder in place, a
  // page that is absent gets a message naming its path instead.
  const auto pages = root / "program" / "HuewrightHelp";
  std::filesystem::create_directories(pages);
  // 6001 is the topic of the mixer page, which shows at the start. The unnamed stream closes at
  // the end of this statement, so the file is complete before the button is pressed.
  std::ofstream(pages / "6001.html") << "<html></html>";
  press(f.Picture52(0), vbLeftButton, 13, 13);
  release(f.Picture52(1), vbLeftButton, 13, 13);
  ASSERT_EQ(desktop.opened().size(), 1u);
  EXPECT_NE(desktop.opened()[0].find("6001.html"), std::string::npos);
  f.clickTab(0); // no page 3001 here
  press(f.Picture52(0), vbLeftButton, 13, 13);
  release(f.Picture52(1), vbLeftButton, 13, 13);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[1].prompt,
            "The help page " + (pages / "3001.html").string() + " could not be opened.");
}

TEST_F(Shell, ExportListKeysStayBetweenTopAndEnd) {
  Form1& f = start();
  // Sets the height directly instead of adding entries. With a viewport of 108 pixels the end lies
  // at 108 - 340 = -232.
  f.Picture67.setHeight(340); // 20 rows
  keyDown(f, vbKeyPageDown);
  EXPECT_EQ(f.Picture67.Top(), -108);
  // The first of these three presses already reaches the end; the other two must leave the rows
  // there.
  keyDown(f, vbKeyPageDown);
  keyDown(f, vbKeyPageDown);
  keyDown(f, vbKeyPageDown);
  EXPECT_EQ(f.Picture67.Top(), -232);
  EXPECT_EQ(f.gl2.Value(), 232);
  keyDown(f, vbKeyDown);
  EXPECT_EQ(f.Picture67.Top(), -232);
  keyDown(f, vbKeyPageUp);
  keyDown(f, vbKeyPageUp);
  keyDown(f, vbKeyPageUp);
  EXPECT_EQ(f.Picture67.Top(), 0);
  keyDown(f, vbKeyUp);
  EXPECT_EQ(f.Picture67.Top(), 0);
  // Three rows of 17 pixels. Here 108 - 51 is positive, and using it as the end would push the
  // rows down.
  f.Picture67.setHeight(51); // shorter than the viewport: nothing moves
  keyDown(f, vbKeyPageDown);
  EXPECT_EQ(f.Picture67.Top(), 0);
}

TEST_F(Shell, PageKeysStepOnePageAndSnapToTheEndWithinOnePage) {
  Form1& f = start();
  f.Picture67.setHeight(340); // 20 rows in the 108-pixel viewport
  struct Case {
    int16_t key;
    float from;
    std::vector<float> tops; // after each press
  };
  // A step is 108 pixels, and a step that lands less than a page from an end goes on to that end.
  // Down from -108 would give -216, only 16 short of -232, so it becomes -232. Up from -300 gives
  // -192, which stays, and the next step would give -84, which becomes 0.
  const Case cases[] = {
      {vbKeyPageDown, 0, {-108, -232, -232}},
      {vbKeyPageUp, -200, {0}},
      {vbKeyPageUp, -300, {-192, 0}},
      {vbKeyPageUp, -50, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " from " << c.from);
    // Places the rows without a key, even past their end at -232 in the case of -300, so each case
    // starts from its own position.
    f.Picture67.setTop(c.from);
    for (float top : c.tops) {
      keyDown(f, c.key);
      EXPECT_EQ(f.Picture67.Top(), top);
      // The scroll bar holds the distance scrolled, the negative of Top, and has to follow the
      // keys.
      EXPECT_EQ(f.gl2.Value(), -top);
    }
  }
}

TEST_F(Shell, OptionsDialogAppliesHeaderDepthAndStaticStrips) {
  Form1& f = start();
  // Twenty entries fit in the starting depth of 25 but are more than the 10 set below, so the
  // resize has to cut the array while it holds entries.
  for (int i = 0; i < 20; ++i)
    f.pushUndo(f.webPage.Picture47(0));
  // Registered before the button is pressed: the dialog opens inside the click below, and the
  // click does not return until the Esc at the end of this script has closed it.
  onNextModal([](Form& dialog) {
    auto& d = static_cast<Form3&>(dialog);
    EXPECT_EQ(d.Text2.Text(), "25");
    d.Text1.setText("Header");
    d.Text2.setText("10");
    press(d.Picture3(1), vbLeftButton, 5, 5); // live -> fixed gradients
    keyDown(d, vbKeyEscape);
  });
  // Esc in the dialog applies what was typed; the checks after this click would fail if it
  // cancelled.
  press(f.Picture79(0), vbLeftButton, 13, 13);
  release(f.Picture79(1), vbLeftButton, 13, 13);
  EXPECT_EQ(exportListState.exportHeaderText, "Header");
  EXPECT_EQ(shellState.undoDepth, 10);
  EXPECT_EQ(mixerState.colourUndo.depth(), 10);
  // Slot 10 is the one at the new depth, and it was filled by the pushes above.
  EXPECT_NE(mixerState.colourUndo[10].control, nullptr); // entries kept
  EXPECT_EQ(decoratorState.facetUndo.depth(), 10);
  EXPECT_EQ(mixerState.staticSliders, 1);
  // Read while the program is still running, so this setting does not wait for the exit as the
  // others do.
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "SliderStatic"), "1");
  EXPECT_TRUE(f.Picture79(0).Visible());
  // Fixed RGB strips: black to full red whatever the colour.
  EXPECT_EQ(f.Picture19.Point(0, 5), 0);
  // With red in the lowest byte, a value of 200 means red 200 and no green or blue: on this strip
  // the red equals the x position.
  EXPECT_EQ(f.Picture19.Point(200, 5), 200);
}

TEST_F(Shell, UndoDepthChecks) {
  struct Case {
    const char* text;
    int16_t depth;
  };
  // The range is 10 to 50, and anything outside it or unreadable gives 10, not the nearest limit:
  // 51 becomes 10, not 50. Halves go to the even neighbour, so 24.5 gives 24 and 25.5 gives 26.
  const Case cases[] = {{"9", 10},    {"51", 10},   {"10", 10},   {"50", 50},   {"", 10},
                        {"24.5", 24}, {"25.5", 26}, {"lots", 10}, {"99999", 10}};
  for (const Case& c : cases)
    EXPECT_EQ(checkedUndoDepth(c.text), c.depth) << c.text;
}

TEST_F(Shell, TheWindowAndItsControlsAreShaped) {
  Form1& f = start();
  // A count of 1 shows that a region was applied once, neither skipped nor applied again.
  EXPECT_EQ(f.formRegion.AppliedToCount(), 1);
  EXPECT_EQ(f.panelRegion.AppliedToCount(), 1);
  for (int16_t i = 0; i <= 15; ++i)
    EXPECT_EQ(f.swatchRegions[i].AppliedToCount(), 1);
  for (auto& pair : f.roundRegions)
    for (auto& r : pair)
      EXPECT_EQ(r.AppliedToCount(), 1);
  // The count says nothing about the shape, so points are tested too: one well inside the swatch,
  // and one near its corner that must be cut away.
  EXPECT_TRUE(gdi::PtInRegion(f.swatchRegions[0].regionHandle(), 21, 18));
  EXPECT_FALSE(gdi::PtInRegion(f.swatchRegions[0].regionHandle(), 1, 1));
  EXPECT_FALSE(gdi::PtInRegion(f.formRegion.regionHandle(), 4, 4)); // a rounded corner
}

// The export list as the store hands it over: a row per entry, 17 pixels
// apart, and the scroll bar only when the rows are taller than the viewport.
TEST_F(Shell, StoredExportEntriesBecomeRows) {
  struct Case {
    int16_t count;
    float height;
    bool bar;
    int32_t max;
  };
  // Six rows take 6 * 17 = 102 pixels and fit in the 108 of the viewport; seven take 119, so the
  // bar appears with a range of 119 - 108 = 11.
  const Case cases[] = {{1, 17, false, 0}, {6, 102, false, 0}, {7, 119, true, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Entries of the previous case would otherwise stay in the store and fill the gap left at
    // index 4.
    sys::DeleteSetting("huewright", "Colors");
    writeSetting("Settings", "colexportsnum", std::to_string(c.count));
    writeSetting("Settings", "exportType", "6");
    // Index 4 gets no colour, and no entry gets a name, to show what the list puts in for keys
    // that are absent.
    for (int16_t i = 0; i < c.count; ++i)
      if (i != 4) writeSetting("Colors", indexedKey("colexports(", i), std::to_string(0x10 * i));
    sys::reloadSettings();
    resetProgramState();
    Form1& f = start();
    EXPECT_EQ(exportListState.exportCount, c.count);
    EXPECT_EQ(exportListState.exportFormat, 6);
    EXPECT_EQ(f.Label12.UBound(), c.count - 1);
    EXPECT_EQ(f.Picture67.Height(), c.height);
    EXPECT_EQ(f.gl2.Visible(), c.bar);
    if (c.bar) {
      EXPECT_EQ(f.gl2.Max(), c.max);
    }
    const int16_t last = static_cast<int16_t>(c.count - 1);
    EXPECT_EQ(f.Label12(last).Top(), 17 * last);
    EXPECT_TRUE(f.Label12(last).Visible());
    // The line lies 3 pixels above the top of its row: for the seventh row, 17 * 6 - 3 = 99.
    EXPECT_EQ(f.Line1(last).Y1(), 17 * last - 3);
    EXPECT_EQ(f.Label200(last).BackColor(), 0x10 * last);
    EXPECT_EQ(f.Label12(0).Caption(), "#000000");
    if (c.count > 4) {
      EXPECT_EQ(exportListState.exportNames[4], "4"); // no stored name: the index
      EXPECT_EQ(exportListState.exportColors[4], 0);  // no stored colour: black
    }
    // The list is read while the window loads, so the next case needs the window gone for its
    // start() to read the store again.
    unloadMainWindow();
    processEvents();
  }
}

// The export list keeps 1927 entries; a store that holds more says how many
// it kept once the window shows, and the next exit stores what was kept.
TEST_F(Shell, StoredExportEntriesBeyondTheLimitAreCountedAtStart) {
  // Three over the limit of 1927 gives the 1930 named in the message.
  const int stored = kMaxExportEntries + 3;
  writeSetting("Settings", "colexportsnum", std::to_string(stored));
  for (int i = 0; i < stored; ++i)
    writeSetting("Colors", indexedKey("colexports(", i), std::to_string(i));
  sys::reloadSettings();
  TestClock clock;
  {
    // The block ends this script before the second start gets its own, so the boxes of the two
    // starts are counted apart.
    MessageBoxScript boxes;
    Form1& f = startThroughSplash(clock);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt,
              "The settings hold 1930 colours; the export list keeps the first 1927.");
    EXPECT_EQ(exportListState.exportCount, kMaxExportEntries);
    // Each colour equals its index, so the value 1926 in the last place shows that the first
    // entries were kept, in order.
    EXPECT_EQ(exportListState.exportColors[1926], 1926);
    EXPECT_EQ(f.Label200(1926).BackColor(), 1926);
    exitThroughTheButton(f);
  }
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "colexportsnum"), "1927");
  resetProgramState();
  sys::reloadSettings();
  // Made before the second start, so that a message shown during it would be caught; the stored
  // count is now within the limit and none is expected.
  MessageBoxScript boxes;
  startThroughSplash(clock);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(exportListState.exportCount, kMaxExportEntries);
}

// A damaged or unreadable store is told once the window shows: which file,
// what was kept and where the damaged file is; an unreadable one is never
// written over at exit.
TEST_F(Shell, AStoreProblemIsToldOnceTheWindowShows) {
  const std::string path = sys::settingsFilePath("huewright");
  // Nothing has been stored yet in this test, so the folder for the settings file may not exist.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  struct Case {
    const char* name;
    bool folder; // the store's file is a folder, not a file
    std::string told;
    int16_t mixMode;
  };
  // The damaged file has one line of junk between two good settings, and its Mixmode=0 is kept. A
  // folder in place of the file fails to open with EISDIR even for root, whom file permissions
  // would not stop, and the mode is then the default 1.
  const Case cases[] = {
      {"damaged", false,
       "The settings file " + path +
           " was damaged: 1 line could not be read. The 2 settings that could be read were "
           "kept, and the damaged file is kept as " +
           path + ".damaged.",
       0},
      {"a folder", true,
       "The settings file " + path + " could not be read: " + std::strerror(EISDIR) +
           ". The settings start from their defaults, and that file is left as it is.",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left at this path, whether file or folder.
    std::filesystem::remove_all(path);
    if (c.folder)
      std::filesystem::create_directories(path);
    else
      std::ofstream(path, std::ios::binary)
          << "[Settings]\nMixmode=0\n\x01\x02junk\nslidermode=2\n";
    sys::reloadSettings();
    resetProgramState();
    TestClock clock;
    MessageBoxScript boxes;
    Form1& f = startThroughSplash(clock);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, c.told);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(mixerState.activeMixMode, c.mixMode);
    // The exit tells the settings it cannot save, and closes without them when told to.
    boxes.answer(vbNo);
    exitThroughTheButton(f);
    EXPECT_EQ(ends, 1);
    // Only the unreadable store brings up a second box, which takes the No prepared above. The
    // damaged one has already been set aside, so the exit saves without asking.
    if (c.folder) {
      ASSERT_EQ(boxes.shown().size(), 2u);
      EXPECT_EQ(boxes.shown()[1].prompt,
                "The settings were not saved: the settings file " + path + " could not be read (" +
                    std::strerror(EISDIR) +
                    ").\n\nTry again? No closes Huewright without saving them; Cancel goes back "
                    "to Huewright.");
    } else {
      EXPECT_EQ(boxes.shown().size(), 1u);
    }
    // Lets the next case again expect exactly one end of the program.
    ends = 0;
    // The folder must still be a folder after the exit: the program has not replaced it with a new
    // settings file.
    EXPECT_EQ(std::filesystem::is_directory(path), c.folder);
    processEvents();
  }
}

TEST_F(Shell, DeleteRemovesTheSelectedEntry) {
  struct Case {
    int16_t count, selected;
    int16_t countAfter;
    bool bar;
    int16_t white; // the row drawn in white afterwards, -1 none
  };
  const Case cases[] = {
      {1, 0, 0, false, -1}, // the last entry goes, row 0 hidden
      {3, 2, 2, false, 1},  // the last row selected: the new last row is highlighted
      {3, 0, 2, false, 0},  {7, 0, 6, false, 0}, // 6 rows fit the viewport: the bar goes
      {8, 3, 7, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " entries, row " << c.selected);
    sys::DeleteSetting("huewright", "Colors");
    writeSetting("Settings", "colexportsnum", std::to_string(c.count));
    for (int16_t i = 0; i < c.count; ++i) {
      // Colour i + 1 and the name "entry i" mark each entry, so the checks can tell which one was
      // removed and whether colour and name moved together.
      writeSetting("Colors", indexedKey("colexports(", i), std::to_string(i + 1));
      writeSetting("Colors", indexedKey("expNames(", i), "entry " + std::to_string(i));
    }
    sys::reloadSettings();
    resetProgramState();
    Form1& f = start();
    // For 8 rows this is 108 - 136 = -28. After the deletion 7 rows end at -11, so the rows have
    // to be pulled down; for 3 rows it is 0.
    f.Picture67.setTop(std::min(0.0f, 108.0f - 17.0f * c.count)); // scrolled to the end
    exportListState.selectedExportRow = c.selected;
    keyDown(f, vbKeyDelete);
    ASSERT_EQ(exportListState.exportCount, c.countAfter);
    // Row 0 remains as a control when the list is empty, so the upper bound does not fall below 0;
    // the row is hidden instead.
    EXPECT_EQ(f.Label12.UBound(), std::max<int16_t>(0, c.countAfter - 1));
    for (int16_t i = 0; i < c.countAfter; ++i) {
      // Rows above the deleted one stay, and the later ones move up by one. With 8 entries and row
      // 3 deleted, row 3 now holds the former entry 4, with colour 5.
      const int16_t was = i < c.selected ? i : static_cast<int16_t>(i + 1);
      EXPECT_EQ(exportListState.exportColors[static_cast<size_t>(i)], was + 1) << i;
      EXPECT_EQ(exportListState.exportNames[static_cast<size_t>(i)], "entry " + std::to_string(was))
          << i;
      EXPECT_EQ(f.Label200(i).BackColor(), was + 1) << i;
    }
    if (c.countAfter == 0) {
      EXPECT_FALSE(f.Label12(0).Visible());
    }
    if (c.white >= 0) {
      EXPECT_EQ(f.Label12(c.white).ForeColor(), 0xFFFFFF);
    }
    EXPECT_EQ(f.gl2.Visible(), c.bar);
    EXPECT_EQ(f.Picture67.Height(), 17 * c.countAfter);
    // The rows stay between their top and their end.
    EXPECT_LE(f.Picture67.Top(), 0);
    // The lower limit is the end of the shortened list, or 0 when the rows fit in the viewport.
    EXPECT_GE(f.Picture67.Top(), std::min(0.0f, 108.0f - 17 * c.countAfter));
    EXPECT_EQ(f.gl2.Value(), -f.Picture67.Top());
    unloadMainWindow();
    processEvents();
  }
}

TEST_F(Shell, EnterInTheDepthBoxResizesEveryUndoArrayWithTheDepth) {
  Form1& f = start();
  for (int i = 0; i < 20; ++i)
    f.pushUndo(f.webPage.Picture47(0));
  struct Case {
    const char* typed;
    int16_t depth;
    const char* shown;
  };
  // A value in range leaves the text as typed, so "40.5" stays although the depth becomes 40. A
  // refused one is replaced in the box by the 10 that was used.
  const Case cases[] = {{"12", 12, "12"}, {"40.5", 40, "40.5"}, {"5", 10, "10"}, {"", 10, "10"}};
  // Captures the table by reference, which holds because the script runs inside the click below,
  // while the table still exists.
  onNextModal([&](Form& dialog) {
    auto& d = static_cast<Form3&>(dialog);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      d.Text2.setText(c.typed);
      // The key is sent to the dialog, so the focus is what makes Enter count for the depth box.
      focus(d.Text2);
      keyDown(d, vbKeyReturn);
      EXPECT_EQ(shellState.undoDepth, c.depth);
      EXPECT_EQ(mixerState.colourUndo.depth(), c.depth);
      EXPECT_EQ(decoratorState.facetUndo.depth(), c.depth);
      EXPECT_EQ(d.Text2.Text(), c.shown);
    }
    // Slot 9 lies within every depth tried, the smallest being 10, so no resize has a reason to
    // drop it.
    EXPECT_NE(mixerState.colourUndo[9].control, nullptr); // entries kept through every resize
    d.Unload();
  });
  press(f.Picture79(0), vbLeftButton, 13, 13);
  release(f.Picture79(1), vbLeftButton, 13, 13);
  // Closing the dialog leaves the depth at the last value entered.
  EXPECT_EQ(shellState.undoDepth, 10);
}

TEST_F(Shell, TheAboutBoxHasNoTimerAndOpensNoMainWindow) {
  TestClock clock;
  Form1& f = start();
  onNextModal([&](Form&) {
    // Registered from inside the first script, so it applies to the second dialog, the about box
    // that the options dialog opens.
    onNextModal([&](Form& about) {
      auto& box = static_cast<Form5&>(about);
      EXPECT_EQ(shellState.splashMode, 2);
      EXPECT_FALSE(box.Timer1.Enabled());
      // Long enough for ten ticks of the starting splash; the count must stay at 0 because in this
      // mode the same window is used without its timer.
      clock.advance(1000);
      EXPECT_EQ(box.splashTicks, 0);
      // The link lights up under the pointer and goes back on the background.
      move(box.lblURL, 2, 2);
      EXPECT_EQ(box.lblURL.ForeColor(), 0xFFFFFF);
      EXPECT_TRUE(box.lblURL.FontUnderline());
      move(box, 20, 20);
      EXPECT_EQ(box.lblURL.ForeColor(), 0xC2C2C2);
      keyDown(box, vbKeyEscape);
    });
    Form3& options = *optionsWindow();
    press(options.Picture6(0), vbLeftButton, 5, 5);
    release(options.Picture6(1), vbLeftButton, 5, 5);
    // The about box uses the splash window, and its Esc must have unloaded it by the time the
    // click returns.
    EXPECT_FALSE(splashWindow().isLoaded());
    EXPECT_TRUE(options.Picture6(0).Visible());
    options.Unload();
  });
  press(f.Picture79(0), vbLeftButton, 13, 13);
  release(f.Picture79(1), vbLeftButton, 13, 13);
  // The same object as before, so closing the about box has not loaded a second main window as the
  // end of the starting splash does.
  EXPECT_EQ(&mainWindow(), &f);
  EXPECT_TRUE(f.Visible());
}

} // namespace
} // namespace huewright::testing
