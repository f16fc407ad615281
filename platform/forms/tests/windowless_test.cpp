// Labels, images, shapes and lines have no window: their container draws
// them in z-order and finds them under the mouse, for presses, captures,
// clicks, drops and tooltips.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "platform/forms/internal.h"
#include "platform/forms/tests/test_form.h"

namespace forms::testing {
namespace {

// Two labels and a shape over each other inside a picture box.
struct Stack : TestForm {
  // Declaration order matters here: the labels and the shape take the panel as their container, so
  // it must exist first, and a control made later lies above one made earlier, which puts upper
  // over lower and frame over both.
  PictureBox panel{*this, "Picture16"};
  Label lower{panel, "Label1"}, upper{panel, "Label2"};
  Shape frame{panel, "Shape1"};
  Recorder log;
  Stack() {
    panel.setPixelGeometry(20, 20, 150, 100);
    lower.setPixelGeometry(10, 10, 60, 40);
    upper.setPixelGeometry(40, 10, 60, 40); // overlaps lower from x 40 to 70
    frame.setPixelGeometry(0, 0, 150, 100); // over both; shapes take no mouse
    lower.setBackColor(0x0000FF);
    upper.setBackColor(0x00FF00);
    // The shape is left out because it takes no mouse, so it would have nothing to record.
    for (Control* c : std::initializer_list<Control*>{&panel, &lower, &upper})
      log.hook(*c);
    Show();
  }
};

// With y 20 in the panel both labels see y 10. At x 50 the press is 40 into lower, which starts at
// 10, and 10 into upper, which starts at 40, so the logged x alone tells which label's coordinates
// were used.
TEST(Windowless, TheTopmostShownControlUnderThePointerTakesThePress) {
  Stack f;
  struct Case {
    const char* what;
    // Changes add up, since one form serves the whole table: upper stays hidden once hidden, so
    // disabling lower afterwards leaves no label to take the press and it falls to the panel.
    // Reordering the cases changes what they expect.
    std::function<void()> change;
    float x; // in the panel, at y 20
    const char* expected;
  };
  const Case cases[] = {
      {"only the lower there", [] {}, 20, "Label1 down 1 0 10,10"},
      {"where they overlap, the later made", [] {}, 50, "Label2 down 1 0 10,10"},
      {"the lower brought to the front", [&] { f.lower.ZOrder(0); }, 50, "Label1 down 1 0 40,10"},
      {"and sent to the back again", [&] { f.lower.ZOrder(1); }, 50, "Label2 down 1 0 10,10"},
      {"the upper hidden", [&] { f.upper.setVisible(false); }, 50, "Label1 down 1 0 40,10"},
      {"the lower disabled: its container's", [&] { f.lower.setEnabled(false); }, 50,
       "Picture16 down 1 0 50,20"},
      {"outside both", [] {}, 120, "Picture16 down 1 0 120,20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Cleared after the change and before the press, so that entry 0 is the press itself; the
    // recorder already drops moves made without a button.
    f.log.log.clear();
    press(f.panel, vbLeftButton, c.x, 20);
    release(f.panel, vbLeftButton, c.x, 20);
    // Stops the test here when nothing was logged, because the next line reads the first entry.
    ASSERT_FALSE(f.log.log.empty());
    EXPECT_EQ(f.log.log[0], c.expected);
  }
}

TEST(Windowless, TheyAreDrawnInTheirOrderClippedToTheirRectangles) {
  Stack f;
  f.upper.setCaption("a caption far longer than the label is wide");
  f.upper.setForeColor(0xFFFFFF);
  // Takes panel coordinates and adds the panel's offset of 20 in the form. Each call grabs the
  // form again, so it sees the state after the latest change.
  const auto at = [&](int x, int y) { return grab(f).pixel(20 + x, 20 + y); };
  // The point (20,30) is in lower only; (45,45) is in the strip from x 40 to 70 that both labels
  // cover, so its colour shows which one was drawn last.
  EXPECT_EQ(at(20, 30), rgbOf(0x0000FF));
  EXPECT_EQ(at(45, 45), rgbOf(0x00FF00)); // the later made above
  f.lower.ZOrder(0);
  processEvents();
  EXPECT_EQ(at(45, 45), rgbOf(0x0000FF));
  // The upper label ends at x 100, so a caption drawn without clipping could run on to x 130.
  EXPECT_EQ(at(130, 20), rgbOf(f.panel.BackColor())); // the caption stays inside its label
}

// Two images share one rectangle and swap visibility during the press. Each later event must still
// carry index 0, the image that was pressed, although that image is hidden by then.
TEST(Windowless, ThePressedControlKeepsTheMouseEvenWhenItHidesItself) {
  TestForm f;
  ControlArray<Image> button(f, "Image17", {0, 1});
  Label beside(f, "Label3");
  Recorder log;
  for (int16_t i = 0; i <= 1; ++i)
    button(i).setPixelGeometry(10, 10, 30, 20);
  button(1).setVisible(false);
  beside.setPixelGeometry(60, 10, 40, 20);
  log.hook(beside);
  button.MouseDown = [&](int16_t i, int16_t, int16_t, float, float) {
    log.log.push_back("down " + std::to_string(i));
    button(0).setVisible(false); // the pressed picture takes its place
    button(1).setVisible(true);
  };
  button.MouseMove = [&](int16_t i, int16_t b, int16_t, float x, float) {
    // Moves without a button are skipped, as in Recorder, so the pointer's arrival before the
    // press adds no line.
    if (b) log.log.push_back("move " + std::to_string(i) + " " + std::to_string(int(x)));
  };
  button.MouseUp = [&](int16_t i, int16_t, int16_t, float x, float) {
    log.log.push_back("up " + std::to_string(i) + " " + std::to_string(int(x)));
  };
  button.Click = [&](int16_t i) { log.log.push_back("click " + std::to_string(i)); };
  f.Show();
  press(button(0), vbLeftButton, 5, 5);
  // The label starts at x 60 and the button at 10, so x 5 in the label is 65 in the form and 55 in
  // the button. The label is hooked to the same log, so a move that went to it would show up
  // there.
  move(beside, 5, 5); // over the label, 55 pixels to the right of the button
  // Aimed at image 1, now the visible one, yet expected at image 0. The release point differs from
  // the last move, so a move to x 8 is logged before the button comes up.
  release(button(1), vbLeftButton, 8, 5);
  EXPECT_EQ(log.log,
            (std::vector<std::string>{"down 0", "move 0 55", "move 0 8", "up 0 8", "click 0"}));
  log.log.clear();
  // The second press of a double click is expected as dblclick, without a second down or click,
  // but its release still gives an up.
  dblClick(beside, 3, 3);
  EXPECT_EQ(log.log,
            (std::vector<std::string>{"Label3 down 1 0 3,3", "Label3 up 1 3,3", "Label3 click",
                                      "Label3 dblclick", "Label3 up 1 3,3"}));
}

// The form measures in twips, 15 to a pixel. The positions are multiples of 15, so they survive
// the trip through pixels unchanged: the drop at 60,45 is pixel 4,3 of the label.
TEST(Windowless, DragsEnterLeaveAndDropOnThemInTheirOwnUnits) {
  TestForm f;
  f.setScaleMode(vbTwips);
  PictureBox source(f, "Picture1");
  Label first(f, "Label200"), second(f, "Label12");
  source.Move(150, 150, 600, 600);
  first.Move(1500, 150, 600, 300);
  second.Move(1500, 600, 600, 300);
  f.Show();
  // The drag begins inside the handler of the press, while the button is still down; the moves and
  // the release that follow then belong to the drag.
  source.MouseDown = [&](int16_t, int16_t, float, float) { source.Drag(vbBeginDrag); };
  std::vector<std::string> log;
  for (Label* l : {&first, &second}) {
    // The label pointer is captured by value, since the loop variable is gone by the time the
    // handler runs.
    l->DragOver = [&log, l](Control& s, float, float, int16_t state) {
      log.push_back(l->Name() + " over " + std::to_string(state) + " from " + s.Name());
    };
    l->DragDrop = [&log, l](Control& s, float x, float y) {
      log.push_back(l->Name() + " drop " + std::to_string(int(x)) + "," + std::to_string(int(y)) +
                    " from " + s.Name());
    };
  }
  press(source, vbLeftButton, 30, 30);
  move(first, 150, 150);
  move(second, 60, 45);
  release(second, vbLeftButton, 60, 45);
  // State 0 is entering and 1 is leaving. The first label is left before the second is entered,
  // and the drop comes without a leave before it.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Label200 over 0 from Picture1", "Label200 over 1 from Picture1",
                     "Label12 over 0 from Picture1", "Label12 drop 60,45 from Picture1"}));
}

TEST(Windowless, ATooltipIsTheOneOfTheControlUnderThePointer) {
  TestForm f;
  f.setScaleMode(vbPixels);
  Image tipped(f, "Image5"), plain(f, "Image6");
  tipped.setPixelGeometry(10, 10, 40, 20);
  plain.setPixelGeometry(60, 10, 40, 20);
  tipped.setToolTipText("Web page designer");
  f.Show();
  QWidget* window = f.containerWidget();
  // The images have no widget of their own, so the help event goes to the form's widget with a
  // point in it. sendEvent handles it before returning, so the tooltip can be read at once; no
  // visible tooltip gives an empty string.
  auto ask = [&](QPoint at) {
    QHelpEvent e(QEvent::ToolTip, at, window->mapToGlobal(at));
    QApplication::sendEvent(window, &e);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(ask(QPoint(70, 15)), ""); // neither the image nor the form has one
  EXPECT_EQ(ask(QPoint(20, 15)), "Web page designer");
  plain.setToolTipText("Mixer");
  EXPECT_EQ(ask(QPoint(70, 15)), "Mixer");
  // The tooltip belongs to the whole application, so one left showing could be read by a later
  // test.
  QToolTip::hideText();
}

// A control that counts how often it is drawn.
struct CountedLabel : Label {
  using Label::Label;
  // Counts render calls, and is set back to zero by the test once the first painting is over.
  int drawn = 0;
  void render(QPainter& painter, bool forPrint) override {
    ++drawn;
    Label::render(painter, forPrint);
  }
};

// The thousand labels stand ten to a row, 16 pixels apart, so the rows reach 1600 pixels down
// while the box shows 150. Most of them lie outside it and must cost nothing in a repaint.
TEST(Windowless, ARepaintDrawsOnlyTheControlsItMeets) {
  TestForm f;
  PictureBox grid(f, "Picture18");
  grid.setPixelGeometry(0, 0, 160, 150);
  std::vector<std::unique_ptr<CountedLabel>> swatches;
  for (int i = 0; i < 1000; ++i) {
    swatches.push_back(std::make_unique<CountedLabel>(grid, "Label1000"));
    // One pixel larger than the spacing, so each label overlaps its right and lower neighbours by
    // a pixel.
    swatches.back()->setPixelGeometry(16 * (i % 10), 16 * (i / 10), 17, 17);
  }
  f.Show();
  processEvents();
  // The first showing has drawn labels already; only what the colour change causes is to be
  // counted.
  for (auto& s : swatches)
    s->drawn = 0;
  swatches[15]->setBackColor(0x00FF00); // row 1, column 5
  processEvents();
  int drawn = 0;
  for (auto& s : swatches)
    drawn += s->drawn;
  // Itself and the neighbours its extra pixel overlaps; nothing below the fold.
  EXPECT_GE(swatches[15]->drawn, 1);
  // Nine is the label itself and the eight around it, which its 17 by 17 rectangle touches.
  EXPECT_LE(drawn, 9);
  // The middle of label 15, at (88,24). Pure green reads the same in both byte orders, so no
  // conversion is needed.
  EXPECT_EQ(grab(f).pixel(16 * 5 + 8, 16 + 8), 0x00FF00u);
}

} // namespace
} // namespace forms::testing
