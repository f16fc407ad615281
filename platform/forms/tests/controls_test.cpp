/*
 * Drives the forms library as a program and its user would and checks what comes back: property
 * values, events, pixels and run-time errors. A test makes a TestForm, builds controls with the
 * form or a panel as their container, then sends clicks, keys or clock steps and reads the result,
 * at times from a Snapshot. Scripts for message boxes and file dialogs and a test clock stand in
 * for the user and for real time; where a form is used too, they are declared ahead of it and so
 * outlive it. Control colours are written blue-green-red and Snapshot pixels red-green-blue, with
 * rgbOf converting between them.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <chrono>
#include <memory>

#include "platform/forms/common_dialog.h"
#include "platform/forms/internal.h"
#include "platform/forms/tests/test_form.h"
#include "platform/vbrt/runtime_error.h"

namespace forms::testing {
namespace {

TEST(Controls, PositionsAreKeptInTheContainersScale) {
  TestForm f;
  f.setScaleMode(vbTwips);
  Label l(f, "Label1");
  // A pixel is 15 twips here, so 2970 / 15 = 198 across and 4155 / 15 = 277 down.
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
  // The widget sits on whole pixels: 421.667 is kept in the property but shown at 422.
  EXPECT_EQ(detail::shownRect(l).x(), 422);
}

// Setting one extent switches the box to vbUser, and the extent that was not set has to freeze at
// what it read in the scale before. The second box shows that this is the old scale's number and
// not the pixels: 100 pixels in twips are 1500.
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

// With one unit given, ScaleX converts from that unit into the box's own scale: 8 pixels of 410
// that span 101 units come to about 1.97 units. With two units it converts from the first to the
// second, so the full 101 units lead back to 410 pixels.
TEST(Controls, UserScaleMapsTheClientArea) {
  TestForm f;
  PictureBox p(f, "pctGraph");
  p.setPixelGeometry(0, 0, 410, 174);
  p.setScaleWidth(101);
  p.setScaleHeight(101);
  EXPECT_EQ(p.ScaleMode(), vbUser);
  EXPECT_FLOAT_EQ(p.ScaleX(8, vbPixels), 8.0f * 101 / 410);
  // The way back goes through a fraction, so the result is compared within a tolerance.
  EXPECT_NEAR(p.ScaleX(p.ScaleWidth(), vbUser, vbPixels), 410, 1e-3);
  EXPECT_FLOAT_EQ(f.ScaleX(15, vbTwips, vbPixels), 1);
}

TEST(Controls, SystemColoursDrawAsTheSystemsButReadBackAsSet) {
  TestForm f;
  PictureBox p(f, "Picture81");
  p.setBackColor(vbWindowBackground);
  EXPECT_EQ(p.BackColor(), static_cast<OLE_COLOR>(0x80000005));
  // A system colour has its top bit set and so is negative as a signed OLE_COLOR. The property
  // must hand back that number unresolved; it is turned into a real colour for drawing, which is
  // what Point reads.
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
  // Names match whatever their case.
  EXPECT_EQ(variantToLong(l.getProperty("backcolor")), 0x00FF00);
  l.setProperty("Caption", std::string("hello"));
  EXPECT_EQ(l.Caption(), "hello");
  PictureBox p(f, "Picture1");
  // std::get throws when the variant holds another type, so this also pins the handle to a 64-bit
  // integer.
  EXPECT_NE(std::get<int64_t>(p.getProperty("hDC")), 0);
  // A property the control does not have must raise error 438. FAIL covers the case where the call
  // simply returns, which would otherwise pass unnoticed.
  try {
    l.getProperty("hDC");
    FAIL() << "a label has no device context";
  } catch (const vbrt::RuntimeError& e) {
    EXPECT_EQ(e.number(), 438);
  }
}

// Both boxes cover the same square, so the one on top must take the click and also show its
// colour. The click is aimed at B's coordinates in each step, yet reaches A whenever A lies above.
TEST(Controls, ZOrderDecidesWhichOverlappingControlTakesTheClick) {
  TestForm f;
  PictureBox a(f, "A"), b(f, "B"); // b made last: on top
  a.setPixelGeometry(10, 10, 50, 50);
  b.setPixelGeometry(10, 10, 50, 50);
  a.setBackColor(0x0000FF);
  b.setBackColor(0x00FF00);
  f.Show();
  std::string pressed;
  a.MouseDown = [&](int16_t, int16_t, float, float) { pressed = "A"; };
  b.MouseDown = [&](int16_t, int16_t, float, float) { pressed = "B"; };
  struct Step {
    Control* control;
    int16_t position;
    const char* expected;
  };
  // The steps build on one another: B starts on top, A goes to the front (0), A goes to the back
  // (1), then B goes to the back. The expected names alternate, so a click that reached neither
  // box would leave the last name standing and fail.
  const Step steps[] = {{nullptr, 0, "B"}, {&a, 0, "A"}, {&a, 1, "B"}, {&b, 1, "A"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.expected);
    if (s.control) s.control->ZOrder(s.position);
    click(b, 20, 20);
    EXPECT_EQ(pressed, s.expected);
    // Point (20, 20) in a box placed at (10, 10) is (30, 30) on the form.
    EXPECT_EQ(grab(f).pixel(30, 30), rgbOf(pressed == "A" ? 0x0000FF : 0x00FF00));
  }
}

// The expected order A, C, B matches neither the order of creation (C, A, B) nor the order across
// the form (A, B, C). TabIndex alone explains it, and it counts through the whole form, a box
// inside a panel included.
TEST(Controls, TheTabKeyFollowsTabIndex) {
  struct F : TestForm {
    // The panel has to be declared before the text box inside it: members are built in the order
    // of declaration, and TextB takes the panel as its container.
    PictureBox panel{*this, "Picture24"};
    TextBox c{*this, "TextC"}, a{*this, "TextA"};
    TextBox b{panel, "TextB"}; // inside a panel
    F() {
      panel.setPixelGeometry(0, 60, 200, 40);
      a.setPixelGeometry(0, 0, 40, 20);
      b.setPixelGeometry(50, 0, 40, 20);
      c.setPixelGeometry(100, 0, 40, 20);
      a.setTabIndex(0);
      c.setTabIndex(1);
      b.setTabIndex(2);
    }
  } f;
  f.Show();
  focus(f.a);
  std::vector<std::string> order;
  for (int i = 0; i < 2; ++i) {
    keyTap(f, vbKeyTab);
    order.push_back(f.ActiveControl() ? f.ActiveControl()->Name() : "none");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"TextC", "TextB"}));
}

TEST(Controls, AControlMovedToAnotherContainerKeepsItsPlaceThere) {
  TestForm f;
  PictureBox panel(f, "Picture16");
  panel.setPixelGeometry(40, 30, 100, 100);
  panel.setScaleMode(vbTwips);
  Label l(f, "Label14");
  l.setPixelGeometry(10, 5, 20, 10);
  // The numbers stay and their unit changes: a Left of 10 pixels becomes 10 twips, less than one
  // pixel. The widget must move to the new host along with the property.
  l.setContainer(panel);
  EXPECT_EQ(&l.GetContainer(), static_cast<Container*>(&panel));
  EXPECT_EQ(detail::hostOf(l), panel.widget());
  // Left and Top keep their numbers, now in the panel's twips.
  EXPECT_FLOAT_EQ(l.Left(), 10);
  EXPECT_FLOAT_EQ(l.Top(), 5);
  // In the panel's scale 150 / 15 = 10 and 300 / 15 = 20 pixels, counted from the panel's corner
  // and not the form's.
  l.Move(150, 300);
  EXPECT_EQ(detail::shownRect(l).topLeft(), QPoint(10, 20));
}

// With no answer queued, a box is answered with its default button: the first one, or the second
// with vbDefaultButton2, which is Cancel beside OK and No beside Yes.
TEST(Dialogs, MessageBoxesAreRecordedAndAnswered) {
  MessageBoxScript boxes;
  struct Case {
    int32_t buttons;
    int16_t expected;
  };
  const Case defaults[] = {{vbOKOnly | vbInformation, vbOK},
                           {vbOKCancel | vbExclamation, vbOK},
                           {vbOKCancel | vbDefaultButton2, vbCancel},
                           {vbYesNo | vbDefaultButton2, vbNo}};
  for (const Case& c : defaults) {
    SCOPED_TRACE(c.buttons);
    EXPECT_EQ(MsgBox("Save changes?", c.buttons, "Palette"), c.expected);
  }
  // The default of this box would be OK, so getting Cancel shows that the queued answer was taken.
  boxes.answer(vbCancel);
  EXPECT_EQ(MsgBox("Help File Not Found!", vbOKCancel | vbInformation), vbCancel);
  // Four boxes from the loop and this one; the size is asserted first because the indexes below
  // rely on it.
  ASSERT_EQ(boxes.shown().size(), 5u);
  EXPECT_EQ(boxes.shown()[0].title, "Palette");
  EXPECT_EQ(boxes.shown()[4].prompt, "Help File Not Found!");
  EXPECT_EQ(boxes.shown()[4].title, AppTitle()); // no title: the program's
  EXPECT_EQ(boxes.shown()[4].buttons, vbOKCancel | vbInformation);
}

TEST(Dialogs, TheFileDialogShowsWhatItWasGivenAndHandsBackTheChoice) {
  FileDialogScript dialogs;
  TestForm f;
  CommonDialog cd(f, "CommonDialog1");
  cd.DialogTitle = "Save Palette";
  cd.FileName = "visibone2.pal";
  cd.InitDir = "/tmp/Palettes";
  cd.Filter = "Palette (*.pal)|*.pal|All files (*.*)|*.*";
  cd.FilterIndex = 1;
  // The choice is queued before the dialog opens, since ShowSave takes it and returns at once with
  // the path, the last part of the path as FileTitle, and the filter picked.
  dialogs.choose("/tmp/Palettes/Mine.pal", 2);
  cd.ShowSave();
  EXPECT_EQ(cd.FileName, "/tmp/Palettes/Mine.pal");
  EXPECT_EQ(cd.FileTitle, "Mine.pal");
  EXPECT_EQ(cd.FilterIndex, 2);
  // Cancelled: the name stays, or error 32755 when asked for.
  dialogs.cancel();
  cd.ShowOpen();
  EXPECT_EQ(cd.FileName, "/tmp/Palettes/Mine.pal");
  // CancelError changes how a cancel is reported and not what it leaves behind: without it the
  // call returns with FileName untouched, with it the call raises 32755.
  cd.CancelError = true;
  try {
    cd.ShowOpen(); // nothing queued: cancelled
    FAIL() << "a cancelled dialog raises with CancelError";
  } catch (const vbrt::RuntimeError& e) {
    EXPECT_EQ(e.number(), 32755);
  }
  // Cancelled dialogs are recorded too: one save and two opens.
  ASSERT_EQ(dialogs.shown().size(), 3u);
  // The record holds what the dialog was given when it opened, so it still shows filter 1 and the
  // old file name although the choice has since replaced both in the control.
  const ShownFileDialog& first = dialogs.shown()[0];
  EXPECT_TRUE(first.save);
  EXPECT_EQ(first.title, "Save Palette");
  EXPECT_EQ(first.fileName, "visibone2.pal");
  EXPECT_EQ(first.initDir, "/tmp/Palettes");
  EXPECT_EQ(first.filter, "Palette (*.pal)|*.pal|All files (*.*)|*.*");
  EXPECT_EQ(first.filterIndex, 1);
  EXPECT_FALSE(dialogs.shown()[1].save);
}

TEST(Controls, ShapesLinesAndLabelsDrawOverTheirContainer) {
  TestForm f; // back colour 0x404040
  Shape circle(f, "Shape1"), box(f, "Shape2");
  circle.setPixelGeometry(10, 10, 40, 40);
  circle.setShape(vbShapeCircle);
  circle.setFillStyle(vbFSSolid);
  circle.setFillColor(0x0000FF);
  circle.setBorderColor(0x0000FF);
  box.setPixelGeometry(60, 10, 40, 40);
  box.setShape(vbShapeRoundedRectangle);
  box.setBorderColor(0x00FF00);
  box.setBorderWidth(2);
  Line line(f, "Line1");
  line.setX1(110);
  line.setY1(30);
  line.setX2(190);
  line.setY2(30);
  line.setBorderColor(0xFF0000);
  Label clear(f, "Label1"), solid(f, "Label2");
  clear.setPixelGeometry(10, 100, 40, 20);
  // The white back colour set next must have no effect while the label is transparent; the probe
  // at (45, 115) expects the form's grey.
  clear.setBackStyle(vbTransparent);
  clear.setBackColor(0xFFFFFF);
  solid.setPixelGeometry(60, 100, 40, 20);
  solid.setBackColor(0xFFFFFF);
  f.Show();
  const Snapshot s = grab(f);
  struct Probe {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
  const uint32_t form = rgbOf(0x404040);
  // Places are in the form's pixels. The circle fills the box from 10 to 50 around (30, 30), so
  // (11, 11) lies in the box but outside the curve. The line runs along y = 30, and y = 33 is
  // clear of it.
  const Probe probes[] = {{"circle's fill", 30, 30, 0xFF0000},
                          {"outside the circle, in its box", 11, 11, form},
                          {"rounded box's border", 80, 11, 0x00FF00},
                          {"rounded box, not filled", 80, 30, form},
                          {"line", 150, 30, 0x0000FF},
                          {"beside the line", 150, 33, form},
                          {"transparent label", 45, 115, form},
                          {"opaque label", 95, 115, 0xFFFFFF}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(s.pixel(p.x, p.y), p.rgb);
  }
  EXPECT_EQ(variantToLong(line.getProperty("X2")), 190);
}

TEST(ControlArrays, LoadCopiesTheLowestElementButStartsHidden) {
  TestForm f;
  // Made without a list of indexes, the array starts with element 0 alone, which counts as coming
  // from the design.
  ControlArray<Label> rows(f, "Label12");
  rows(0).setForeColor(0xABABAB);
  rows(0).setCaption("row 0");
  rows(0).setPixelGeometry(2, 0, 120, 17);
  // The new element takes over colour, caption and size from element 0, but must be made visible
  // by the program.
  rows.Load(1);
  EXPECT_FALSE(rows(1).Visible());
  EXPECT_EQ(rows(1).ForeColor(), 0xABABAB);
  EXPECT_EQ(rows(1).Caption(), "row 0");
  EXPECT_EQ(rows(1).Index(), 1);
  EXPECT_DOUBLE_EQ(rows(1).pixelWidth(), 120);
  EXPECT_EQ(rows.UBound(), 1);
  // An index in use cannot be loaded again, and an element from the design cannot be unloaded;
  // both raise an error.
  EXPECT_THROW(rows.Load(1), vbrt::RuntimeError);
  EXPECT_THROW(rows.Unload(0), vbrt::RuntimeError); // from the design
  rows.Unload(1);
  EXPECT_FALSE(rows.exists(1));
  EXPECT_THROW(rows(1), vbrt::RuntimeError);
  Label single(f, "Label15");
  // A control outside an array has no index, and asking for it raises an error where a made-up 0
  // could be taken for a real element.
  EXPECT_THROW(single.Index(), vbrt::RuntimeError);
}

TEST(ControlArrays, HoldHundredsOfElements) {
  TestForm f;
  ControlArray<Label> swatches(f, "Label1000");
  for (int16_t i = 1; i < 400; ++i) {
    swatches.Load(i);
    swatches(i).setBackColor(i);
    // Sixteen to a row: element 399 is 24 * 16 + 15, which puts it at (240, 384).
    swatches(i).setPixelGeometry(16 * (i % 16), 16 * (i / 16), 16, 16);
    swatches(i).setVisible(true);
  }
  // Elements 1 to 399 and the one from the design.
  EXPECT_EQ(swatches.Count(), 400);
  EXPECT_EQ(swatches(399).BackColor(), 399);
  for (int16_t i = 1; i < 400; ++i)
    swatches.Unload(i);
  EXPECT_EQ(swatches.Count(), 1);
}

TEST(ControlArrays, HoldAsManyElementsAsTheirIndexesReach) {
  TestForm f;
  ControlArray<Label> swatches(f, "Label1000");
  // The counter is an int because an int16_t could not pass 32767, and the loop would have no way
  // to end.
  for (int i = 1; i <= 32767; ++i)
    swatches.Load(static_cast<int16_t>(i));
  EXPECT_EQ(swatches.UBound(), 32767);
  EXPECT_EQ(swatches.indexes().size(), 32768u);
  EXPECT_EQ(swatches(32767).Name(), "Label1000");
  // Takes away what Load added and keeps element 0 from the design.
  swatches.unloadRunTime();
  EXPECT_EQ(swatches.indexes(), std::vector<int16_t>{0});
  // Indexes may have gaps: with 0 and 32767 loaded, UBound is 32767 while Count is 2.
  swatches.Load(32767); // every index free again
  EXPECT_EQ(swatches.UBound(), 32767);
  EXPECT_EQ(swatches.Count(), 2);
}

TEST(ControlArrays, EventsCarryTheIndex) {
  TestForm f;
  f.Show();
  ControlArray<PictureBox> wells(f, "Picture33", {0, 1, 2});
  for (int16_t i = 0; i < 3; ++i)
    wells(i).setPixelGeometry(10 + 30 * i, 10, 25, 25);
  std::vector<int> pressed;
  // One handler on the array serves its elements, with the element's index put in front of the
  // usual arguments.
  wells.MouseDown = [&](int16_t Index, int16_t, int16_t, float, float) {
    pressed.push_back(Index);
  };
  // Clicked out of order, so that the recorded indexes cannot come from a mere count.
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
    // Disables the timer at the fourth tick exactly, so the fifth, after it is enabled again,
    // leaves it running.
    if (++ticks == 4) t.setEnabled(false);
  };
  t.setInterval(100);
  clock.advance(99);
  EXPECT_EQ(ticks, 0);
  clock.advance(1);
  EXPECT_EQ(ticks, 1);
  // There is room for ten more ticks in this step, but the handler stops the timer after three of
  // them. The clock must therefore look at the timer again after each tick.
  clock.advance(1000);
  EXPECT_EQ(ticks, 4); // the fourth tick disabled it
  // Time spent disabled is not owed: the next tick comes a full interval of 100 after enabling,
  // neither at once nor after 50.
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
  // The error is thrown inside a mouse event, so the runtime has to catch it there and turn it
  // into a message box; the release that follows must still be delivered.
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
  // Choosing an entry from code raises Click as a user's choice does. The count of 1 also shows
  // that the two AddItem calls raised none.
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
  // The margin of 5 rows asks for a real second line, more than the small differences between
  // glyphs.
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
  // Measured with the widget's own font, so that a size kept in the property but not passed on to
  // the widget would be noticed.
  const int wide = f.box(0).widget()->fontMetrics().horizontalAdvance("255");
  f.box(0).setFontSize(7);
  EXPECT_EQ(f.box(0).FontSize(), 7.0f);
  EXPECT_LT(f.box(0).widget()->fontMetrics().horizontalAdvance("255"), wide);
  f.box.Load(1);
  EXPECT_EQ(f.box(1).FontSize(), 7.0f);
  // Holds the test's premise: the size before was larger than 7, or the narrower text would prove
  // nothing.
  EXPECT_GT(normal, 7.0f);
}

// A text box, and another to take the focus from it.
struct TwoBoxes : TestForm {
  TextBox box{*this, "Text1"};
  TextBox other{*this, "Text2"};
};

// A number the program writes into a box without the focus is drawn by the box
// until the line edit needs the text; it must look exactly as the line edit
// draws it, at every size, and whatever does not fit is left to the line edit.
TEST(TextBoxes, ANumberWrittenIntoABoxWithoutTheFocusLooksAsTheLineEditDrawsIt) {
  TwoBoxes f;
  f.other.setPixelGeometry(0, 120, 40, 19);
  f.Show();
  focus(f.other);
  struct Case {
    const char* text;
    int width, height;
    float points;
    bool held; // drawn by the box until the line edit needs it
  };
  // Digits alone are held by the box; a letter, a sign, a leading space or an empty text goes to
  // the line edit at once.
  const Case cases[] = {
      {"0", 40, 19, 8.25f, true},    {"7", 25, 19, 8.25f, true},
      {"255", 40, 19, 8.25f, true},  {"100", 28, 30, 12.0f, true},
      {"1111", 60, 16, 8.25f, true}, {"16777215", 30, 19, 8.25f, true}, // wider than the box
      {"12a", 40, 19, 8.25f, false}, {"-5", 40, 19, 8.25f, false},
      {" 42", 40, 19, 8.25f, false}, {"", 40, 19, 8.25f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.box.setPixelGeometry(10, 10, c.width, c.height);
    f.box.setFontSize(c.points);
    // Moving the focus in and out leaves "3" in the line edit at the start of the case. No case
    // writes "3", so a line edit whose text differs from the new one shows that the box is holding
    // it.
    f.box.setText("3");
    focus(f.box);
    focus(f.other);
    processEvents();
    auto* line = static_cast<QLineEdit*>(f.box.widget());
    int changes = 0;
    // Set after the preparation, so that only the writes under test are counted.
    f.box.Change = [&] { ++changes; };
    f.box.setText(c.text);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.box.Text(), c.text);
    EXPECT_EQ(line->text() != QString(c.text), c.held);
    const Snapshot drawn = grab(f.box);
    f.box.setText(c.text);
    EXPECT_EQ(changes, 1) << "the same text again is no change";
    // Reading the selection hands the text to the line edit, which then draws.
    EXPECT_EQ(f.box.SelLength(), 0);
    EXPECT_EQ(line->text(), QString(c.text));
    // The first picture was taken before the handover and this one after it; they must match pixel
    // for pixel, and the handover must not raise Change.
    EXPECT_EQ(grab(f.box), drawn);
    EXPECT_EQ(changes, 1);
    // The handler refers to this round's counter, which is gone when the next round writes its
    // "3".
    f.box.Change = nullptr;
  }
}

// Whatever reaches a box that holds a number finds it in the line edit, placed
// where the line edit's own paint puts it, not where an earlier, longer text
// had scrolled it: a click at the left puts the cursor before the first digit.
TEST(TextBoxes, AClickAndTypingReachAHeldNumberAsTheLineEditShowsIt) {
  TwoBoxes f;
  f.box.setPixelGeometry(10, 10, 40, 19);
  f.other.setPixelGeometry(10, 60, 40, 19);
  f.box.setText("1234567890123");
  f.Show();
  focus(f.box);
  // Thirteen digits do not fit in 40 pixels, so the cursor at the end leaves the line edit
  // scrolled.
  f.box.setSelStart(13); // scrolled to its end
  processEvents();
  focus(f.other);
  processEvents();
  f.box.setText("25");
  int changes = 0;
  f.box.Change = [&] { ++changes; };
  click(f.box, 3, 9);
  EXPECT_EQ(f.box.SelStart(), 0);
  EXPECT_EQ(f.box.SelLength(), 0);
  // With the cursor before the first digit, typing 5 into 25 gives 525; at the end it would give
  // 255. The one Change comes from the typing and not from the click that handed the text over.
  typeText(f, "5");
  EXPECT_EQ(f.box.Text(), "525");
  EXPECT_EQ(changes, 1);
  // Right of the last digit, so the cursor goes behind all three.
  click(f.box, 36, 9);
  EXPECT_EQ(f.box.SelStart(), 3);
}

} // namespace
} // namespace forms::testing

namespace forms::testing {
namespace {

// Runs on real time, without a TestClock, because it is about a timeout that Qt already owes when
// the timer is stopped. The counter is declared outside the inner block, so a late call would
// still have something valid to count on.
TEST(Timers, ATimerStoppedJustBeforeItsFormGoesNeverFiresAfterwards) {
  int fired = 0;
  {
    auto f = std::make_unique<TestForm>();
    Timer t(*f, "Timer1");
    t.TimerEvent = [&] { ++fired; };
    t.setInterval(1);
    const auto start = std::chrono::steady_clock::now();
    // Waits without handling events: the interval of 1 ms runs out long before 20 ms, but the
    // timeout stays undelivered.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
    }
    t.setEnabled(false); // its timeout is already due
  }
  // The timer and then its form are gone by now; handling events for a while gives a leftover
  // timeout its chance to arrive.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(30))
    processEvents();
  EXPECT_EQ(fired, 0);
}

} // namespace
} // namespace forms::testing
