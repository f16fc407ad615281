/*
 * Checks dragging between controls with simulated presses, moves and releases. A drag starts from
 * a MouseDown handler that calls Drag, or by itself on a control in automatic mode; the control
 * under the pointer then gets DragOver and, on release, DragDrop with the source as argument.
 * Handlers write down what reaches them, and the tests compare those records.
 */
#include <gtest/gtest.h>

#include "platform/forms/tests/test_form.h"
#include "platform/gdi/gdi.h"

namespace forms::testing {
namespace {

// The swatch has different fore and back colours, so a target shows which one it read. Picture1
// needs no handler to be dragged.
struct Wells : TestForm {
  Label swatch{*this, "Label1000"};
  PictureBox well{*this, "Picture33"};
  PictureBox current{*this, "Picture1"};
  std::vector<std::string> log;
  Wells() {
    swatch.setPixelGeometry(5, 5, 16, 16);
    swatch.setBackColor(0x112233);
    swatch.setForeColor(0x445566);
    well.setPixelGeometry(50, 5, 25, 43);
    current.setPixelGeometry(100, 5, 40, 40);
    current.setBackColor(0x0000FF);
    current.setDragMode(vbAutomatic);
  }
};

TEST(Drag, ALabelDroppedOnAPictureBoxArrivesAsTheSource) {
  Wells f;
  f.Show();
  f.swatch.MouseDown = [&](int16_t, int16_t, float, float) { f.swatch.Drag(vbBeginDrag); };
  Control* source = nullptr;
  // Neither of the swatch's colours, so a drop that did not arrive fails the check.
  OLE_COLOR colour = -1;
  f.well.DragDrop = [&](Control& Source, float X, float Y) {
    source = &Source;
    // The target asks whether the source is a label and reads its colours.
    colour = std::string(Source.TypeName()) == "Label"
                 ? variantToLong(Source.getProperty("ForeColor"))
                 : variantToLong(Source.getProperty("BackColor"));
    f.log.push_back("drop " + std::to_string(int(X)) + "," + std::to_string(int(Y)));
  };
  dragAndDrop(f.swatch, f.well, 10, 20);
  EXPECT_EQ(source, &f.swatch);
  EXPECT_EQ(colour, 0x445566);
  EXPECT_EQ(f.log, (std::vector<std::string>{"drop 10,20"}));
  EXPECT_FALSE(dragActive());
}

TEST(Drag, AutomaticSourcesStartOnThePressWithTheDragCursor) {
  Wells f;
  f.Show();
  // The box is destroyed when the lambda returns; the picture taken from it has to live on by
  // itself.
  Picture icon = [&] {
    PictureBox p(f, "iconHolder");
    p.setPixelGeometry(0, 0, 32, 32);
    p.setAutoRedraw(true);
    return p.Image();
  }();
  f.current.setDragIcon(icon);
  int downs = 0;
  f.current.MouseDown = [&](int16_t, int16_t, float, float) { ++downs; };
  std::vector<std::string> drops;
  f.current.DragDrop = [&](Control& s, float, float) { drops.push_back("self " + s.Name()); };
  f.well.DragDrop = [&](Control& s, float, float) { drops.push_back("well " + s.Name()); };
  press(f.current, vbLeftButton, 5, 5);
  EXPECT_TRUE(dragActive());
  EXPECT_EQ(dragCursorSize(), (std::pair<int, int>{32, 32}));
  release(f.current, vbLeftButton, 5, 5); // dropped on itself
  // In automatic mode the press starts the drag and is not passed on as MouseDown.
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(drops, (std::vector<std::string>{"self Picture1"}));
  dragAndDrop(f.current, f.well, 3, 3);
  EXPECT_EQ(drops.back(), "well Picture1");
}

TEST(Drag, OverEventsEnterAndLeaveAndCancelDropsNothing) {
  Wells f;
  f.Show();
  f.swatch.MouseDown = [&](int16_t, int16_t, float, float) { f.swatch.Drag(vbBeginDrag); };
  std::vector<int> states;
  f.well.DragOver = [&](Control& s, float, float, int16_t state) {
    // Noted before the cancel, which may raise vbLeave from inside this call. The first move gives
    // vbEnter, the second vbOver and the cancel vbLeave, so the release finds no drag to drop.
    states.push_back(state);
    if (state == vbOver) s.Drag(vbDragCancel); // the target ends the drag
  };
  int drops = 0;
  f.well.DragDrop = [&](Control&, float, float) { ++drops; };
  press(f.swatch, vbLeftButton, 2, 2);
  move(f.well, 5, 5);
  move(f.well, 6, 6);
  release(f.well, vbLeftButton, 6, 6);
  EXPECT_EQ(states, (std::vector<int>{vbEnter, vbOver, vbLeave}));
  EXPECT_EQ(drops, 0);
}

TEST(Drag, TheDropGoesToTheShapedControlWhoseRegionHoldsThePoint) {
  Wells f;
  // Both boxes cover the same rectangle, but their regions leave x 0 to 39 to the lower and 60 to
  // 99 to the upper. A drop at x = 20, though given in the upper box's coordinates, must pass
  // through to the lower.
  PictureBox lower(f, "facet0"), upper(f, "facet1");
  lower.setPixelGeometry(0, 60, 100, 80);
  upper.setPixelGeometry(0, 60, 100, 80);
  SetWindowRgn(lower.hWnd(), gdi::CreateRectRgn(0, 0, 40, 80), 1);
  SetWindowRgn(upper.hWnd(), gdi::CreateRectRgn(60, 0, 100, 80), 1);
  f.Show();
  std::string hit;
  lower.DragDrop = [&](Control&, float, float) { hit = "lower"; };
  upper.DragDrop = [&](Control&, float, float) { hit = "upper"; };
  dragAndDrop(f.current, upper, 20, 20);
  EXPECT_EQ(hit, "lower");
  dragAndDrop(f.current, upper, 80, 20);
  EXPECT_EQ(hit, "upper");
}

} // namespace
} // namespace forms::testing
