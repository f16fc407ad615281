/*
 * Exercises the life of a form: loading on use, cancelled and completed unloads, modal loops,
 * placement, painting, timers and the end of the program. Dialog serves several tests: its load
 * handler makes a label and starts a timer, and its counters record what ran. A FormRef gives a
 * new object when used after an unload, while a local form stays readable after its unload.
 * Expected positions and sizes count 15 twips to the pixel.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>

#include "platform/forms/tests/test_form.h"

namespace forms::testing {
namespace {

// Kept outside Dialog because the counts must outlast one object: a FormRef used after an unload
// works on a new Dialog, whose members start afresh.
int gLoads = 0;
int gUnloads = 0;

struct Dialog : TestForm {
  ControlArray<Label> rows{*this, "Label17"};
  int16_t cancelNext = 0;
  int ticks = 0;
  Timer timer{*this, "Timer1"};
  Dialog() {
    timer.TimerEvent = [this] { ++ticks; };
  }
  void Form_Load() override {
    ++gLoads;
    rows.Load(1);
    timer.setInterval(100);
  }
  // Counts refused attempts too, since the count rises before the answer is given. A nonzero
  // Cancel keeps the form loaded.
  void Form_Unload(int16_t& Cancel) override {
    ++gUnloads;
    Cancel = cancelNext;
  }
};

TEST(Forms, UnloadCanBeCancelledAndTheNextUseLoadsAfresh) {
  FormRef<Dialog> ref;
  gLoads = gUnloads = 0;
  ref->Show();
  EXPECT_EQ(gLoads, 1);
  EXPECT_TRUE(ref->rows.exists(1));
  ref->cancelNext = 1;
  ref->Unload();
  EXPECT_TRUE(ref.isLoaded());
  ref->cancelNext = 0;
  ref->Unload();
  EXPECT_FALSE(ref.isLoaded());
  // One refused attempt and one that went through.
  EXPECT_EQ(gUnloads, 2);
  processEvents();
  // This use through ref is what makes and loads the new Dialog. Its load handler makes row 1
  // again, so row 2 is missing there as well.
  EXPECT_FALSE(ref->rows.exists(2));
  EXPECT_EQ(gLoads, 2); // a new object, loaded again
  ref->Unload();
  processEvents();
}

TEST(Forms, ModalShowRunsANestedLoopUntilTheFormGoes) {
  TestClock clock;
  TestForm owner;
  owner.Show();
  Dialog dialog;
  bool ownerEnabledInside = true;
  // Has to be registered before the modal Show, which does not return until the dialog is gone;
  // nothing after that call could act on the open dialog.
  onNextModal([&](Form& shown) {
    EXPECT_EQ(&shown, &dialog);
    ownerEnabledInside = owner.Visible() && !dialog.isUnloaded();
    // Form_Load set an interval of 100, so advancing by 250 passes 100 and 200: the two ticks
    // expected below. It must come before Unload, which stops the timer.
    clock.advance(250);
    shown.Unload();
  });
  dialog.setStartUpPosition(vbStartUpOwner);
  dialog.Show(vbModal, &owner);
  // Show returned only once the dialog was unloaded.
  EXPECT_TRUE(dialog.isUnloaded());
  EXPECT_TRUE(ownerEnabledInside);
  EXPECT_EQ(dialog.ticks, 2);
}

TEST(Forms, ModalWithoutATestActionEndsRatherThanWaits) {
  Dialog dialog;
  // With no onNextModal action registered, nothing here would ever close the dialog, so Show
  // itself has to end and leave it unloaded.
  dialog.Show(vbModal);
  EXPECT_TRUE(dialog.isUnloaded());
}

TEST(Forms, RunTimeElementsInsideOtherRunTimeElementsGoWithTheForm) {
  struct Grid : Form {
    ControlArray<PictureBox> cell{*this, "Picture1"};
    // Declared after cell because its initialiser uses cell(0) as the container; members are built
    // in order of declaration.
    ControlArray<Label> caption{cell(0), "Label1"};
  };
  FormRef<Grid> ref;
  for (int16_t i = 1; i <= 3; ++i) {
    ref->cell.Load(i);
    ref->caption.Load(i);
    ref->caption(i).setContainer(ref->cell(i)); // each caption inside its own cell
  }
  ref.reset(); // unloaded without its events: the captions go before their cells
  EXPECT_FALSE(ref.isLoaded());
  processEvents();
}

TEST(Forms, SizesAndPositionsInTwips) {
  TestForm f;
  f.setClientSizePixels(400, 300);
  // 400 pixels times 15 is 6000 twips, and 300 times 15 is 4500: the form's outer size equals its
  // client size here.
  EXPECT_FLOAT_EQ(f.Width(), 6000);
  EXPECT_FLOAT_EQ(f.Height(), 4500);
  f.setScaleMode(vbTwips);
  EXPECT_FLOAT_EQ(f.ScaleWidth(), 6000);
  f.setLeft(1500);
  EXPECT_FLOAT_EQ(f.Left(), 1500);
}

TEST(Forms, DraggingAnywhereMovesTheWindow) {
  struct Movable : TestForm {
    void Form_MouseDown(int16_t Button, int16_t, float, float) override {
      if (Button != vbLeftButton) return;
      // The press gave this window the mouse capture. It is released first so that the caption
      // press sent next can start the window's own move, as if the title bar had been dragged.
      ReleaseCapture();
      SendMessageA(hWnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
  } f;
  f.Show();
  const float left = f.Left(), top = f.Top();
  press(f, vbLeftButton, 10, 10);
  // From 10,10 to 40,30 is 30 pixels right and 20 down, so Left grows by 450 twips and Top by 300.
  move(f, 40, 30);
  // The pointer moved with the window: it is over the same point of it.
  release(f, vbLeftButton, 10, 10);
  EXPECT_FLOAT_EQ(f.Left(), left + 30 * 15);
  EXPECT_FLOAT_EQ(f.Top(), top + 20 * 15);
  // The handler returns early for this button, so the form stays where the first drag left it.
  press(f, vbRightButton, 10, 10);
  release(f, vbRightButton, 10, 10);
  EXPECT_FLOAT_EQ(f.Left(), left + 30 * 15);
}

TEST(Forms, ModalFormTakesTheInputFromItsOwner) {
  struct Owner : TestForm {
    PictureBox button{*this, "Picture52"};
    int presses = 0;
    Owner() {
      button.setPixelGeometry(10, 10, 30, 30);
      button.MouseDown = [this](int16_t, int16_t, float, float) { ++presses; };
    }
  } owner;
  owner.Show();
  click(owner.button, 5, 5);
  // Stops the test if an ordinary click is not counted, as the unchanged count during the dialog
  // would then prove nothing.
  ASSERT_EQ(owner.presses, 1);
  Dialog dialog;
  onNextModal([&](Form& shown) {
    click(owner.button, 5, 5); // the owner takes no input while the dialog is up
    shown.Unload();
  });
  dialog.Show(vbModal, &owner);
  EXPECT_EQ(owner.presses, 1);
  click(owner.button, 5, 5);
  EXPECT_EQ(owner.presses, 2);
}

TEST(Forms, StartUpPositionCentresOnTheScreenOrOnTheOwner) {
  const int screenW = static_cast<int>(Screen::Width() / 15);
  const int screenH = static_cast<int>(Screen::Height() / 15);
  TestForm onScreen;
  onScreen.setStartUpPosition(vbStartUpScreen);
  onScreen.Show();
  // Half the screen less half the form: 100 and 75 are the halves of a 200 by 150 pixel form. The
  // halving is done in whole pixels before the result becomes twips.
  EXPECT_FLOAT_EQ(onScreen.Left(), (screenW / 2 - 100) * 15.0f);
  EXPECT_FLOAT_EQ(onScreen.Top(), (screenH / 2 - 75) * 15.0f);
  TestForm owner;
  owner.setClientSizePixels(400, 300);
  owner.Move(30 * 15, 20 * 15);
  owner.Show();
  TestForm dialog;
  dialog.setStartUpPosition(vbStartUpOwner);
  dialog.Show(vbModeless, &owner);
  // The owner's left edge at 30 plus half its width, 200, less half the dialog's, 100, gives 130
  // pixels or 1950 twips.
  EXPECT_FLOAT_EQ(dialog.Left(), (30 + 200 - 100) * 15.0f);
  EXPECT_FLOAT_EQ(dialog.Top(), (20 + 150 - 75) * 15.0f);
}

TEST(Forms, ABorderlessFormSizedToTheScreenIsShownFullScreen) {
  TestForm grid;
  grid.Move(0, 0, Screen::Width(), Screen::Height());
  grid.Show();
  EXPECT_TRUE(grid.containerWidget()->isFullScreen());
  EXPECT_FLOAT_EQ(grid.Width(), Screen::Width());
  TestForm smaller;
  // 15 twips less is a single pixel, enough for the form to be shown as an ordinary window.
  smaller.Move(0, 0, Screen::Width() - 15, Screen::Height());
  smaller.Show();
  EXPECT_FALSE(smaller.containerWidget()->isFullScreen());
}

TEST(Forms, ResizePaintAndGotFocusEvents) {
  struct Events : TestForm {
    int resizes = 0, paints = 0, focuses = 0;
    void Form_Resize() override { ++resizes; }
    void Form_Paint() override { ++paints; }
    void Form_GotFocus() override { ++focuses; }
  } f;
  f.Show();
  processEvents();
  EXPECT_GE(f.resizes, 1);
  EXPECT_GE(f.paints, 1);
  // Taken after the first showing has settled, as the number of events it raises is not fixed. The
  // resize below must then add exactly one.
  const int resizes = f.resizes, paints = f.paints;
  f.setClientSizePixels(250, 150);
  processEvents();
  EXPECT_EQ(f.resizes, resizes + 1);
  EXPECT_GT(f.paints, paints);
  f.SetFocus();
  processEvents();
  EXPECT_GE(f.focuses, 1);
}

TEST(Forms, RefreshRaisesPaintOnceEvenWhenPaintRefreshes) {
  struct Painter : TestForm {
    int paints = 0;
    void Form_Paint() override {
      ++paints;
      Refresh(); // a paint handler that repaints does not loop
    }
  } f;
  f.Show();
  processEvents();
  const int before = f.paints;
  // The count is read without running pending events, so Refresh has to raise the paint before it
  // returns. The handler's own Refresh must add nothing, or the count would pass before + 1.
  f.Refresh();
  EXPECT_EQ(f.paints, before + 1);
  f.setAutoRedraw(true); // a kept image needs no paint event
  f.Refresh();
  EXPECT_EQ(f.paints, before + 1);
  // Switched back so that being hidden is the sole reason left for the next Refresh to raise no
  // paint.
  f.setAutoRedraw(false);
  f.Hide();
  f.Refresh();
  EXPECT_EQ(f.paints, before + 1);
}

TEST(Forms, TimersOfAnUnloadedFormNeverFire) {
  TestClock clock;
  Dialog dialog;
  dialog.Show();
  clock.advance(100);
  EXPECT_EQ(dialog.ticks, 1);
  dialog.Unload();
  // Long enough for ten more ticks at the interval of 100, had the timer outlived the unload.
  clock.advance(1000);
  EXPECT_EQ(dialog.ticks, 1);
}

TEST(Forms, TheEventLoopEndsWhenTheLastFormIsUnloaded) {
  FormRef<Dialog> ref;
  ref->Show();
  // Queued now but run once the loop below has started, so the form is unloaded from inside Run.
  QTimer::singleShot(0, [&] { ref->Unload(); });
  // A guard only: should the loop not end by itself, this ends it with 7.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(10000);
  EXPECT_EQ(forms::Run(), 0);
  EXPECT_FALSE(ref.isLoaded());
}

TEST(FormsDeathTest, EndUnloadsEverythingWithoutEvents) {
  // End holds for the rest of the process, so it runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process reports through its exit code, so the conditions are gathered into one flag
  // rather than checked with EXPECT macros, whose failures would stay in the child. gUnloads is
  // cleared just before End so that it shows whether End raised Form_Unload, and _Exit leaves
  // without running static destructors.
  EXPECT_EXIT(
      {
        FormRef<Dialog> ref;
        ref->Show();
        gUnloads = 0;
        End();
        const bool ok = ended() && !ref.isLoaded() && gUnloads == 0 && forms::Run() == 0;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace forms::testing
