#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms/tests/test_form.h"

namespace forms::testing {
namespace {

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
  EXPECT_EQ(gUnloads, 2);
  processEvents();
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
  onNextModal([&](Form& shown) {
    EXPECT_EQ(&shown, &dialog);
    ownerEnabledInside = owner.Visible() && !dialog.isUnloaded();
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
  dialog.Show(vbModal);
  EXPECT_TRUE(dialog.isUnloaded());
}

TEST(Forms, RunTimeElementsInsideOtherRunTimeElementsGoWithTheForm) {
  struct Grid : Form {
    ControlArray<PictureBox> cell{*this, "Picture1"};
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
      ReleaseCapture();
      SendMessageA(hWnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
  } f;
  f.Show();
  const float left = f.Left(), top = f.Top();
  press(f, vbLeftButton, 10, 10);
  move(f, 40, 30);
  // The pointer moved with the window: it is over the same point of it.
  release(f, vbLeftButton, 10, 10);
  EXPECT_FLOAT_EQ(f.Left(), left + 30 * 15);
  EXPECT_FLOAT_EQ(f.Top(), top + 20 * 15);
  press(f, vbRightButton, 10, 10);
  release(f, vbRightButton, 10, 10);
  EXPECT_FLOAT_EQ(f.Left(), left + 30 * 15);
}

TEST(FormsDeathTest, EndUnloadsEverythingWithoutEvents) {
  // End holds for the rest of the process, so it runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
