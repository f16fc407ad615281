#include "platform/forms/scroll_bar.h"

#include <gtest/gtest.h>

#include "platform/forms/tests/test_form.h"

namespace forms::testing {
namespace {

struct Bar : TestForm {
  ScrollBar gl2{*this, "gl2"};
  int changed = 0, done = 0;
  Bar() {
    gl2.setPixelGeometry(180, 0, 14, 108);
    gl2.setMax(232);
    gl2.setLargeChange(108);
    gl2.setSmallChange(1);
    gl2.ValueChanged = [this] { ++changed; };
    gl2.ValueChangeDone = [this] { ++done; };
  }
};

TEST(ScrollBar, ValuesSetByTheProgramStayAsSetAndRaiseNothing) {
  Bar f;
  f.gl2.setValue(57);
  EXPECT_EQ(f.gl2.Value(), 57);
  f.gl2.setValue(240); // beyond the maximum: kept
  EXPECT_EQ(f.gl2.Value(), 240);
  f.gl2.setByDispId(ScrollBar::kDispValue, 2.0);
  EXPECT_EQ(f.gl2.Value(), 2);
  f.gl2.setByDispId(ScrollBar::kDispContainerVisible, 0);
  EXPECT_FALSE(f.gl2.Visible());
  EXPECT_EQ(f.changed + f.done, 0);
}

TEST(ScrollBar, TheUsersGesturesChangeTheValueWithinRange) {
  Bar f;
  f.Show();
  EXPECT_TRUE(f.gl2.vertical());
  click(f.gl2, 7, 100); // the track below the thumb: a page down
  EXPECT_EQ(f.gl2.pixelHeight(), 108);
  EXPECT_EQ(f.gl2.Value(), 108);
  EXPECT_EQ(f.changed, 1);
  EXPECT_EQ(f.done, 1);
  f.gl2.userWheel(-1); // a notch down: three lines
  EXPECT_EQ(f.gl2.Value(), 111);
  f.gl2.userKey(vbKeyEnd);
  EXPECT_EQ(f.gl2.Value(), 232);
  f.gl2.userKey(vbKeyPageDown); // held at the maximum
  EXPECT_EQ(f.gl2.Value(), 232);
  // Dragging the thumb to the top.
  f.gl2.userPress(100);
  f.gl2.userDrag(-50);
  f.gl2.userRelease();
  EXPECT_EQ(f.gl2.Value(), 0);
  f.gl2.setMin(1);
  f.gl2.userKey(vbKeyHome);
  EXPECT_EQ(f.gl2.Value(), 1);
}

} // namespace
} // namespace forms::testing
