/*
 * Drives a scroll bar on a test form in two ways, by property calls as a program makes them and by
 * gestures as a user makes them. Calls keep values outside the range and raise no event, while
 * gestures stop at the ends of the range and report through the two handlers, whose runs the
 * fixture counts.
 */
#include "platform/forms/scroll_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

#include "platform/forms/tests/test_form.h"
#include "platform/vbrt/runtime_error.h"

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
  // Both counts only grow, so a zero sum shows that neither handler ran.
  EXPECT_EQ(f.changed + f.done, 0);
}

TEST(ScrollBar, TheUsersGesturesChangeTheValueWithinRange) {
  Bar f;
  f.Show();
  EXPECT_TRUE(f.gl2.vertical());
  // The page is the large change, 108, so the value goes from 0 to 108.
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
  // The value is at its maximum, so the press at 100 finds the thumb at the low end; the drag to
  // -50 leaves the bar, yet the value stops at 0.
  f.gl2.userDrag(-50);
  f.gl2.userRelease();
  EXPECT_EQ(f.gl2.Value(), 0);
  f.gl2.setMin(1);
  f.gl2.userKey(vbKeyHome);
  EXPECT_EQ(f.gl2.Value(), 1);
}

TEST(ScrollBar, PropertiesByTheirDispatchIds) {
  Bar f;
  struct Case {
    int32_t dispId;
    double set;
    double read;
  };
  // The cases share one bar, so their order matters: the last one makes it visible again for the
  // check after the loop. A fraction is dropped (57.4 reads 57), and -5 stays though it is below
  // the minimum.
  const Case cases[] = {
      {ScrollBar::kDispValue, 57.4, 57},        {ScrollBar::kDispValue, -5, -5},
      {ScrollBar::kDispMax, 340, 340},          {ScrollBar::kDispMin, 1, 1},
      {ScrollBar::kDispLargeChange, 16, 16},    {ScrollBar::kDispSmallChange, 16, 16},
      {ScrollBar::kDispContainerVisible, 0, 0}, {ScrollBar::kDispContainerVisible, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dispId);
    f.gl2.setByDispId(c.dispId, c.set);
    EXPECT_EQ(f.gl2.getByDispId(c.dispId), c.read);
  }
  EXPECT_TRUE(f.gl2.Visible());
  EXPECT_THROW(f.gl2.setByDispId(0x68030099, 1), vbrt::RuntimeError);
  EXPECT_THROW(f.gl2.setByDispId(ScrollBar::kDispLargeChange, 0), vbrt::RuntimeError);
}

TEST(ScrollBar, TheMouseWheelScrollsThreeLinesANotch) {
  Bar f;
  f.Show();
  f.gl2.setValue(100);
  auto wheel = [&](int delta) {
    const QPointF at(7, 50);
    QWheelEvent e(at, f.gl2.widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.gl2.widget(), &e);
  };
  wheel(-120); // towards the end
  EXPECT_EQ(f.gl2.Value(), 103);
  // Qt counts 120 to a notch, so 240 is two notches, six lines back from 103 to 97, yet one event
  // raises each handler once.
  wheel(240);
  EXPECT_EQ(f.gl2.Value(), 97);
  EXPECT_EQ(f.changed, 2);
  EXPECT_EQ(f.done, 2);
}

} // namespace
} // namespace forms::testing
