// Every dialog of the program without a mouse: each shown as the program shows
// it, every control a click works is reached by Tab with a name, Space on it
// raises what its click raises; and the keys the dialogs had keep their
// meaning beside Tab.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "huewright/colour/eyedropper_window.h"
#include "huewright/colour/hue_grid_window.h"
#include "huewright/core/program_state.h"
#include "huewright/lists/colour_name_window.h"
#include "huewright/lists/palette_changed_window.h"
#include "huewright/output/output_choice_window.h"
#include "huewright/output/print_preview_window.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/shell/options_window.h"
#include "huewright/shell/splash_window.h"
#include "huewright/shell/tests/keyboard_walk.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/forms/access_internal.h"
#include "platform/system/desktop.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

struct Dialog {
  const char* title;
  FormRefBase& ref;
  std::function<Form&()> form; // the window, loaded when not yet
  // Shows it as the program does; a modal one runs the action queued for it.
  std::function<void(Form1&)> show;
  bool modal;
  // Controls a click works that the keyboard has no need of: the view the
  // window is dragged by, the page the preview's bars move as its drag does.
  std::function<std::set<Control*>(Form&)> backgrounds = [](Form&) { return std::set<Control*>{}; };
  size_t least = 2; // items the keyboard reaches at least
};

std::vector<Dialog> dialogs() {
  return {
      {"Options", optionsWindow(), []() -> Form& { return *optionsWindow(); },
       [](Form1& f) { optionsWindow()->Show(vbModal, &f); }, true,
       [](Form&) { return std::set<Control*>{}; }, 7},
      {"About", splashWindow(), []() -> Form& { return *splashWindow(); },
       [](Form1& f) {
         shellState.splashMode = 2;
         splashWindow()->Show(vbModal, &f);
       },
       true, [](Form&) { return std::set<Control*>{}; }, 2},
      {"Hue Grid", hueGridWindow(), []() -> Form& { return *hueGridWindow(); },
       [](Form1&) { hueGridWindow()->Show(); }, false, [](Form&) { return std::set<Control*>{}; },
       64},
      {"Eyedropper", eyedropperWindow(), []() -> Form& { return *eyedropperWindow(); },

       [](Form1& f) {
         f.Hide(); // it would lie over the small window on the test's small screen
         eyedropperWindow()->Show();
       },
       false, [](Form& w) { return std::set<Control*>{&static_cast<eyedropper1&>(w).Picture1}; },
       5},
      {"Export", outputChoiceWindow(), []() -> Form& { return *outputChoiceWindow(); },
       [](Form1& f) { showOutputChoice(f, true, 98, 132); }, true,
       [](Form&) { return std::set<Control*>{}; }, 4},
      {"Printer Select", printerSelectWindow(), []() -> Form& { return *printerSelectWindow(); },
       [](Form1&) { printSelector->PrinterSelect(); }, true,
       [](Form&) { return std::set<Control*>{}; }, 12},
      {"Print Preview", printPreviewWindow(), []() -> Form& { return *printPreviewWindow(); },
       [](Form1& f) { printPreviewWindow()->Show(vbModal, &f); }, true,
       [](Form& w) { return std::set<Control*>{&static_cast<Form6&>(w).Image1}; }, 8},
      {"Color Name", colourNameWindow(), []() -> Form& { return *colourNameWindow(); },
       [](Form1& f) { askColourName("Sky", f); }, true, [](Form&) { return std::set<Control*>{}; },
       3},
      {"Palette Changed", paletteChangedWindow(), []() -> Form& { return *paletteChangedWindow(); },
       [](Form1& f) { paletteChangedWindow()->Show(vbModal, &f); }, true,
       [](Form&) { return std::set<Control*>{}; }, 2},
  };
}

class DialogKeyboard : public ProgramTest {
protected:
  MessageBoxScript boxes;
  FileDialogScript files;
  sys::testing::DesktopScript desktop; // help pages and links open nothing

  // Runs `body` on the dialog while it shows, then closes what is left of it.
  void inDialog(Form1& f, const Dialog& d, const std::function<void(Form&)>& body) {
    auto run = [&d, &body](Form& w) {
      body(w);
      if (d.ref.isLoaded() && w.Visible()) w.Unload();
    };
    // The program shows its dialogs from a handler, where a window unloaded
    // (by a press in it too) is deleted only once the handler returns.
    if (d.modal) onNextModal(run);
    detail::guarded([&] {
      d.show(f);
      if (!d.modal) run(d.form());
    });
    d.ref.reset();
    if (!f.Visible()) f.Show(); // the eyedropper hides it on some desktops
    processEvents();
  }

  void TearDown() override {
    for (const Dialog& d : dialogs())
      d.ref.reset();
    ProgramTest::TearDown();
  }
};

// The control the item of a control stands for shows now (a toggle shows
// another picture after a press), found by name and index in a fresh copy of
// the window.
Control* findControl(Form& w, const std::string& name, int16_t index) {
  std::vector<Control*> all;
  collect(w, all);
  for (Control* c : all)
    if (c->Name() == name && (c->isArrayElement() ? c->Index() : -1) == index)
      return detail::shownControl(detail::itemOf(*c));
  return nullptr;
}

TEST_F(DialogKeyboard, EveryControlAClickWorksIsReachedWithAName) {
  Form1& f = start();
  for (const Dialog& d : dialogs()) {
    SCOPED_TRACE(d.title);
    bool ran = false;
    inDialog(f, d, [&](Form& w) {
      ran = true;
      const std::vector<FormAccess::Focused> reached = walk(w);
      std::set<std::string> names;
      for (const FormAccess::Focused& item : reached) {
        EXPECT_FALSE(item.name.empty()) << item.control->Name();
        names.insert(item.name);
      }
      EXPECT_EQ(names.size(), reached.size()) << "two items of one name";
      EXPECT_GE(reached.size(), d.least);
      const std::vector<std::string> missing = unreached(w, reached, d.backgrounds(w));
      EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    });
    EXPECT_TRUE(ran);
  }
}

TEST_F(DialogKeyboard, SpaceOnEveryControlRaisesWhatItsClickRaises) {
  Form1& f = start();
  for (const Dialog& d : dialogs()) {
    SCOPED_TRACE(d.title);
    struct Reached {
      std::string name, control;
      int16_t index;
      AccessRole role;
    };
    std::vector<Reached> items;
    inDialog(f, d, [&](Form& w) {
      for (const FormAccess::Focused& item : walk(w))
        if (pressable(w, *item.control) && item.role != AccessRole::Entry &&
            item.role != AccessRole::Choice && item.role != AccessRole::ScrollBar)
          items.push_back({item.name, item.control->Name(),
                           item.control->isArrayElement() ? item.control->Index() : int16_t(-1),
                           item.role});
    });
    EXPECT_GE(items.size(), 1u);
    size_t compared = 0;
    for (const Reached& item : items) {
      SCOPED_TRACE(item.name);
      std::vector<std::string> byKey, byMouse;
      // Each in a dialog of its own: most presses close it.
      inDialog(f, d, [&](Form& w) {
        Control* c = findControl(w, item.control, item.index);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(FormAccess::of(w).focus(*c));
        EXPECT_EQ(FormAccess::of(w).focused().control, c);
        EventLog log;
        keyTap(w, vbKeySpace);
        byKey = log.events();
      });
      // The click where the mouse can make it (a grid as wide as the screen may
      // reach past the test's window).
      bool clicked = false;
      inDialog(f, d, [&](Form& w) {
        Control* c = findControl(w, item.control, item.index);
        ASSERT_NE(c, nullptr);
        if (!shown(*c) || !hitAtMiddle(*c)) return;
        EventLog log;
        clickMiddle(*c);
        byMouse = log.events();
        clicked = true;
      });
      EXPECT_FALSE(byKey.empty());
      if (!clicked) continue;
      ++compared;
      if (isButtonLike(item.role)) {
        byKey = asButton(byKey);
        byMouse = asButton(byMouse);
      }
      EXPECT_EQ(byKey, byMouse);
    }
    EXPECT_GE(compared, std::min<size_t>(items.size(), 2));
  }
}

TEST_F(DialogKeyboard, HueGridArrowsKeepTheirMeaningWhileTabGoesFromCellToCell) {
  Form1& f = start();
  Form2& grid = *hueGridWindow();
  grid.Show();
  processEvents();
  FormAccess& keys = FormAccess::of(grid);
  keyTap(grid, vbKeyTab);
  ASSERT_EQ(keys.focused().control, &grid.Picture1(0));
  keyTap(grid, vbKeyTab);
  keyTap(grid, vbKeyTab);
  EXPECT_EQ(keys.focused().control, &grid.Picture1(2));
  keyTap(grid, vbKeyTab, vbShiftMask);
  EXPECT_EQ(keys.focused().control, &grid.Picture1(1));
  // Up and Right brighten and saturate the grid, as they always did; the focus stays.
  const int32_t brightness = grid.gridBrightness, saturation = grid.gridSaturation;
  keyTap(grid, vbKeyDown);
  keyTap(grid, vbKeyLeft);
  EXPECT_EQ(grid.gridBrightness, brightness - 1);
  EXPECT_EQ(grid.gridSaturation, saturation - 1);
  EXPECT_EQ(keys.focused().control, &grid.Picture1(1));
  EXPECT_EQ(keys.focused().name.rfind("Hue ", 0), 0u);
  // Space picks the cell, as its click does.
  const int32_t colour = grid.Picture1(1).BackColor();
  keyTap(grid, vbKeySpace);
  EXPECT_FALSE(hueGridWindow().isLoaded());
  EXPECT_EQ(colourState.currentRGB, colour);
  EXPECT_EQ(f.Picture1.BackColor(), colour);
}

TEST_F(DialogKeyboard, OptionsAreSetWithTheKeyboardAlone) {
  Form1& f = start();
  ASSERT_EQ(mixerState.staticSliders, 0);
  onNextModal([](Form& w) {
    FormAccess& keys = FormAccess::of(w);
    tabTo(w, "Undo depth");
    typeText(w, "30");
    tabTo(w, "Fixed slider gradients");
    EXPECT_EQ(keys.focused().role, AccessRole::Toggle);
    keyTap(w, vbKeySpace);
    EXPECT_EQ(mixerState.staticSliders, 1);
    keyTap(w, vbKeyEscape); // closes it, as it always did
  });
  detail::guarded([&] { optionsWindow()->Show(vbModal, &f); });
  EXPECT_FALSE(optionsWindow().isLoaded());
  EXPECT_EQ(shellState.undoDepth, 30);
  EXPECT_EQ(mixerState.staticSliders, 1);
}

} // namespace
} // namespace huewright::testing
