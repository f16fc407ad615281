#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/forms/tests/test_form.h"
#include "platform/vbrt/runtime_error.h"

namespace forms::testing {
namespace {

TEST(Controls, PositionsAreKeptInTheContainersScale) {
  TestForm f;
  f.setScaleMode(vbTwips);
  Label l(f, "Label1");
  l.Move(2970, 4155, 2145, 255);
  EXPECT_FLOAT_EQ(l.Left(), 2970);
  EXPECT_FLOAT_EQ(l.Top(), 4155);
  EXPECT_DOUBLE_EQ(l.pixelLeft(), 198);
  EXPECT_DOUBLE_EQ(l.pixelTop(), 277);
  // Changing the container's scale keeps the place, not the numbers.
  f.setScaleMode(vbPixels);
  EXPECT_FLOAT_EQ(l.Left(), 198);
  // Fractional pixel positions read back as set.
  l.setLeft(421.667f);
  EXPECT_FLOAT_EQ(l.Left(), 421.667f);
  EXPECT_EQ(l.widget()->x(), 422);
}

TEST(Controls, SettingOneUserScaleExtentKeepsTheOther) {
  TestForm f;
  PictureBox p(f, "pctSelector");
  p.setPixelGeometry(5, 40, 410, 17);
  p.setScaleWidth(360);
  EXPECT_EQ(p.ScaleMode(), vbUser);
  EXPECT_EQ(p.ScaleWidth(), 360);
  EXPECT_EQ(p.ScaleHeight(), 17); // still the pixels it had
  PictureBox t(f, "Picture39");
  t.setPixelGeometry(0, 0, 100, 50);
  t.setScaleMode(vbTwips);
  t.setScaleHeight(10);
  EXPECT_EQ(t.ScaleWidth(), 1500); // the twips it had
}

TEST(Controls, UserScaleMapsTheClientArea) {
  TestForm f;
  PictureBox p(f, "pctGraph");
  p.setPixelGeometry(0, 0, 410, 174);
  p.setScaleWidth(101);
  p.setScaleHeight(101);
  EXPECT_EQ(p.ScaleMode(), vbUser);
  EXPECT_FLOAT_EQ(p.ScaleX(8, vbPixels), 8.0f * 101 / 410);
  EXPECT_NEAR(p.ScaleX(p.ScaleWidth(), vbUser, vbPixels), 410, 1e-3);
  EXPECT_FLOAT_EQ(f.ScaleX(15, vbTwips, vbPixels), 1);
}

TEST(Controls, SystemColoursDrawAsTheSystemsButReadBackAsSet) {
  TestForm f;
  PictureBox p(f, "Picture81");
  p.setBackColor(vbWindowBackground);
  EXPECT_EQ(p.BackColor(), static_cast<OLE_COLOR>(0x80000005));
  EXPECT_LT(p.BackColor(), 0);
  EXPECT_EQ(static_cast<uint32_t>(p.Point(1, 1)), 0xFFFFFFu); // drawn white
  EXPECT_EQ(variantToLong(p.getProperty("BackColor")), static_cast<int32_t>(0x80000005));
}

TEST(Controls, PropertiesByName) {
  TestForm f;
  Label l(f, "Label1");
  l.setForeColor(0x0000FF);
  l.setBackColor(0x00FF00);
  EXPECT_EQ(variantToLong(l.getProperty("ForeColor")), 0x0000FF);
  EXPECT_EQ(variantToLong(l.getProperty("backcolor")), 0x00FF00);
  l.setProperty("Caption", std::string("hello"));
  EXPECT_EQ(l.Caption(), "hello");
  PictureBox p(f, "Picture1");
  EXPECT_NE(std::get<int64_t>(p.getProperty("hDC")), 0);
  try {
    l.getProperty("hDC");
    FAIL() << "a label has no device context";
  } catch (const vbrt::RuntimeError& e) {
    EXPECT_EQ(e.number(), 438);
  }
}

TEST(ControlArrays, LoadCopiesTheLowestElementButStartsHidden) {
  TestForm f;
  ControlArray<Label> rows(f, "Label12");
  rows(0).setForeColor(0xABABAB);
  rows(0).setCaption("row 0");
  rows(0).setPixelGeometry(2, 0, 120, 17);
  rows.Load(1);
  EXPECT_FALSE(rows(1).Visible());
  EXPECT_EQ(rows(1).ForeColor(), 0xABABAB);
  EXPECT_EQ(rows(1).Caption(), "row 0");
  EXPECT_EQ(rows(1).Index(), 1);
  EXPECT_DOUBLE_EQ(rows(1).pixelWidth(), 120);
  EXPECT_EQ(rows.UBound(), 1);
  EXPECT_THROW(rows.Load(1), vbrt::RuntimeError);
  EXPECT_THROW(rows.Unload(0), vbrt::RuntimeError); // from the design
  rows.Unload(1);
  EXPECT_FALSE(rows.exists(1));
  EXPECT_THROW(rows(1), vbrt::RuntimeError);
  Label single(f, "Label15");
  EXPECT_THROW(single.Index(), vbrt::RuntimeError);
}

TEST(ControlArrays, HoldHundredsOfElements) {
  TestForm f;
  ControlArray<Label> swatches(f, "Label1000");
  for (int16_t i = 1; i < 400; ++i) {
    swatches.Load(i);
    swatches(i).setBackColor(i);
    swatches(i).setPixelGeometry(16 * (i % 16), 16 * (i / 16), 16, 16);
    swatches(i).setVisible(true);
  }
  EXPECT_EQ(swatches.Count(), 400);
  EXPECT_EQ(swatches(399).BackColor(), 399);
  for (int16_t i = 1; i < 400; ++i)
    swatches.Unload(i);
  EXPECT_EQ(swatches.Count(), 1);
}

TEST(ControlArrays, EventsCarryTheIndex) {
  TestForm f;
  f.Show();
  ControlArray<PictureBox> wells(f, "Picture33", {0, 1, 2});
  for (int16_t i = 0; i < 3; ++i)
    wells(i).setPixelGeometry(10 + 30 * i, 10, 25, 25);
  std::vector<int> pressed;
  wells.MouseDown = [&](int16_t Index, int16_t, int16_t, float, float) {
    pressed.push_back(Index);
  };
  click(wells(2), 5, 5);
  click(wells(0), 5, 5);
  EXPECT_EQ(pressed, (std::vector<int>{2, 0}));
}

TEST(Timers, RunOnTheTestClock) {
  TestClock clock;
  TestForm f;
  Timer t(f, "Timer1");
  int ticks = 0;
  t.TimerEvent = [&] {
    if (++ticks == 4) t.setEnabled(false);
  };
  t.setInterval(100);
  clock.advance(99);
  EXPECT_EQ(ticks, 0);
  clock.advance(1);
  EXPECT_EQ(ticks, 1);
  clock.advance(1000);
  EXPECT_EQ(ticks, 4); // the fourth tick disabled it
  t.setEnabled(true);
  clock.advance(50);
  EXPECT_EQ(ticks, 4);
  clock.advance(50);
  EXPECT_EQ(ticks, 5);
}

TEST(Errors, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
  MessageBoxScript boxes;
  TestForm f;
  f.Show();
  PictureBox p(f, "Picture1");
  p.setPixelGeometry(0, 0, 50, 50);
  int after = 0;
  p.MouseDown = [&](int16_t, int16_t, float, float) { vbrt::raiseError(vbrt::kTypeMismatch); };
  p.MouseUp = [&](int16_t, int16_t, float, float) { ++after; };
  click(p, 5, 5);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Run-time error 13: Type mismatch");
  EXPECT_EQ(after, 1);
}

TEST(ComboBoxes, SettingListIndexRaisesClick) {
  TestForm f;
  ComboBox c(f, "Combo1");
  int clicks = 0;
  c.Click = [&] { ++clicks; };
  c.AddItem("Letter");
  c.AddItem("A4");
  EXPECT_EQ(c.ListCount(), 2);
  EXPECT_EQ(c.ListIndex(), -1);
  c.setListIndex(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(c.Text(), "A4");
  c.Clear();
  EXPECT_EQ(c.ListCount(), 0);
}

TEST(Labels, CaptionBreaksAtCarriageReturns) {
  TestForm f;
  f.Show();
  Label one(f, "Label1"), two(f, "Label2");
  for (Label* l : {&one, &two}) {
    l->setPixelGeometry(0, 0, 150, 60);
    l->setBackColor(0xFFFFFF);
    l->setForeColor(0);
  }
  one.setCaption("R:255");
  two.setCaption("R:255\rG:0");
  const Snapshot a = grab(one), b = grab(two);
  // The second line of `two` puts dark pixels below the first line.
  auto darkRows = [](const Snapshot& s) {
    int last = -1;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if ((s.pixel(x, y) & 0xFF) < 128) last = y;
    return last;
  };
  EXPECT_GT(darkRows(b), darkRows(a) + 5);
}

} // namespace
} // namespace forms::testing

namespace forms::testing {
namespace {

TEST(TextBoxes, ASmallerFontFitsMoreTextAndLoadedElementsKeepIt) {
  struct F : TestForm {
    ControlArray<TextBox> box{*this, "Text1"};
  } f;
  f.Show();
  const float normal = f.box(0).FontSize();
  const int wide = f.box(0).widget()->fontMetrics().horizontalAdvance("255");
  f.box(0).setFontSize(7);
  EXPECT_EQ(f.box(0).FontSize(), 7.0f);
  EXPECT_LT(f.box(0).widget()->fontMetrics().horizontalAdvance("255"), wide);
  f.box.Load(1);
  EXPECT_EQ(f.box(1).FontSize(), 7.0f);
  EXPECT_GT(normal, 7.0f);
}

} // namespace
} // namespace forms::testing

namespace forms::testing {
namespace {

TEST(Timers, ATimerStoppedJustBeforeItsFormGoesNeverFiresAfterwards) {
  int fired = 0;
  {
    auto f = std::make_unique<TestForm>();
    Timer t(*f, "Timer1");
    t.TimerEvent = [&] { ++fired; };
    t.setInterval(1);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
    }
    t.setEnabled(false); // its timeout is already due
  }
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(30))
    processEvents();
  EXPECT_EQ(fired, 0);
}

} // namespace
} // namespace forms::testing
