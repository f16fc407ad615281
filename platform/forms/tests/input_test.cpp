/*
 * Sends simulated mouse and keyboard input to forms and compares the events raised, in order, with
 * an expected log. A Recorder or handlers set in the test write one text entry for an event,
 * holding the control's name or index and the event's values. Together the tests settle which
 * control receives input when controls overlap, hide themselves, have shaped regions or share the
 * keyboard with their form. Handlers must be attached before the input is sent, since the log is
 * their only trace.
 */
#include <gtest/gtest.h>

#include "platform/forms/tests/test_form.h"
#include "platform/gdi/gdi.h"

namespace forms::testing {
namespace {

TEST(Mouse, ThePressedControlKeepsTheMouseUntilRelease) {
  TestForm f;
  PictureBox a(f, "A"), b(f, "B");
  a.setPixelGeometry(10, 10, 50, 50);
  b.setPixelGeometry(100, 10, 50, 50);
  f.Show();
  Recorder r;
  r.hook(a);
  r.hook(b);
  press(a, vbLeftButton, 5, 5, vbShiftMask);
  move(b, 10, 10); // over B, but A holds the mouse
  release(b, vbLeftButton, 10, 10);
  // A down entry lists button, shift state and position; move and up leave out the shift state.
  // Positions stay relative to A: 10 pixels into B is 110 on the form, less A's left edge at 10,
  // which gives 100.
  EXPECT_EQ(r.log,
            (std::vector<std::string>{"A down 1 1 5,5", "A move 1 100,10", "A up 1 100,10"}));
}

TEST(Mouse, AButtonThatHidesItselfOnThePressStillGetsTheRelease) {
  TestForm f;
  ControlArray<PictureBox> button(f, "Picture53", {0, 1});
  for (int16_t i = 0; i <= 1; ++i)
    button(i).setPixelGeometry(10, 10, 27, 27);
  // Both pictures occupy the same place, so hiding the second leaves the first to take the press.
  button(1).setVisible(false);
  f.Show();
  std::vector<std::string> log;
  button.MouseDown = [&](int16_t i, int16_t, int16_t, float, float) {
    log.push_back("down " + std::to_string(i));
    button(0).setVisible(false); // the pressed picture takes its place
    button(1).setVisible(true);
  };
  button.MouseMove = [&](int16_t i, int16_t b, int16_t, float x, float) {
    // Moves with no button held are left out, so the log follows the held press alone.
    if (b) log.push_back("move " + std::to_string(i) + " " + std::to_string(int(x)));
  };
  button.MouseUp = [&](int16_t i, int16_t, int16_t, float x, float) {
    log.push_back("up " + std::to_string(i) + " " + std::to_string(int(x)));
  };
  press(button(0), vbLeftButton, 5, 5);
  move(button(1), 8, 5);
  release(button(1), vbLeftButton, 60, 5); // wherever the pointer is released
  // Index 0 appears throughout although that picture is hidden from the press on. Releasing at 60,
  // away from the last position 8, first moves the pointer there, hence the second move entry; 60
  // also lies outside the 27 pixel wide picture.
  EXPECT_EQ(log, (std::vector<std::string>{"down 0", "move 0 8", "move 0 60", "up 0 60"}));
}

TEST(Mouse, ClickAndDoubleClick) {
  TestForm f;
  PictureBox a(f, "A");
  a.setPixelGeometry(10, 10, 50, 50);
  f.Show();
  Recorder r;
  r.hook(a);
  click(a, 3, 4, vbRightButton);
  EXPECT_EQ(r.log, (std::vector<std::string>{"A down 2 0 3,4", "A up 2 3,4", "A click"}));
  r.log.clear();
  // The runtime's order: the second press raises DblClick in place of MouseDown, and its
  // release MouseUp without a second Click.
  dblClick(a, 3, 4);
  EXPECT_EQ(r.log, (std::vector<std::string>{"A down 1 0 3,4", "A up 1 3,4", "A click",
                                             "A dblclick", "A up 1 3,4"}));
}

TEST(Mouse, ImagesReportPositionsInTheirContainersUnits) {
  TestForm f;
  f.setScaleMode(vbTwips);
  Image img(f, "Image1");
  img.Move(150, 150, 1500, 1500);
  f.Show();
  Recorder r;
  r.hook(img);
  // The helper takes the position in the units the event reports, here twips: 300 and 450 are 20
  // and 30 pixels, well within an image 100 pixels wide.
  press(img, vbLeftButton, 300, 450);
  EXPECT_EQ(r.log.at(0), "Image1 down 1 0 300,450");
  release(img, vbLeftButton, 300, 450);
}

TEST(Regions, OverlappingShapedControlsEachTakeTheirOwnPixels) {
  TestForm f;
  PictureBox lower(f, "Picture3000_0"), upper(f, "Picture3000_1");
  lower.setPixelGeometry(0, 0, 100, 100);
  upper.setPixelGeometry(0, 0, 100, 100); // on top, covering the whole of `lower`
  // The window owns the region once it is set, so it is not deleted here. Right and bottom edges
  // are exclusive: lower keeps columns 0 to 49 and upper 50 to 99, with no pixel shared.
  SetWindowRgn(lower.hWnd(), gdi::CreateRectRgn(0, 0, 50, 100), 1);
  SetWindowRgn(upper.hWnd(), gdi::CreateRectRgn(50, 0, 100, 100), 1);
  f.Show();
  Recorder r;
  r.hook(lower);
  r.hook(upper);
  // Aimed through upper, whose rectangle covers this point, but its region does not, so the press
  // must fall through to lower.
  click(upper, 20, 20); // inside lower's region only
  click(upper, 70, 20);
  EXPECT_EQ(r.log.at(0), "Picture3000_0 down 1 0 20,20");
  // A click logs down, up and click, so entry 3 is the press of the second click.
  EXPECT_EQ(r.log.at(3), "Picture3000_1 down 1 0 70,20");
}

TEST(Regions, AShapedChildShowsItsContainerThroughItsCutOut) {
  TestForm f; // back colour 0x404040
  PictureBox swatch(f, "Picture20");
  swatch.setPixelGeometry(20, 20, 40, 40);
  swatch.setBackColor(0x0000FF);
  gdi::HRGN shape = gdi::CreateRectRgn(0, 0, 40, 40);
  gdi::HRGN hole = gdi::CreateRectRgn(10, 10, 20, 20);
  // The result replaces shape, and hole is merely read. That is why hole is deleted by hand next,
  // while shape passes to the window.
  gdi::CombineRgn(shape, shape, hole, gdi::RGN_DIFF);
  gdi::DeleteObject(hole);
  SetWindowRgn(swatch.hWnd(), shape, 1);
  f.Show();
  const Snapshot s = grab(f);
  // Form pixel 25,25 is 5,5 in the swatch; 35,35 is 15,15, inside the hole that spans 10 to 19.
  // The back colour 0x0000FF is red, as its lowest byte holds red, whereas a snapshot pixel has
  // red in the highest.
  EXPECT_EQ(s.pixel(25, 25), 0xFF0000u);       // the swatch
  EXPECT_EQ(s.pixel(35, 35), rgbOf(0x404040)); // the form, through the hole
  Recorder r;
  r.hook(swatch);
  click(swatch, 15, 15); // in the hole: the form's, not the swatch's
  click(swatch, 5, 5);
  // Just one click's entries: the first click, in the hole, would have put three more before them.
  EXPECT_EQ(r.log, (std::vector<std::string>{"Picture20 down 1 0 5,5", "Picture20 up 1 5,5",
                                             "Picture20 click"}));
}

TEST(Keys, AKeyATextBoxDoesNotUseReachesTheFormOnlyOnce) {
  struct F : TestForm {
    TextBox text{*this, "Text1"};
    int keys = 0;
    void Form_KeyDown(int16_t&, int16_t) override { ++keys; }
  } f;
  f.setKeyPreview(true);
  f.Show();
  focus(f.text);
  keyDown(f, vbKeyPageDown); // the line edit has no use for it
  keyDown(f, vbKeyA);
  // One for each key. Qt passes a key its widget ignores on to the parent, so Page Down could
  // reach the form again after the preview and make this 3.
  EXPECT_EQ(f.keys, 2);
}

TEST(Keys, KeyPreviewShowsTheFormEveryKeyFirst) {
  struct F : TestForm {
    TextBox text{*this, "Text1"};
    std::vector<std::string> log;
    F() {
      setKeyPreview(true);
      text.setPixelGeometry(10, 10, 60, 20);
      text.KeyDown = [this](int16_t& k, int16_t s) {
        // Shift, Control and Menu have consecutive codes, so the range covers the three. Holding
        // Ctrl for a key can raise an event of its own, which would disturb the log.
        if (k >= vbKeyShift && k <= vbKeyMenu) return; // the modifier keys themselves
        log.push_back("text " + std::to_string(k) + " " + std::to_string(s));
      };
    }
    void Form_KeyDown(int16_t& k, int16_t s) override {
      if (k >= vbKeyShift && k <= vbKeyMenu) return;
      log.push_back("form " + std::to_string(k) + " " + std::to_string(s));
      // The code is passed by reference, and setting it to 0 keeps the key from the text box: the
      // log has "form 46 0" with no text entry after it.
      if (k == vbKeyDelete) k = 0; // swallowed
    }
  } f;
  f.Show();
  focus(f.text);
  keyDown(f, vbKeyZ, vbCtrlMask);
  keyDown(f, vbKeyDelete);
  keyDown(f, vbKeyAdd);
  // Ctrl+Z gives code 90 with shift state 2, shown to the form first and then to the text box.
  EXPECT_EQ(f.log, (std::vector<std::string>{"form 90 2", "text 90 2", "form 46 0", "form 107 0",
                                             "text 107 0"}));
}

TEST(Keys, FocusMovesWithGotFocusAndLostFocus) {
  TestForm f;
  ControlArray<TextBox> boxes(f, "Text1", {0, 1});
  boxes(0).setPixelGeometry(0, 0, 40, 20);
  boxes(1).setPixelGeometry(50, 0, 40, 20);
  std::vector<std::string> log;
  boxes.GotFocus = [&](int16_t i) { log.push_back("got " + std::to_string(i)); };
  boxes.LostFocus = [&](int16_t i) { log.push_back("lost " + std::to_string(i)); };
  f.Show();
  focus(boxes(0));
  boxes(1).SetFocus();
  processEvents();
  boxes(1).setText("12.7");
  // The start goes before the length, which counts from it. Length 4 then takes in the whole of
  // "12.7".
  boxes(1).setSelStart(0);
  boxes(1).setSelLength(4);
  EXPECT_EQ(boxes(1).SelLength(), 4);
  // The box losing the focus reports before the one gaining it, and changing the text and
  // selection adds no focus events.
  EXPECT_EQ(log, (std::vector<std::string>{"got 0", "lost 0", "got 1"}));
}

} // namespace
} // namespace forms::testing
