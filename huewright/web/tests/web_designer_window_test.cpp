// The web page designer in the main window, through the runtime's input:
// colour drops on every element of the preview with their undo, the layout
// pop-up and the layouts restored at start, saving the pages through the
// file dialog and the overwrite question, the browser preview, and the
// preview's colours added to the export list. Pictures of the page in each
// layout are saved beside the build to look at.

#include <QImage>
#include <QString>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "huewright/core/settings_model.h"
#include "huewright/shell/tests/program_fixture.h"
#include "huewright/web/frame_layout.h"
#include "platform/system/desktop.h"
#include "platform/system/files.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
namespace fs = std::filesystem;

using Shown = std::vector<int16_t>;

// Gives the indexes of the visible pictures of a button, so that one comparison checks its whole
// state. For these buttons {0} is the normal picture alone and {1} the pressed or highlighted one
// alone.
Shown shownOf(ControlArray<ImageControl>& button) {
  Shown shown;
  for (int16_t i : button.indexes())
    if (button(i).Visible()) shown.push_back(i);
  return shown;
}

// Reads in binary, so line ends arrive as they were written. A file that can't be opened gives an
// empty string rather than an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists one level only, and folders count as names too. The folder must exist, since the iterator
// throws otherwise.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class WebDesigner : public ProgramTest {
protected:
  // The main window on the web page designer's page.
  Form1& startOnWebPage() {
    Form1& f = start();
    f.clickTab(3);
    processEvents();
    return f;
  }

  // A picture button pressed on its normal picture and released on the one
  // the press showed.
  template <class T> static void clickButton(ControlArray<T>& button) {
    // Works for buttons that stay on picture (1) until the release. The save and preview buttons,
    // Image33 and Image31, are back on (0) by the end of the press, so the tests release those on
    // (0) themselves.
    press(button(0), vbLeftButton, 5, 5);
    release(button(1), vbLeftButton, 5, 5);
  }

  // Chooses a layout in the pop-up as the mouse does: open it, move over the
  // layout's button, press and release it.
  static void chooseLayout(Form1& f, int16_t layout) {
    clickButton(f.webPage.Image32);
    // The position in this array is the layout number, so layout 2 is Image37. The layout must be
    // 0 to 3, as it is used as an index below.
    ControlArray<ImageControl>* buttons[4] = {&f.webPage.Image35, &f.webPage.Image36,
                                              &f.webPage.Image37, &f.webPage.Image38};
    ControlArray<ImageControl>& b = *buttons[layout];
    // The move swaps the normal picture for the highlighted one, which is why the press and the
    // release go to (1).
    move(b(0), 20, 20);
    press(b(1), vbLeftButton, 20, 20);
    release(b(1), vbLeftButton, 20, 20);
  }

  // A point of an element where no other element covers it: a sample text's
  // middle, or a corner of a frame that its texts leave free in layout 3.
  static std::pair<float, float> dropPoint(Form1& f, PageFrame frame, FrameRole role) {
    if (role != roleBackground) {
      Control& text = f.webPage.previewElement(frame, role);
      return {text.Width() / 2, text.Height() / 2};
    }
    // The points are relative to the frame and also avoid the two-pixel overlap. In the top frame
    // y = 64 is below the texts, which end at 62, and above the main panel, which starts 70 - 3 =
    // 67 pixels down.
    switch (frame) {
    case frameMain:
      return {240, 150};
    case frameTop:
      return {250, 64};
    default:
      return {75, 60};
    }
  }

  void saveShot(Form1& f, const std::string& file) {
    const Snapshot s = grab(f);
    // The QImage only wraps the snapshot's pixels without copying them, so the snapshot has to
    // live until save has finished.
    QImage(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height, QImage::Format_RGB32)
        .save(QString::fromStdString(std::string(HW_SCREENSHOT_DIR) + "/" + file));
  }

  fs::path programFolder() const { return root / "program"; }
};

// --- Colours ------------------------------------------------------------------

TEST_F(WebDesigner, EveryElementTakesADroppedColourAndUndoGivesThemBackNewestFirst) {
  Form1& f = startOnWebPage();
  f.showPaintWells(true);
  std::vector<std::pair<Control*, int32_t>> changed; // element, its colour before
  // Raised before each drop, so all 21 drops carry different colours, from 0x102031 to 0x102045. A
  // colour that landed on the wrong element can't be mistaken for the right one.
  int32_t colour = 0x102030;
  for (PageFrame frame : {frameMain, frameTop, frameLeft}) {
    for (int r = 0; r < kFrameRoles; ++r) {
      const FrameRole role = static_cast<FrameRole>(r);
      SCOPED_TRACE(std::string(frameName(frame)) + " " + roleName(role));
      Control& target = f.webPage.previewElement(frame, role);
      // Read before the drop, because this is the value undo has to bring back later.
      const int32_t before = f.webPage.previewColors()[frame][role];
      f.Picture33(r % 10).setBackColor(++colour);
      const auto [x, y] = dropPoint(f, frame, role);
      // The paint wells 0 to 6 serve again for every frame; the well gets its new colour just
      // before it is dragged.
      dragAndDrop(f.Picture33(r % 10), target, x, y);
      EXPECT_EQ(f.webPage.previewColors()[frame][role], colour);
      EXPECT_EQ(dragSourceColor(target), colour); // a text's colour, a frame's background
      changed.push_back({&target, before});
    }
  }
  // Undo, one press of the undo button at a time, newest change first.
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    clickButton(f.webPage.Image34);
    // Checked after each single press. If undo went oldest first, the element expected here would
    // still hold its dropped colour and the test would fail at the first step.
    EXPECT_EQ(dragSourceColor(*it->first), it->second) << it->first->Name();
  }
  // Taken once all 21 changes are undone, as the state that one more press must leave alone.
  const FrameColors settled = f.webPage.previewColors();
  clickButton(f.webPage.Image34); // an empty stack changes nothing
  EXPECT_EQ(f.webPage.previewColors(), settled);
}

TEST_F(WebDesigner, ADropTakesTheSourcesColourOnlyInsideTheColourRange) {
  Form1& f = startOnWebPage();
  f.showPaintWells(true);
  struct Case {
    const char* name;
    int32_t colour;
    bool taken;
  };
  // The accepted range is 0 to 0xFFFFFF with both ends included. The system colour has its top bit
  // set, so as a signed 32-bit number it is negative and falls below the range, like -1.
  const Case cases[] = {
      {"black", 0, true},
      {"white", 0xFFFFFF, true},
      {"one past white", 0x1000000, false},
      {"a system colour", static_cast<int32_t>(0x8000000F), false},
      {"minus one", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting colour differs from every case, so a refused drop can be told from one that was
    // taken.
    f.webPage.Label6(2).setForeColor(0x123456);
    // Emptied for each case, so that entry 0 can only come from the drop that follows.
    mixerState.colourUndo.clear();
    f.Picture33(0).setBackColor(c.colour);
    dragAndDrop(f.Picture33(0), f.webPage.Label6(2), 10, 5);
    EXPECT_EQ(f.webPage.Label6(2).ForeColor(), c.taken ? c.colour : 0x123456);
    // A refused drop must leave no undo entry, which shows as a null control. An entry for it
    // would cost the user an undo press that changes nothing.
    EXPECT_EQ(mixerState.colourUndo[0].control, c.taken ? &f.webPage.Label6(2) : nullptr);
    // Both outcomes must end at 0x123456: a taken colour is undone, and after a refused one there
    // is nothing to undo.
    clickButton(f.webPage.Image34);
    EXPECT_EQ(f.webPage.Label6(2).ForeColor(), 0x123456);
  }
}

TEST_F(WebDesigner, TextsCarryTheirTextColourAndFramesTheirBackground) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutLeftMain); // the main frame's middle is free of texts here
  f.webPage.Label6(2).setForeColor(0x00AA00);
  f.webPage.Label6(2).setBackColor(0x0000BB); // never shown, never carried
  dragAndDrop(f.webPage.Label6(2), f.webPage.Picture47(0), 240, 150);
  EXPECT_EQ(f.webPage.Picture47(0).BackColor(), 0x00AA00);

  f.webPage.Picture47(0).setBackColor(0x445566);
  // The source decides which colour is carried and the target where it goes: the panel's
  // background 0x445566 becomes the label's text colour.
  dragAndDrop(f.webPage.Picture47(0), f.webPage.Label1(2), 10, 10);
  EXPECT_EQ(f.webPage.Label1(2).ForeColor(), 0x445566);

  f.webPage.Label5(0).setForeColor(0x303132);
  dragAndDrop(f.webPage.Label5(0), f.webPage.label7(2), 5, 5);
  EXPECT_EQ(f.webPage.label7(2).ForeColor(), 0x303132);

  // Dropped on itself: an undo entry, the colour as it was.
  mixerState.colourUndo.clear();
  f.webPage.Label9(0).setForeColor(0x0F0F0F);
  // Source and target are the same control, so the colour can't show that the drop happened. The
  // undo entry checked below is the evidence.
  dragAndDrop(f.webPage.Label9(0), f.webPage.Label9(0), 10, 5);
  EXPECT_EQ(f.webPage.Label9(0).ForeColor(), 0x0F0F0F);
  EXPECT_EQ(mixerState.colourUndo[0].control, &f.webPage.Label9(0));
  EXPECT_EQ(mixerState.colourUndo[0].colour, 0x0F0F0F);
}

TEST_F(WebDesigner, APendingExportRowDragEndsOnlyForAPictureSource) {
  Form1& f = startOnWebPage();
  f.showPaintWells(true);

  // An export swatch (a label) carries its colour and leaves its flag set.
  exportListState.exportCount = 1;
  // The arrays hold one entry more than exportCount, an empty one at the end. The other tests that
  // fill the list by hand keep the same shape.
  exportListState.exportColors = {0x00CC00, 0};
  exportListState.exportNames = {"green", ""};
  // Builds the row for the entry set above, so that its swatch Label200(0) is there to be dragged.
  f.rebuildExportList();
  dragAndDrop(f.Label200(0), f.webPage.Label8(1), 10, 5);
  EXPECT_EQ(f.webPage.Label8(1).ForeColor(), 0x00CC00);
  EXPECT_TRUE(exportListState.exportDragActive);
  // The colour is copied to the preview; the row it came from stays in the list.
  EXPECT_EQ(exportListState.exportCount, 1);

  // A picture source (a paint well) clears it before its colour is taken,
  // even a colour the preview refuses.
  for (int32_t colour : {0x0000DD, 0x1000000}) {
    SCOPED_TRACE(colour);
    // Set again in each pass, because the drop before it has cleared it.
    exportListState.exportDragActive = true;
    f.Picture33(1).setBackColor(colour);
    dragAndDrop(f.Picture33(1), f.webPage.Picture47(2), 75, 60);
    EXPECT_FALSE(exportListState.exportDragActive);
    // The same value is expected in both passes: the first drop sets 0x0000DD, and the second,
    // 0x1000000, is one past white and is refused, so the earlier colour stays.
    EXPECT_EQ(f.webPage.Picture47(2).BackColor(), 0x0000DD);
  }
}

// --- Layouts ------------------------------------------------------------------

TEST_F(WebDesigner, EachLayoutChosenInThePopUpShowsAndPlacesItsFrames) {
  Form1& f = startOnWebPage();
  ControlArray<ImageControl>* buttons[4] = {&f.webPage.Image35, &f.webPage.Image36,
                                            &f.webPage.Image37, &f.webPage.Image38};
  // Starting from the default layout 3, this order makes each choice a real change: 3 to 1, to 0,
  // to 2 and back to 3. Choosing the layout already in place would prove little.
  for (int16_t layout : {layoutTopMain, layoutMainOnly, layoutLeftMain, layoutTopLeftMain}) {
    SCOPED_TRACE(layout);
    clickButton(f.webPage.Image32);
    EXPECT_TRUE(f.webPage.Picture39.Visible());
    // By the time the pop-up is open its button is back on the normal picture, and the pop-up's
    // own back button starts out normal too.
    EXPECT_EQ(shownOf(f.webPage.Image32), Shown{0});
    EXPECT_EQ(shownOf(f.webPage.Image39), Shown{0});
    ControlArray<ImageControl>& b = *buttons[layout];
    move(b(0), 20, 20);
    // Moving onto one layout button highlights that one alone; the other three must stay on their
    // normal picture.
    for (auto* other : buttons)
      EXPECT_EQ(shownOf(*other), other == &b ? Shown{1} : Shown{0});
    press(b(1), vbLeftButton, 20, 20);
    EXPECT_EQ(webState.frameLayout, layout); // set by the press
    EXPECT_TRUE(f.webPage.Picture39.Visible());
    release(b(1), vbLeftButton, 20, 20);
    EXPECT_FALSE(f.webPage.Picture39.Visible());
    // Closing also resets the chosen button, so the next opening doesn't start with it
    // highlighted.
    EXPECT_EQ(shownOf(b), Shown{0});
    for (PageFrame frame : {frameMain, frameTop, frameLeft})
      EXPECT_EQ(f.webPage.Picture47(frame).Visible(), frameShown(layout, frame)) << frame;
    // Goes over the layout's own rows only. A hidden frame has none, and where it stands is the
    // subject of the next test.
    for (const ElementPlace& p : elementPlaces(layout)) {
      Control& e = f.webPage.previewElement(p.frame, p.role);
      // The places are whole pixels that a float holds exactly, so comparing without a tolerance
      // is sound. Putting the four numbers in one vector makes a failure print all of them.
      EXPECT_EQ((std::vector<float>{e.Left(), e.Top(), e.Width(), e.Height()}),
                (std::vector<float>{p.left, p.top, p.width, p.height}))
          << frameName(p.frame) << " " << roleName(p.role);
    }
  }
}

TEST_F(WebDesigner, AHiddenFrameKeepsItsPlaceAndColoursUntilALayoutShowsItAgain) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutTopLeftMain);
  f.webPage.Label6(2).setForeColor(0x0A0B0C);
  chooseLayout(f, layoutTopMain);
  EXPECT_FALSE(f.webPage.Picture47(2).Visible());
  // Layout 1 has no rows for the left frame, so applying it hides the panel without moving it, and
  // the 70 and 156 of layout 3 remain.
  EXPECT_EQ(f.webPage.Picture47(2).Top(), 70); // its place in layout 3
  EXPECT_EQ(f.webPage.Picture47(2).Height(), 156);
  chooseLayout(f, layoutLeftMain);
  EXPECT_TRUE(f.webPage.Picture47(2).Visible());
  EXPECT_EQ(f.webPage.Picture47(2).Top(), 3);
  EXPECT_EQ(f.webPage.Picture47(2).Height(), 223);
  // This is the one text of the left frame whose place differs between its two layouts, 4 in
  // layout 3 and 5 here. It shows that the texts are placed again along with their panel.
  EXPECT_EQ(f.webPage.Label8(2).Left(), 5);
  // The colour was set two layouts ago, and the frame was hidden in between. Choosing a layout
  // must not reset colours.
  EXPECT_EQ(f.webPage.Label6(2).ForeColor(), 0x0A0B0C);
}

TEST_F(WebDesigner, BackClosesThePopUpAndKeepsTheLayout) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutLeftMain);
  clickButton(f.webPage.Image32);
  move(f.webPage.Image36(0), 10, 10);                   // highlighted ...
  move(f.webPage.Picture39, 4700, 300);                 // ... and normal again over the background
  EXPECT_EQ(shownOf(f.webPage.Image36), (Shown{0, 1})); // (0) lies above (1)
  press(f.webPage.Image39(0), vbLeftButton, 5, 5);
  EXPECT_EQ(shownOf(f.webPage.Image39), Shown{1});
  release(f.webPage.Image39(1), vbLeftButton, 5, 5);
  EXPECT_FALSE(f.webPage.Picture39.Visible());
  EXPECT_TRUE(f.webPage.Picture48.Visible());
  // Opening the pop-up and passing over another layout's button must not choose anything; only a
  // press on a layout button does. The left edge of 84 below is the main panel's place in layout
  // 2.
  EXPECT_EQ(webState.frameLayout, layoutLeftMain);
  EXPECT_FALSE(f.webPage.Picture47(1).Visible());
  EXPECT_TRUE(f.webPage.Picture47(2).Visible());
  EXPECT_EQ(f.webPage.Picture47(0).Left(), 84);
}

TEST_F(WebDesigner, TheStoredLayoutIsLaidOutAtStart) {
  struct Case {
    const char* stored;
    int16_t layout;
    std::array<bool, 3> shown;
    float mainLeft, mainTop;
  };
  // The null case writes no setting at all and so tests the default. The value 7 has no rows to
  // apply, so the window keeps the places it was designed with, which match layout 3.
  const Case cases[] = {
      {"0", 0, {true, false, false}, 5, 3}, {"1", 1, {true, true, false}, 5, 70},
      {"2", 2, {true, false, true}, 84, 3}, {nullptr, 3, {true, true, true}, 84, 70}, // the default
      {"7", 7, {true, true, true}, 84, 70}, // no layout: the design stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // The order matters. Closing a window stores its layout, so the old one has to go before the
    // settings file is removed, and the reload must follow the removal so that no earlier value is
    // still held in memory.
    unloadMainWindow();
    resetProgramState();
    fs::remove(sys::settingsFilePath("huewright"));
    sys::reloadSettings();
    if (c.stored) writeSetting("Settings", "framemode", c.stored);
    Form1& f = start();
    EXPECT_EQ(webState.frameLayout, c.layout);
    for (int16_t k = 0; k < 3; ++k)
      EXPECT_EQ(f.webPage.Picture47(k).Visible(), c.shown[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(f.webPage.Picture47(0).Left(), c.mainLeft);
    EXPECT_EQ(f.webPage.Picture47(0).Top(), c.mainTop);
    EXPECT_FALSE(f.webPage.Picture39.Visible());
    f.Unload();
    processEvents();
    // Closing writes the value back as it is: even 7 is stored as 7 and not turned into a valid
    // layout.
    EXPECT_EQ(sys::GetSetting("huewright", "Settings", "framemode", ""), std::to_string(c.layout));
  }
}

TEST_F(WebDesigner, PicturesOfThePageInEachLayout) {
  Form1& f = startOnWebPage();
  f.webPage.Label1(1).setForeColor(0x2CC2F2);
  f.webPage.label7(0).setForeColor(0xF2C24C);
  for (int16_t layout = layoutMainOnly; layout <= layoutTopLeftMain; ++layout) {
    chooseLayout(f, layout);
    processEvents();
    saveShot(f, "web-page-layout-" + std::to_string(layout) + ".png");
    // The page shows the frames' own colours where the layout shows them.
    const Snapshot page = grab(f.webPage.Picture48);
    // This point is near the lower right corner, inside the main panel in all four layouts and
    // clear of its texts.
    EXPECT_EQ(page.pixel(330, 220), rgbPixel(f.webPage.Picture47(0).BackColor()));
    // The test runs both ways: where the frame is hidden, the main frame shows at this point and
    // the colours must differ. That relies on the frames having different backgrounds. The point
    // is above y = 70, where the main panel starts to overlap.
    EXPECT_EQ(page.pixel(250, 66) == rgbPixel(f.webPage.Picture47(1).BackColor()),
              frameShown(layout, frameTop));
    // At x = 78 the point is left of the main panel's edge at 84 and right of the left frame's
    // texts, so it shows the bare left panel when that frame is there.
    EXPECT_EQ(page.pixel(78, 215) == rgbPixel(f.webPage.Picture47(2).BackColor()),
              frameShown(layout, frameLeft));
  }
  clickButton(f.webPage.Image32);
  move(f.webPage.Image37(0), 20, 20);
  processEvents();
  saveShot(f, "web-page-layout-popup.png");
  // The pop-up covers the page, the button under the mouse highlighted.
  const Snapshot popup = grab(f.webPage.Picture37);
  const Snapshot lit = grab(f.webPage.Image37(1)), normal = grab(f.webPage.Image37(0));
  // Guards the loop below: if the two pictures were equal, finding the highlighted one in the
  // pop-up would prove nothing.
  EXPECT_NE(lit, normal);
  // The button's picture lies at 9, 119 in the grabbed pop-up. The assertion stops at the first
  // wrong pixel, so a shifted button doesn't produce a failure for each one.
  for (int y = 0; y < lit.height; ++y)
    for (int x = 0; x < lit.width; ++x)
      ASSERT_EQ(popup.pixel(9 + x, 119 + y), lit.pixel(x, y)) << x << ", " << y;
}

TEST_F(WebDesigner, ThePagesPressesCloseThePaletteChooserButTheListButtonDoesNot) {
  Form1& f = startOnWebPage();
  FileDialogScript dialogs; // the save dialog is cancelled
  // Takes the request to open a page that the preview press makes.
  sys::testing::DesktopScript desktop;
  struct Case {
    const char* name;
    Control* pressed; // none: the mouse moves over the pop-up's background
    bool inPopUp, closes;
  };
  const Case cases[] = {
      {"layout button", &f.webPage.Image32(0), false, true},
      {"a layout", &f.webPage.Image36(0), true, true},
      {"back", &f.webPage.Image39(0), true, true},
      {"over the pop-up", nullptr, true, true},
      {"save", &f.webPage.Image33(0), false, true},
      {"preview", &f.webPage.Image31(0), false, true},
      {"export list", &f.webPage.Image30(0), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set directly rather than by clicking, because opening the pop-up is itself a press that
    // closes the chooser and would hide the effect of the case.
    f.webPage.Picture39.setVisible(c.inPopUp);
    // Shown again for each case, since the case before has usually closed it.
    f.palettePage.Picture70.setVisible(true);
    f.palettePage.gl4.setVisible(true);
    if (c.pressed)
      press(*c.pressed, vbLeftButton, 5, 5);
    else
      move(f.webPage.Picture39, 4700, 300);
    // Checked before the button is released, so it is the press or the move that closes the
    // chooser and not the release.
    EXPECT_EQ(f.palettePage.Picture70.Visible(), !c.closes);
    EXPECT_EQ(f.palettePage.gl4.Visible(), !c.closes);
    if (c.pressed) release(*c.pressed, vbLeftButton, 5, 5);
  }
}

// --- Saving and previewing ------------------------------------------------------

TEST_F(WebDesigner, SaveWritesTheLayoutsPagesWhereTheDialogSays) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutTopLeftMain);
  const fs::path folder = root / "site";
  fs::create_directories(folder);
  struct Case {
    std::string typed;
    std::string prefix;
  };
  // Only an ending of exactly ".htm" is taken off. With "mysite.html" the whole name stays as the
  // prefix, and the entry page becomes "mysite.htmlIndex.htm".
  const Case cases[] = {
      {"mysite", "mysite"},
      {"mysite.htm", "mysite"},
      {"mysite.HTM", "mysite.HTM"},
      {"mysite.html", "mysite.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Emptied for each case, so the file listing holds only this case's pages and no old entry
    // page brings up the overwrite question.
    fs::remove_all(folder);
    fs::create_directories(folder);
    FileDialogScript dialogs;
    MessageBoxScript boxes;
    // The answer has to be ready before the press, because the dialog is shown and answered while
    // the press is being handled.
    dialogs.choose((folder / c.typed).string());
    press(f.webPage.Image33(0), vbLeftButton, 5, 5);
    EXPECT_EQ(shownOf(f.webPage.Image33), Shown{0}); // back by the end of the press
    release(f.webPage.Image33(0), vbLeftButton, 5, 5);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].save);
    EXPECT_EQ(dialogs.shown()[0].title, "Save Html File(s) As");
    EXPECT_EQ(dialogs.shown()[0].fileName, "");
    // The first dialog opens in the user's data folder, never the program
    // folder; the next where the last one chose its file.
    EXPECT_EQ(dialogs.shown()[0].initDir, (&c == &cases[0] ? userData() : folder).string());
    EXPECT_EQ(dialogs.shown()[0].filter, "Html (*.htm)|*.htm");
    EXPECT_TRUE(boxes.shown().empty());
    const std::string p = c.prefix;
    // Layout 3 gives four files: the entry page and one page for each of its three frames. The set
    // comparison also fails on an unexpected extra file.
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{p + "Index.htm", p + "TopFrame.htm",
                                                      p + "LeftFrame.htm", p + "MainFrame.htm"}));
    const std::string index = readFile(folder / (p + "Index.htm"));
    EXPECT_NE(index.find("<frame src=\"" + p + "MainFrame.htm\""), std::string::npos) << index;
    // The folder and the base name are empty again after a save, so nothing of the chosen name is
    // left over in the page.
    EXPECT_EQ(f.webPage.webPageFolder, "");
    EXPECT_EQ(f.webPage.webPageBaseName, "");
  }
  // The colours on the page are the preview's as it shows them now.
  const std::string left = readFile(folder / "mysite.htmlLeftFrame.htm");
  // The folder is emptied before each case, so these are the pages of the last one, which explains
  // the long file name.
  EXPECT_NE(left.find("<body bgcolor=\"#235BB0\""), std::string::npos);
}

TEST_F(WebDesigner, AnExistingEntryPageIsReplacedOnlyAfterTheQuestion) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutMainOnly);
  const fs::path folder = root / "site";
  fs::create_directories(folder);
  std::ofstream(folder / "pageIndex.htm") << "kept";
  // Layout 0 writes the entry page alone, so a page with a main frame's name must survive even
  // when the user agrees to overwrite.
  std::ofstream(folder / "pageMainFrame.htm") << "never touched in layout 0";
  // Cancel goes first, while the file still holds "kept"; after OK the old text would be gone.
  for (int16_t answer : {vbCancel, vbOK}) {
    SCOPED_TRACE(answer);
    // New scripts in each pass, so the count of boxes shown starts from zero.
    FileDialogScript dialogs;
    MessageBoxScript boxes;
    dialogs.choose((folder / "page").string());
    boxes.answer(answer);
    press(f.webPage.Image33(0), vbLeftButton, 5, 5);
    release(f.webPage.Image33(0), vbLeftButton, 5, 5);
    // Two files with matching names exist, but there is one question, about the entry page this
    // layout would replace.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, "Overwrite Existing file?");
    EXPECT_EQ(boxes.shown()[0].buttons, vbOKCancel);
    EXPECT_EQ(boxes.shown()[0].title, AppTitle());
    const std::string index = readFile(folder / "pageIndex.htm");
    if (answer == vbCancel) {
      EXPECT_EQ(index, "kept");
    } else {
      EXPECT_NE(index.find("<title>MainFrame</title>"), std::string::npos);
    }
    EXPECT_EQ(readFile(folder / "pageMainFrame.htm"), "never touched in layout 0");
    // Holds for both answers: a refused save also leaves the folder name empty.
    EXPECT_EQ(f.webPage.webPageFolder, "");
  }
  // Cancelling the dialog writes nothing and asks nothing.
  FileDialogScript dialogs;
  MessageBoxScript boxes;
  dialogs.cancel();
  press(f.webPage.Image33(0), vbLeftButton, 5, 5);
  release(f.webPage.Image33(0), vbLeftButton, 5, 5);
  EXPECT_TRUE(boxes.shown().empty());
  // The list is the same as before the dialog was cancelled, so no page was added under any name.
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"pageIndex.htm", "pageMainFrame.htm"}));
  EXPECT_EQ(shownOf(f.webPage.Image33), Shown{0});
}

TEST_F(WebDesigner, APageThatCannotBeWrittenIsReportedAndTheOldFileKept) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutTopMain);
  const fs::path folder = root / "site";
  // A folder with something in it stands under the page's name, so the page can be neither opened
  // for writing nor put in its place.
  fs::create_directories(folder / "pageMainFrame.htm" / "a folder in the way");
  std::ofstream(folder / "pageTopFrame.htm") << "before";
  FileDialogScript dialogs;
  MessageBoxScript boxes;
  dialogs.choose((folder / "page").string());
  press(f.webPage.Image33(0), vbLeftButton, 5, 5);
  release(f.webPage.Image33(0), vbLeftButton, 5, 5);
  // The single box is the failure message. The existing top frame page brings up no question,
  // because the entry page, the one that is asked about, doesn't exist yet.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].prompt.find((folder / "pageMainFrame.htm").string()),
            std::string::npos)
      << boxes.shown()[0].prompt;
  EXPECT_EQ(boxes.shown()[0].buttons, vbExclamation);
  // The pages are written in the order top frame, main frame, entry page. A failure at the second
  // leaves the first already replaced and the entry page not made.
  EXPECT_NE(readFile(folder / "pageTopFrame.htm"), "before"); // written before the failure
  EXPECT_FALSE(fs::exists(folder / "pageIndex.htm"));         // not written after it
  EXPECT_EQ(shownOf(f.webPage.Image33), Shown{0});
  EXPECT_EQ(f.webPage.webPageBaseName, "");
}

// The preview's pages are the user's: they go to the user's data folder, and
// the program's folder, which belongs to the install, is never written.
TEST_F(WebDesigner, PreviewWritesTheTempSetInTheUsersDataFolderAndOpensItsEntryPage) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutLeftMain);
  sys::testing::DesktopScript desktop;
  MessageBoxScript boxes;
  const fs::path data = root / "data" / "huewright";
  fs::create_directories(data);
  // An entry page is already there, so the check for no message box further down really shows that
  // a preview overwrites without asking.
  std::ofstream(data / "TempIndex.htm") << "an earlier preview";
  // Collects every path below the program folder at any depth. It compares names and not contents,
  // so it notices files added or removed there.
  const auto listing = [&] {
    std::set<fs::path> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(programFolder()))
      names.insert(e.path());
    return names;
  };
  // Taken before the first preview and compared at the very end, so it covers both previews.
  const std::set<fs::path> installed = listing();
  press(f.webPage.Image31(0), vbLeftButton, 5, 5);
  EXPECT_EQ(shownOf(f.webPage.Image31), Shown{0});
  release(f.webPage.Image31(0), vbLeftButton, 5, 5); // the release does nothing
  EXPECT_TRUE(boxes.shown().empty());                // no question for the preview
  // Layout 2 has no top frame, so three pages are expected and the top frame's must be absent.
  for (const char* name : {"TempIndex.htm", "TempLeftFrame.htm", "TempMainFrame.htm"})
    EXPECT_TRUE(fs::exists(data / name)) << name;
  EXPECT_FALSE(fs::exists(data / "TempTopFrame.htm"));
  EXPECT_NE(readFile(data / "TempIndex.htm").find("src=\"TempLeftFrame.htm\""), std::string::npos);
  ASSERT_EQ(desktop.opened().size(), 1u);
  EXPECT_EQ(desktop.opened()[0], "file://" + (data / "TempIndex.htm").string());
  // Unlike a save, which empties the base name afterwards, the preview leaves "Temp" in place.
  EXPECT_EQ(f.webPage.webPageBaseName, "Temp");

  // Layout 0 writes only the entry page; the other pages of the earlier
  // preview stay.
  chooseLayout(f, layoutMainOnly);
  press(f.webPage.Image31(0), vbLeftButton, 5, 5);
  release(f.webPage.Image31(0), vbLeftButton, 5, 5);
  EXPECT_NE(readFile(data / "TempIndex.htm").find("<title>MainFrame</title>"), std::string::npos);
  EXPECT_TRUE(fs::exists(data / "TempLeftFrame.htm"));
  // The script counts over the whole test: one page opened by the first preview and one by this
  // second.
  EXPECT_EQ(desktop.opened().size(), 2u);
  EXPECT_EQ(listing(), installed);
}

// Where the data folder cannot be written the failure is said and nothing is opened.
TEST_F(WebDesigner, APreviewThatCannotBeWrittenSaysSoAndOpensNothing) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutMainOnly);
  const fs::path page = root / "data" / "huewright" / "TempIndex.htm";
  // A folder that isn't empty takes the entry page's name, so writing the page fails.
  fs::create_directories(page / "in the way");
  sys::testing::DesktopScript desktop;
  MessageBoxScript boxes;
  press(f.webPage.Image31(0), vbLeftButton, 5, 5);
  release(f.webPage.Image31(0), vbLeftButton, 5, 5);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].prompt.find(page.string()), std::string::npos);
  EXPECT_TRUE(desktop.opened().empty());
  // The failure must not lead to a second attempt in the program's folder.
  EXPECT_FALSE(fs::exists(programFolder() / "TempIndex.htm"));
}

// --- The preview's colours to the export list ------------------------------------

TEST_F(WebDesigner, TheListButtonAddsTheShownFramesColoursUnderTheirNames) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutTopLeftMain);
  // The left frame's second heading. In layout 3 the left frame is the second block, so this
  // colour should arrive as entry 7 + 2 = 9.
  f.webPage.Label5(2).setForeColor(0x0000FF);
  press(f.webPage.Image30(0), vbLeftButton, 5, 5);
  // This button keeps its pressed picture until the release, so the release below goes to (1).
  EXPECT_EQ(shownOf(f.webPage.Image30), Shown{1});
  release(f.webPage.Image30(1), vbLeftButton, 5, 5);
  EXPECT_EQ(shownOf(f.webPage.Image30), Shown{0});
  // Three frames with seven colours each. It is an assertion because the loop below reads all 21
  // entries.
  ASSERT_EQ(exportListState.exportCount, 21);
  const std::vector<PreviewEntry> expected =
      previewExportEntries(layoutTopLeftMain, f.webPage.previewColors());
  for (int16_t i = 0; i < 21; ++i) {
    EXPECT_EQ(exportListState.exportNames[static_cast<size_t>(i)],
              expected[static_cast<size_t>(i)].name);
    EXPECT_EQ(exportListState.exportColors[static_cast<size_t>(i)],
              expected[static_cast<size_t>(i)].colour);
    EXPECT_TRUE(f.Label12(i).Visible());
    // Rows are 17 pixels high and start at 0, so the last of the 21, row 20, stands at 340.
    EXPECT_EQ(f.Label12(i).Top(), 17 * i);
    EXPECT_EQ(f.Label200(i).BackColor(), expected[static_cast<size_t>(i)].colour);
  }
  EXPECT_EQ(exportListState.exportNames[7], "LeftFrame Background");
  EXPECT_EQ(exportListState.exportNames[9], "LeftFrame Header2");
  EXPECT_EQ(exportListState.exportColors[9], 0x0000FF);
  // The lowest byte of the colour is red, so 0x0000FF reads as 255, 0, 0.
  EXPECT_EQ(f.Label12(9).Caption(), "255, 0, 0"); // the values view in RGB
  EXPECT_EQ(exportListState.exportNames[20], "TopFrame Visited Link");
  EXPECT_TRUE(f.gl2.Visible());
  // The scroll range is the height of all rows less the visible 108 pixels: 357 - 108 = 249.
  EXPECT_EQ(f.gl2.Max(), 17 * 21 - 108);
}

TEST_F(WebDesigner, TheListKeepsItsEntriesAndTheLimitRefusesTheWholeBlock) {
  Form1& f = startOnWebPage();
  chooseLayout(f, layoutTopMain);
  exportListState.exportCount = 5;
  exportListState.exportColors = {1, 2, 3, 4, 5, 0};
  exportListState.exportNames = {"a", "b", "c", "d", "e", ""};
  for (int16_t i = 0; i < 5; ++i) {
    // The entries were set directly, so their rows have to be made and filled by hand before the
    // button adds more below them.
    f.layoutExportRow(i);
    f.formatExports(i);
  }
  exportListState.exportShowsNames = true;
  clickButton(f.webPage.Image30);
  // Layout 1 has two frames, so 5 + 14 = 19. The new block starts at row 5 with the main frame,
  // and the top frame follows at 5 + 7 = 12.
  ASSERT_EQ(exportListState.exportCount, 19);
  EXPECT_EQ(exportListState.exportNames[4], "e");
  EXPECT_EQ(exportListState.exportColors[4], 5);
  EXPECT_EQ(f.Label12(4).Caption(), "e");
  EXPECT_EQ(f.Label12(5).Caption(), "MainFrame Background");
  EXPECT_EQ(f.Label12(12).Caption(), "TopFrame Background");
  EXPECT_EQ(f.Label12(18).Caption(), "TopFrame Visited Link");
  clickButton(f.webPage.Image30); // the same entries again
  // Entries already in the list are not looked for, so a second click appends the same 14 again,
  // from index 19 on.
  EXPECT_EQ(exportListState.exportCount, 33);
  EXPECT_EQ(exportListState.exportNames[19], "MainFrame Background");

  // Past the list's limit of 1927 entries nothing is added and every entry
  // keeps its row.
  exportListState.exportCount = 1915;
  exportListState.exportColors.assign(1916, 0x101010);
  exportListState.exportNames.assign(1916, "x");
  // The 33 rows made so far are removed first, so that the loop can build all 1915 from the
  // beginning.
  f.unloadExportRows();
  for (int16_t i = 0; i < exportListState.exportCount; ++i)
    f.layoutExportRow(i);
  chooseLayout(f, layoutTopLeftMain); // 21 more would be 1936
  // There is still room for 1927 - 1915 = 12 entries, but a block that doesn't fit whole is
  // refused whole, so no frame ends up half in the list.
  clickButton(f.webPage.Image30);
  EXPECT_EQ(exportListState.exportCount, 1915);
  EXPECT_TRUE(f.Label12.exists(1914));
  EXPECT_FALSE(f.Label12.exists(1915));
  chooseLayout(f, layoutTopMain); // 14 more are 1929
  clickButton(f.webPage.Image30);
  EXPECT_EQ(exportListState.exportCount, 1915);
  chooseLayout(f, layoutMainOnly); // 7 more are 1922
  // Seven entries do fit, which shows that the earlier refusals came from the size of the block
  // and not from a list that had stopped taking entries.
  clickButton(f.webPage.Image30);
  EXPECT_EQ(exportListState.exportCount, 1922);
  EXPECT_TRUE(f.Label12.exists(1921));
}

TEST_F(WebDesigner, ALayoutValueOutsideTheFourAddsNothingButRebuildsTheRows) {
  Form1& f = startOnWebPage();
  exportListState.exportCount = 2;
  exportListState.exportColors = {0x0000FF, 0x00FF00, 0};
  exportListState.exportNames = {"r", "g", ""};
  // The rows are laid out but not filled with their values, so the right caption further down has
  // to come from the rebuild.
  f.layoutExportRow(0);
  f.layoutExportRow(1);
  // Set directly, because the pop-up offers only the layouts 0 to 3.
  webState.frameLayout = 9;
  clickButton(f.webPage.Image30);
  // No frames means no new entries, yet the click still goes through the rebuild, which the two
  // checks below see in the second row.
  EXPECT_EQ(exportListState.exportCount, 2);
  EXPECT_EQ(f.Label12(1).Caption(), "0, 255, 0"); // rewritten from its entry
  EXPECT_EQ(f.Label200(1).BackColor(), 0x00FF00);
}

} // namespace
} // namespace huewright::testing
