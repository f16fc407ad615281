// The main window without a mouse: every control a click works is reached by
// Tab (and, inside a group, by the arrows) with a name; Space on it raises
// what the click raises; and a task done with keys alone: a colour typed in,
// added to a new palette, the list copied as code.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "huewright/core/program_state.h"
#include "huewright/shell/tests/keyboard_walk.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/forms/access.h"
#include "platform/forms/internal.h"
#include "platform/system/desktop.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

class Keyboard : public ProgramTest {
protected:
  MessageBoxScript boxes;
  FileDialogScript files;

  // The page panels the window is dragged by and the palette grid's
  // background behind its colours.
  static std::set<Control*> backgrounds(Form1& f) {
    return {&f.mixerPage.Picture7,   &f.pickerPage.Picture8, &f.palettePage.Picture16,
            &f.webPage.Picture37,    &f.webPage.Picture48,   &f.decoratorPage.Picture86,
            &f.palettePage.Picture18};
  }
};

// Page tabs as the start-up presses them.
constexpr int16_t kPages[] = {1, 0, 2, 3, 4};

TEST_F(Keyboard, EveryControlAClickWorksIsReachedWithAName) {
  Form1& f = start();
  for (int16_t page : kPages) {
    SCOPED_TRACE("page " + std::to_string(page));
    f.clickTab(page);
    processEvents();
    const std::vector<FormAccess::Focused> reached = walk(f);
    for (const FormAccess::Focused& item : reached)
      EXPECT_FALSE(item.name.empty()) << item.control->Name();
    const std::vector<std::string> missing = unreached(f, reached, backgrounds(f));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_GT(reached.size(), 40u);
  }
}

TEST_F(Keyboard, SpaceOnEveryControlRaisesWhatItsClickRaises) {
  Form1& f = start();
  FormAccess& keys = FormAccess::of(f);
  // These leave the program or the test's process: the exit, the help and the browser.
  const std::set<std::string> leaving = {"Exit", "Help", "Preview in the browser"};
  int compared = 0;
  for (int16_t page : kPages) {
    f.clickTab(page);
    processEvents();
    for (const FormAccess::Focused& item : walk(f)) {
      if (leaving.count(item.name) || item.role == AccessRole::Slider ||
          item.role == AccessRole::Entry || item.role == AccessRole::ScrollBar ||
          item.role == AccessRole::List || !shown(*item.control))
        continue;
      SCOPED_TRACE(item.name);
      if (!keys.focus(*item.control)) continue;
      std::vector<std::string> byKey, byMouse;
      {
        EventLog log;
        keyTap(f, vbKeySpace);
        byKey = log.events();
      }
      // The click where the key pressed, from where the key left things;
      // none where the press opened something over it.
      if (!shown(*item.control) || !hitAtMiddle(*item.control)) continue;
      {
        EventLog log;
        clickMiddle(*item.control);
        byMouse = log.events();
      }
      if (isButtonLike(item.role)) {
        byKey = asButton(byKey);
        byMouse = asButton(byMouse);
      }
      EXPECT_FALSE(byKey.empty());
      EXPECT_EQ(byKey, byMouse);
      ++compared;
      hueGridWindow().reset();
      eyedropperWindow().reset();
      if (!f.Visible()) f.Show();
      f.clickTab(page);
      processEvents();
    }
  }
  EXPECT_GT(compared, 100);
}

TEST_F(Keyboard, AColourTypedInGoesToANewPaletteAndTheListIsCopiedAsCode) {
  Form1& f = start();
  ASSERT_EQ(mixerState.activeMixMode, 1);
  // The colour, typed into the value boxes.
  tabTo(f, "Red value");
  typeText(f, "58");
  EXPECT_EQ(f.Text1(0).Text(), "58");
  tabTo(f, "Green value");
  typeText(f, "123");
  tabTo(f, "Blue value");
  typeText(f, "213");
  keyTap(f, vbKeyTab);
  EXPECT_EQ(colourState.currentRGB, 58 + 123 * 256 + 213 * 65536);
  // The palette page, the tab before the mixer's; a new palette.
  keyTap(f, vbKeyTab, vbCtrlMask | vbShiftMask);
  ASSERT_EQ(mixerState.activeMixMode, 2);
  EXPECT_TRUE(f.palettePage.Picture16.Visible());
  files.choose((userPalettes() / "Sky.pal").string());
  tabTo(f, "New palette");
  keyTap(f, vbKeySpace);
  // The current colour carried to the palette.
  tabTo(f, "Current colour, #3A7BD5");
  keyTap(f, 'C', vbCtrlMask);
  EXPECT_TRUE(dragActive());
  tabTo(f, "Palette grid");
  keyTap(f, 'V', vbCtrlMask);
  EXPECT_FALSE(dragActive());
  ASSERT_EQ(paletteState.paletteLastIndex, 0);
  EXPECT_EQ(f.palettePage.Label1000(0).ForeColor(), 0xD57B3A);
  // The palette to the export list, in HTML, copied.
  tabTo(f, "Palette to export list");
  keyTap(f, vbKeySpace);
  ASSERT_EQ(exportListState.exportCount, 1);
  tabTo(f, "RGB format");
  for (int i = 0; i < 6; ++i)
    keyTap(f, vbKeyRight);
  EXPECT_EQ(FormAccess::of(f).focused().name, "HTML format");
  keyTap(f, vbKeySpace);
  EXPECT_EQ(exportListState.exportFormat, 6);
  tabTo(f, "Copy the export list");
  keyTap(f, vbKeySpace);
  EXPECT_NE(sys::Clipboard::GetText().find("#3A7BD5"), std::string::npos)
      << sys::Clipboard::GetText();
}

TEST_F(Keyboard, ArrowsDragASliderToTheNextValueAndHoldingSpaceHoldsASpinner) {
  TestClock clock;
  Form1& f = start();
  tabTo(f, "Red slider");
  const int32_t red = colourState.currentRGB & 0xFF;
  keyTap(f, vbKeyRight);
  EXPECT_EQ(colourState.currentRGB & 0xFF, red + 1);
  keyTap(f, vbKeyLeft);
  keyTap(f, vbKeyLeft);
  EXPECT_EQ(colourState.currentRGB & 0xFF, red - 1);
  keyTap(f, vbKeyHome);
  EXPECT_EQ(colourState.currentRGB & 0xFF, 0);
  // A spinner steps once a tick while Space holds it, as while the mouse does.
  tabTo(f, "Analogous spread up");
  const int16_t step = mixerState.analogousStep;
  keyDown(f, vbKeySpace);
  clock.advance(50);
  clock.advance(50);
  keyUp(f, vbKeySpace);
  clock.advance(200);
  EXPECT_EQ(mixerState.analogousStep, step + 2);
  // Ctrl+Tab presses the next page tab; the mark shows the keyboard's focus.
  keyTap(f, vbKeyTab, vbCtrlMask);
  EXPECT_EQ(mixerState.activeMixMode, 0);
  EXPECT_TRUE(FormAccess::of(f).markShown());
  press(f, vbLeftButton, 690, 300);
  release(f, vbLeftButton, 690, 300);
  EXPECT_FALSE(FormAccess::of(f).markShown());
}

TEST_F(Keyboard, CtrlWithThePageKeysTurnsPagesAndStillPagesTheExportList) {
  Form1& f = start();
  for (int i = 0; i < 20; ++i)
    f.appendExportEntry(f.Picture1);
  ASSERT_TRUE(f.gl2.Visible());
  struct Case {
    const char* focus; // the item the keyboard is on, none for the window itself
    int16_t key, shift;
    int16_t page;
    float top;
  };
  // From the mixer page, the export list at its top. The page keys page the list with
  // any Shift state, Ctrl too, as they always did; with Ctrl they then turn the page.
  const Case cases[] = {
      {nullptr, vbKeyPageDown, vbCtrlMask, 0, -108},
      {nullptr, vbKeyPageUp, vbCtrlMask, 2, 0},
      {"Red value", vbKeyPageDown, vbCtrlMask, 0, -108},
      {"Export list scroll bar", vbKeyPageDown, vbCtrlMask, 0, -108},
      {"Export list scroll bar", vbKeyTab, vbCtrlMask, 0, 0},
      {"Red value", vbKeyTab, vbCtrlMask | vbShiftMask, 2, 0},
      {nullptr, vbKeyPageDown, 0, 1, -108},
      {"Red value", vbKeyPageDown, vbShiftMask, 1, -108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.focus ? c.focus : "window") << ", key " << c.key << ", shift " << c.shift);
    f.clickTab(1);
    f.Picture67.setTop(0);
    f.gl2.setValue(0);
    if (c.focus) tabTo(f, c.focus);
    keyTap(f, c.key, c.shift);
    EXPECT_EQ(mixerState.activeMixMode, c.page);
    EXPECT_EQ(f.Picture67.Top(), c.top);
  }
}

TEST_F(Keyboard, EachKeyOnTheExportListBarScrollsOnce) {
  Form1& f = start();
  for (int i = 0; i < 20; ++i)
    f.appendExportEntry(f.Picture1); // 340 pixels of rows in the 108 of the viewport
  tabTo(f, "Export list scroll bar");
  ASSERT_EQ(FormAccess::of(f).focused().role, AccessRole::ScrollBar);
  struct Case {
    int16_t key;
    float top; // the rows' Top after the key
  };
  // The window's own keys move the rows (5 pixels, a page); End is the bar's
  // alone (its change done, the focus goes to the page, as after a drag).
  const Case cases[] = {{vbKeyDown, -5},       {vbKeyDown, -10},
                        {vbKeyPageDown, -118}, {vbKeyUp, -113},
                        {vbKeyPageUp, 0},      {vbKeyEnd, -static_cast<float>(f.gl2.Max())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    keyTap(f, c.key);
    EXPECT_EQ(f.Picture67.Top(), c.top);
    EXPECT_EQ(f.gl2.Value(), static_cast<int32_t>(-c.top));
  }
}

TEST_F(Keyboard, AColourCarriedToTheHarmonyPanelColoursThePanel) {
  Form1& f = start();
  tabTo(f, "Harmony background");
  keyTap(f, vbKeySpace);
  ASSERT_TRUE(f.Picture25.Visible());
  ASSERT_TRUE(FormAccess::of(f).focus(f.Picture20(2))); // "Harmony swatch 3"
  const int32_t colour = f.Picture20(2).BackColor();
  ASSERT_NE(f.Picture25.BackColor(), colour);
  keyTap(f, 'C', vbCtrlMask);
  ASSERT_TRUE(dragActive());
  tabTo(f, "Harmony background panel");
  EventLog log;
  keyTap(f, 'V', vbCtrlMask);
  EXPECT_FALSE(dragActive());
  // The panel takes it, not a swatch lying over its middle.
  EXPECT_EQ(log.events(), std::vector<std::string>{"Picture25 DragDrop from Picture20"});
  EXPECT_EQ(f.Picture25.BackColor(), colour);
  EXPECT_EQ(mixerState.harmonyBackgroundColor, colour);
}

TEST_F(Keyboard, AColourCarriedOntoTheFacetTargetOpensTheMenuAsTheMouseDoes) {
  Form1& f = startInRoom(1);
  const int32_t colour = f.Picture20(2).BackColor();
  // The keyboard: the colour carried by Tab onto the target, a facet chosen by Space.
  ASSERT_TRUE(FormAccess::of(f).focus(f.Picture20(2)));
  keyTap(f, 'C', vbCtrlMask);
  tabTo(f, "Facet menu target");
  EXPECT_FALSE(dragActive());
  ASSERT_TRUE(f.decoratorPage.Picture103.Visible());
  EXPECT_FALSE(f.decoratorPage.Picture107.Visible());
  EXPECT_EQ(f.decoratorPage.pendingFacetColor, colour);
  tabTo(f, "Colour the " + f.decoratorPage.Label19(0).Caption());
  keyTap(f, vbKeyDown);
  EXPECT_EQ(FormAccess::of(f).focused().name, "Colour the " + f.decoratorPage.Label19(1).Caption());
  EXPECT_EQ(FormAccess::of(f).focused().control, &f.decoratorPage.Picture104(1));
  keyTap(f, vbKeySpace);
  EXPECT_FALSE(f.decoratorPage.Picture103.Visible());
  EXPECT_EQ(f.decoratorPage.Picture3000(1).BackColor(), colour);
  EXPECT_EQ(decoratorState.facetUndo[0].control, &f.decoratorPage.Picture3000(1));
  // The mouse, the same way to another facet: the same menu, the same result.
  dragAndDrop(f.Picture20(2), f.decoratorPage.Picture107, 5, 5);
  ASSERT_TRUE(f.decoratorPage.Picture103.Visible());
  clickMiddle(f.decoratorPage.Picture104(2));
  EXPECT_EQ(f.decoratorPage.Picture3000(2).BackColor(), colour);
  EXPECT_EQ(decoratorState.facetUndo[0].control, &f.decoratorPage.Picture3000(2));
  EXPECT_EQ(decoratorState.facetUndo[1].control, &f.decoratorPage.Picture3000(1));
}

} // namespace
} // namespace huewright::testing
