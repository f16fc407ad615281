// The mixer in the main window: strips, the CMYK rise rule through a drag,
// value boxes, spinners on the test clock, harmony, wells, undo, drops and
// the views.

#include "huewright/colour/cmyk_rule.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/text_font.h"
#include "platform/system/desktop.h"

#include <QFontMetrics>
#include <QImage>

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

class Mixer : public ProgramTest {};

// A left-button drag on one control: press, one move, release where it ended.
void drag(Control& c, float x0, float y0, float x1, float y1) {
  press(c, vbLeftButton, x0, y0);
  move(c, x1, y1);
  release(c, vbLeftButton, x1, y1);
}

// A picture button clicked: pressed on its normal picture, released on the
// pressed one that the press showed.
template <class T> void clickButton(ControlArray<T>& button) {
  press(button(0), vbLeftButton, 5, 5);
  release(button(1), vbLeftButton, 5, 5);
}

// The columns where a strip's display differs from its image: its markers.
std::vector<int> markerColumns(PictureBox& strip) {
  const Snapshot shown = grab(strip);
  strip.Refresh();
  const Snapshot image = grab(strip);
  std::vector<int> columns;
  for (int x = 0; x < shown.width; ++x)
    if (shown.pixel(x, 5) != image.pixel(x, 5)) {
      EXPECT_EQ(shown.pixel(x, 5), image.pixel(x, 5) ^ 0xFFFFFFu); // inverted
      columns.push_back(x);
    }
  return columns;
}

TEST_F(Mixer, RgbStripsShowTheCurrentColoursGradients) {
  Form1& f = start();
  f.adoptColor(10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(markerColumns(f.Picture21), std::vector<int>{20});
  const Snapshot s = grab(f.Picture21);
  EXPECT_EQ(s.pixel(0, 10), rgbPixel(10 + 0 + 65536 * 30));
  EXPECT_EQ(s.pixel(255, 10), rgbPixel(10 + 256 * 255 + 65536 * 30));
}

TEST_F(Mixer, HsbMarkersStandWhereTheColourIs) {
  Form1& f = start();
  f.clickModelButton(2);
  const ColorConverter cc;
  colourState.currentHSB = cc.HSBToLong(180, 50, 100);
  colourState.currentRGB = cc.HSBToRGB(colourState.currentHSB);
  cc.RGBtoCMYK();
  f.paintSliders();
  EXPECT_EQ(markerColumns(f.Picture19), std::vector<int>{127});
  f.paintSliders();
  EXPECT_EQ(markerColumns(f.Picture21), std::vector<int>{127});
  f.paintSliders();
  EXPECT_EQ(markerColumns(f.Picture22), std::vector<int>{255});
  EXPECT_EQ(f.Label10(0).Caption(), "H");
  // Fixed strips: only the markers move with the colour.
  mixerState.staticSliders = 1;
  f.clickModelButton(2);
  const Snapshot before = grab(f.Picture19);
  f.adoptColor(0x00FF00);
  f.Picture19.Refresh();
  EXPECT_EQ(grab(f.Picture19).pixel(10, 5), before.pixel(10, 5));
}

TEST_F(Mixer, DraggingTheCyanStripMovesTheRiseIntoBlack) {
  Form1& f = start();
  f.clickModelButton(3);
  EXPECT_TRUE(f.Picture6.Visible());
  EXPECT_EQ(f.Picture6.Left(), 399);
  colourState.currentCMYK = {0, 0.6, 0.6, 0};
  colourState.cmykChange.lastLevel[kCyan] = 0;
  press(f.Picture19, vbLeftButton, 100, 5);
  EXPECT_DOUBLE_EQ(colourState.currentCMYK.C, 0); // the press alone changes nothing
  move(f.Picture19, 128, 5);
  release(f.Picture19, vbLeftButton, 128, 5);
  EXPECT_DOUBLE_EQ(colourState.currentCMYK.C, 0.5);
  EXPECT_NEAR(colourState.currentCMYK.M, 0.1, 1e-9);
  EXPECT_NEAR(colourState.currentCMYK.Y, 0.1, 1e-9);
  EXPECT_DOUBLE_EQ(colourState.currentCMYK.K, 0.5);
  EXPECT_EQ(colourState.currentRGB, 0 + 256 * 102 + 65536 * 102);
  EXPECT_EQ(f.Label3(2).Caption(), "C50 M10 Y10 K50");
  EXPECT_EQ(f.Picture1.BackColor(), colourState.currentRGB);
}

TEST_F(Mixer, TheBlackStripShowsTheColourItStores) {
  Form1& f = start();
  f.clickModelButton(3);
  colourState.currentCMYK = {0.7, 0, 0, 0};
  drag(f.Picture6, 100, 5, 128, 5);
  EXPECT_DOUBLE_EQ(colourState.currentCMYK.K, 0.5);
  EXPECT_DOUBLE_EQ(colourState.currentCMYK.C, 0.5);
  EXPECT_EQ(colourState.currentRGB, ColorConverter().CMYKtoRGB7());
  // Left of the strip black is 0 before the colour is made.
  drag(f.Picture6, 5, 5, -40, 5);
  EXPECT_DOUBLE_EQ(colourState.currentCMYK.K, 0);
  EXPECT_EQ(colourState.currentRGB, ColorConverter().CMYKtoRGB7());
}

TEST_F(Mixer, RgbAndHsbStripsClampAndTooltip) {
  Form1& f = start();
  f.adoptColor(0x102030);
  drag(f.Picture19, 5, 5, 300, 5);
  EXPECT_EQ(colourState.currentRGB & 0xFF, 255);
  EXPECT_EQ(colourState.currentRGB >> 8, 0x1020);
  f.clickModelButton(2);
  drag(f.Picture19, 5, 5, 255, 5);
  EXPECT_EQ(ColorConverter().Hue(colourState.currentHSB), 359);
  EXPECT_EQ(f.Picture19.ToolTipText(), "360");
  move(f.Picture21, 128, 5); // no button: only the tooltip
  EXPECT_EQ(f.Picture21.ToolTipText(), "50");
  EXPECT_EQ(ColorConverter().Hue(colourState.currentHSB), 359);
}

TEST_F(Mixer, ValueBoxesApplyWhenTheyLoseTheFocus) {
  Form1& f = start();
  f.adoptColor(0);
  focus(f.Text1(0));
  f.Text1(0).setText("300");
  keyDown(f, vbKeyReturn); // to the next box; the first is validated
  EXPECT_EQ(f.Text1(0).Text(), "255");
  EXPECT_EQ(colourState.currentRGB, 255);
  EXPECT_EQ(f.Label3(0).Caption(), "255, 0, 0"); // the read-outs follow
  EXPECT_EQ(f.Text1(1).SelLength(), static_cast<int32_t>(f.Text1(1).Text().size()));
  f.Text1(1).setText("not a number");
  focus(f.Text1(2));
  EXPECT_EQ(f.Text1(1).Text(), "0"); // the previous value
  EXPECT_EQ(colourState.currentRGB, 255);
  f.clickModelButton(2);
  focus(f.Text1(0));
  f.Text1(0).setText("400");
  focus(f.Text1(1));
  EXPECT_EQ(f.Text1(0).Text(), "359"); // cut to 360, stored as 359
}

TEST_F(Mixer, HsbBoxesLeftUnchangedKeepTheColour) {
  Form1& f = start();
  f.clickModelButton(2);
  const ColorConverter cc;
  // A colour that its whole-number HSB does not give back: applying the
  // boxes would change it.
  const int32_t rgb = cc.RGBToLong(10, 123, 200);
  ASSERT_NE(cc.HSBToRGB(cc.RGBToHSB(rgb)), rgb);
  f.adoptColor(rgb);
  const int32_t hsb = colourState.currentHSB;
  const std::string shown[3] = {f.Text1(0).Text(), f.Text1(1).Text(), f.Text1(2).Text()};
  for (int16_t i : {0, 1, 2, 0}) // tabbing through without typing
    focus(f.Text1(i));
  focus(f.Text2(0)); // and away from the row
  EXPECT_EQ(colourState.currentRGB, rgb);
  EXPECT_EQ(colourState.currentHSB, hsb);
  for (int16_t i = 0; i <= 2; ++i)
    EXPECT_EQ(f.Text1(i).Text(), shown[i]) << i;
  // A box whose text changed still applies.
  focus(f.Text1(1));
  f.Text1(1).setText("20");
  focus(f.Text1(2));
  EXPECT_EQ(cc.Saturation(colourState.currentHSB), 20);
}

TEST_F(Mixer, StripsStandWhereEachModelPutsThem) {
  struct Case {
    std::vector<int16_t> models; // clicked in this order
    float left19, left21, left22;
  };
  const Case cases[] = {
      {{1}, 398, 399, 399},
      {{2}, 398, 399, 399},
      {{3}, 398, 398, 398},
      {{3, 1}, 398, 398, 398}, // the RGB and HSB buttons leave the lefts as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.models.size() * 10 + c.models.back());
    Form1& g = start();
    for (int16_t m : c.models)
      g.clickModelButton(m);
    EXPECT_EQ(g.Picture19.Left(), c.left19);
    EXPECT_EQ(g.Picture21.Left(), c.left21);
    EXPECT_EQ(g.Picture22.Left(), c.left22);
    unloadMainWindow();
  }
}

TEST_F(Mixer, CmykBoxesUseTheRiseRuleAndSkipUnchangedTexts) {
  Form1& f = start();
  f.clickModelButton(3);
  colourState.currentCMYK = {0, 0.6, 0.6, 0};
  colourState.currentRGB = ColorConverter().CMYKtoRGB7();
  f.fillText();
  for (int16_t i = 0; i <= 3; ++i)
    f.cmykBoxTexts[i] = f.Text2(i).Text();
  focus(f.Text2(0));
  f.Text2(0).setText("50");
  focus(f.Text2(1));
  EXPECT_EQ(colourState.currentRGB, 256 * 102 + 65536 * 102);
  EXPECT_EQ(f.Text2(0).Text(), "50");
  EXPECT_EQ(f.Text2(1).Text(), "10");
  EXPECT_EQ(f.Text2(3).Text(), "50");
  const int32_t before = colourState.currentRGB;
  focus(f.Text2(2)); // leaving an unchanged box repaints nothing
  EXPECT_EQ(colourState.currentRGB, before);
}

TEST_F(Mixer, SpinnersStepOnlyOnTicks) {
  TestClock clock;
  Form1& f = start();
  press(f.Picture29(0), vbLeftButton, 13, 13);
  EXPECT_TRUE(f.Picture29(1).Visible());
  clock.advance(49);
  release(f.Picture29(1), vbLeftButton, 13, 13);
  EXPECT_EQ(mixerState.analogousStep, 15);
  press(f.Picture29(0), vbLeftButton, 13, 13);
  clock.advance(250);
  release(f.Picture29(1), vbLeftButton, 13, 13);
  EXPECT_EQ(mixerState.analogousStep, 20);
  EXPECT_FALSE(f.Timer1.Enabled());
  clock.advance(200);
  EXPECT_EQ(mixerState.analogousStep, 20);
  // Triad saturation with the right button: down to -saturation.
  const ColorConverter cc;
  f.adoptColor(cc.HSBToRGB(cc.HSBToLong(0, 30, 80)));
  mixerState.triadSatOffset = -25;
  press(f.Picture31(0), vbRightButton, 13, 13);
  clock.advance(50 * 8);
  release(f.Picture31(1), vbRightButton, 13, 13);
  EXPECT_EQ(mixerState.triadSatOffset, -cc.Saturation(colourState.currentHSB));
}

TEST_F(Mixer, ValueArrowsHoldTheBounds) {
  TestClock clock;
  Form1& f = start();
  f.adoptColor(255);
  press(f.Image22(0), vbLeftButton, 4, 4);
  clock.advance(150);
  release(f.Image22(0), vbLeftButton, 4, 4);
  EXPECT_EQ(f.Text1(0).Text(), "255");
  EXPECT_EQ(colourState.currentRGB, 255);
  press(f.Image23(1), vbLeftButton, 4, 4);
  clock.advance(50);
  release(f.Image23(1), vbLeftButton, 4, 4);
  EXPECT_EQ(f.Text1(1).Text(), "0");
  press(f.Image23(0), vbLeftButton, 4, 4);
  clock.advance(100);
  release(f.Image23(0), vbLeftButton, 4, 4);
  EXPECT_EQ(colourState.currentRGB, 253);
  EXPECT_EQ(f.Label3(0).Caption(), "253, 0, 0"); // the read-outs follow a step
}

// A CMYK arrow steps its box's text by one percent, then derives the CMYK
// values anew from the colour: the part common to the inks moves into black.
TEST_F(Mixer, CmykArrowsStepAndDeriveTheValuesAgain) {
  TestClock clock;
  Form1& f = start();
  f.clickModelButton(3);
  const ColorConverter cc;
  auto stepUp = [&](int16_t arrow) {
    press(f.Image22(arrow), vbLeftButton, 4, 4);
    clock.advance(50);
    release(f.Image22(arrow), vbLeftButton, 4, 4);
  };
  colourState.currentCMYK = {0, 0, 0, 0.4};
  colourState.currentRGB = cc.CMYKtoRGB7();
  f.fillText();
  stepUp(6); // black 40 -> 0.41
  EXPECT_EQ(colourState.currentRGB, 150 + 256 * 150 + 65536 * 150);
  EXPECT_EQ(f.Text2(3).Text(), "41");
  colourState.currentCMYK = {0.5, 0.5, 0.5, 0};
  colourState.currentRGB = cc.CMYKtoRGB7();
  f.fillText();
  stepUp(5); // yellow 50 -> 0.51, its rise into black
  EXPECT_EQ(f.Text2(0).Text(), "0");
  EXPECT_EQ(f.Text2(1).Text(), "0");
  EXPECT_TRUE(f.Text2(3).Text() == "50" || f.Text2(3).Text() == "51") << f.Text2(3).Text();
  EXPECT_EQ(f.Label3(2).Caption(), "C0 M0 Y" + f.Text2(2).Text() + " K" + f.Text2(3).Text());
  EXPECT_EQ(colourState.cmykChange.lastLevel[kYellow], 130); // 0.51 x 255 = 130.05
}

TEST_F(Mixer, UndoRestoresInReverseAndEndsInNothing) {
  Form1& f = start();
  PictureBox& frame = f.webPage.Picture47(0);
  const int32_t colours[3] = {0x111111, 0x222222, 0x333333};
  frame.setBackColor(0x010101);
  for (int32_t c : colours) {
    f.pushUndo(frame);
    frame.setBackColor(c);
  }
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    keyDown(f, vbKeyZ, vbCtrlMask);
    seen.push_back(frame.BackColor());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0x222222, 0x111111, 0x010101}));
  frame.setBackColor(0x444444);
  keyDown(f, vbKeyZ, vbCtrlMask);
  EXPECT_EQ(frame.BackColor(), 0x444444);
  keyDown(f, vbKeyZ, vbCtrlMask | vbShiftMask); // Ctrl+Shift+Z is no undo
  for (int i = 0; i <= shellState.undoDepth; ++i) {
    f.pushUndo(frame);
    frame.setBackColor(0x100 + i);
  }
  for (int i = 0; i < shellState.undoDepth + 10; ++i)
    keyDown(f, vbKeyZ, vbCtrlMask);
  const int32_t settled = frame.BackColor();
  frame.setBackColor(0x555555);
  keyDown(f, vbKeyZ, vbCtrlMask);
  EXPECT_EQ(frame.BackColor(), 0x555555);
  EXPECT_EQ(settled, 0x444444);
}

TEST_F(Mixer, DropsFollowTheColourRule) {
  Form1& f = start();
  f.showPaintWells(true);
  f.Picture33(2).setBackColor(0x00FF00);
  dragAndDrop(f.Picture33(2), f.Picture1, 10, 10);
  EXPECT_EQ(colourState.currentRGB, 0x00FF00);
  EXPECT_EQ(f.Label3(4).Caption(), "65280");
  // A label gives its text colour to the swatch, its background to a well.
  f.clickTab(3); // the web preview, whose texts are label sources
  Label& text = f.webPage.Label1(0);
  text.setForeColor(0x0000FF);
  text.setBackColor(0x123456);
  f.showPaintWells(true);
  dragAndDrop(text, f.Picture33(0), 5, 5);
  EXPECT_EQ(f.Picture33(0).BackColor(), 0x123456);
  dragAndDrop(text, f.Picture1, 5, 5);
  EXPECT_EQ(colourState.currentRGB, 0x0000FF);
  f.adoptColor(0x00FF00);
  // A system colour is refused.
  text.setForeColor(vbButtonText);
  paletteState.paletteDragActive = true;
  dragAndDrop(text, f.Picture1, 5, 5);
  EXPECT_EQ(colourState.currentRGB, 0x00FF00);
  EXPECT_FALSE(paletteState.paletteDragActive);
}

// The swatch dropped on itself makes its colour current again from the
// red/green/blue side: a grey loses the hue the HSB side gave it, a chosen
// CMYK split becomes the reduced one.
TEST_F(Mixer, TheSwatchDroppedOnItselfDerivesTheOtherModelsAnew) {
  Form1& f = start();
  f.clickModelButton(2);
  const char* hsb[3] = {"200", "0", "50"};
  for (int16_t i = 0; i <= 2; ++i) {
    focus(f.Text1(i));
    f.Text1(i).setText(hsb[i]);
  }
  focus(f.Text1(0));
  const ColorConverter cc;
  ASSERT_EQ(cc.Hue(colourState.currentHSB), 200);
  dragAndDrop(f.Picture1, f.Picture1, 10, 10);
  EXPECT_EQ(cc.Hue(colourState.currentHSB), 0);
  EXPECT_EQ(f.Label3(1).Caption(), "0, 0, 50");
  colourState.currentCMYK = {0.3, 0.3, 0.3, 0.2};
  colourState.currentRGB = cc.CMYKtoRGB7();
  f.Picture1.setBackColor(colourState.currentRGB);
  dragAndDrop(f.Picture1, f.Picture1, 10, 10);
  EXPECT_EQ(colourState.currentCMYK.C, 0);
  EXPECT_NEAR(colourState.currentCMYK.K, 1 - 128 / 255.0, 1e-9);
}

TEST_F(Mixer, HarmonyPanelToggleAndDrops) {
  Form1& f = start();
  press(f.Image21(0), vbLeftButton, 5, 5);
  EXPECT_TRUE(f.Picture25.Visible());
  EXPECT_TRUE(mixerState.harmonyBackgroundOn);
  EXPECT_EQ(&f.Label4(0).GetContainer(), static_cast<Container*>(&f.Picture25));
  f.Picture33(0).setBackColor(0xABCDEF);
  f.showPaintWells(true);
  dragAndDrop(f.Picture33(0), f.Picture20(3), 20, 18);
  EXPECT_EQ(mixerState.harmonyBackgroundColor, 0xABCDEF);
  click(f.Picture35, 5, 5);
  EXPECT_EQ(mixerState.harmonyBackgroundColor, 0xFFFFFF);
  press(f.Image21(1), vbLeftButton, 5, 5);
  release(f.Image21(1), vbLeftButton, 5, 5);
  EXPECT_FALSE(f.Picture25.Visible());
  EXPECT_EQ(f.Label4(1).Left(), 82);
  EXPECT_EQ(f.Label4(1).Top(), 273);
}

// Which of the mixer's drop targets end a pending export-row drag and a
// palette drag: the swatch and the wells end both, the panel the export
// drag, the harmony swatches and captions neither.
TEST_F(Mixer, DropTargetsEndTheDragsTheirRuleNames) {
  Form1& f = start();
  press(f.Image21(0), vbLeftButton, 5, 5); // the panel shown, a target too
  f.showPaintWells(true);
  struct Case {
    const char* name;
    Control* target;
    float x, y;           // a point of the target that no other control covers
    const int32_t* taken; // where the dropped colour lands
    bool endsExport, endsPalette;
  };
  const Case cases[] = {
      {"current colour", &f.Picture1, 10, 10, &colourState.currentRGB, true, true},
      {"paint well", &f.Picture33(4), 10, 10, nullptr, true, true},
      {"harmony panel", &f.Picture25, 20, 240, &mixerState.harmonyBackgroundColor, true, false},
      {"harmony swatch", &f.Picture20(7), 21, 18, &mixerState.harmonyBackgroundColor, false, false},
      {"harmony caption", &f.Label4(2), 5, 5, &mixerState.harmonyBackgroundColor, false, false},
  };
  int32_t colour = 0x203040;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Picture33(0).setBackColor(++colour);
    exportListState.exportDragActive = true;
    paletteState.paletteDragActive = true;
    dragAndDrop(f.Picture33(0), *c.target, c.x, c.y);
    EXPECT_EQ(exportListState.exportDragActive, !c.endsExport);
    EXPECT_EQ(paletteState.paletteDragActive, !c.endsPalette);
    EXPECT_EQ(c.taken ? *c.taken : f.Picture33(4).BackColor(), colour);
  }
  exportListState.exportDragActive = paletteState.paletteDragActive = false;
}

TEST_F(Mixer, WheelAndBarPickColours) {
  Form1& f = start();
  f.adoptColor(0xFFFFFF);
  drag(f.mixerPage.Picture3, 111, 111, 111, 61);
  const ColorConverter cc;
  EXPECT_EQ(cc.Hue(colourState.currentHSB), 90);
  EXPECT_EQ(cc.Saturation(colourState.currentHSB), 50);
  // Through brightness 0 and back: hue and saturation stay.
  press(f.mixerPage.Picture4, vbLeftButton, 5, 100);
  move(f.mixerPage.Picture4, 5, 210);
  EXPECT_EQ(colourState.currentRGB, 0);
  move(f.mixerPage.Picture4, 5, 20);
  release(f.mixerPage.Picture4, vbLeftButton, 5, 20);
  EXPECT_EQ(cc.Hue(colourState.currentHSB), 90);
  EXPECT_EQ(cc.Saturation(colourState.currentHSB), 50);
  EXPECT_EQ(cc.Brightness(colourState.currentHSB), 90);
}

TEST_F(Mixer, RgbAxesDragSetsOneChannel) {
  Form1& f = start();
  f.adoptColor(0);
  const float x = f.mixerPage.Shape3.Left() + 5, y = f.mixerPage.Shape3.Top() + 5;
  drag(f.mixerPage.Picture2, x, y, 102, 109 - 50);
  EXPECT_EQ(colourState.currentRGB, 126);
}

TEST_F(Mixer, PickerModeButtonsFollowTheMode) {
  Form1& f = start();
  f.clickTab(0);
  EXPECT_TRUE(f.pickerPage.Picture8.Visible());
  clickButton(f.pickerPage.Image42);
  EXPECT_EQ(f.pickerPage.pickerMode, 2);
  f.clickTab(1);
  f.clickTab(0);
  EXPECT_EQ(f.pickerPage.pickerMode, 0);
  EXPECT_TRUE(f.pickerPage.Image40(2).Visible());
  EXPECT_FALSE(f.pickerPage.Image42(2).Visible());
  // Showing the page makes the colour the integer HSB of the current one.
  f.clickTab(1);
  f.adoptColor(255 + 65536);
  f.clickTab(0);
  EXPECT_EQ(colourState.currentRGB, 255);
}

// The eyedropper without a screen to sample: zoom by keys (heard once, by
// the hook) and by the held buttons on the zoom timer, and the two ways to
// close it that keep the colour.
TEST_F(Mixer, EyedropperZoomsByKeysAndHeldButtons) {
  TestClock clock;
  Form1& f = start();
  clickButton(f.Image9);
  eyedropper1& d = *eyedropperWindow();
  keyDown(d, vbKeyAdd); // the window and the hook both hear it: one step
  EXPECT_EQ(d.samplePercent, 23);
  d.samplePercent = 25;
  auto hookKey = [&](int16_t code, int16_t shift = 0) { d.sh_KeyDown(code, shift); };
  for (int i = 0; i < 12; ++i)
    hookKey(vbKeyAdd);
  EXPECT_EQ(d.samplePercent, 1);
  hookKey(vbKeyAdd);
  EXPECT_EQ(d.samplePercent, 1);
  for (int i = 0; i < 49; ++i)
    hookKey(vbKeySubtract);
  EXPECT_EQ(d.samplePercent, 99);
  hookKey(vbKeySubtract, vbAltMask); // the hook does not look at Shift
  EXPECT_EQ(d.samplePercent, 100);
  press(d.Picture2(0), vbLeftButton, 5, 5);
  clock.advance(49);
  EXPECT_EQ(d.samplePercent, 100); // no step on the press
  clock.advance(1 + 50 * 3);
  release(d.Picture2(1), vbLeftButton, 5, 5);
  EXPECT_EQ(d.samplePercent, 92);
  d.samplePercent = 2;
  press(d.Picture2(0), vbLeftButton, 5, 5);
  press(d.Picture3(0), vbLeftButton, 5, 5);
  clock.advance(50);
  EXPECT_EQ(d.samplePercent, 3); // down to 1 first, then up by 2
  clock.advance(100);
  EXPECT_EQ(d.samplePercent, 3);
}

TEST_F(Mixer, EyedropperClosesWithoutTakingTheSample) {
  TestClock clock;
  Form1& f = start();
  const RGBLong before = colourState.currentRGB;
  struct Case {
    const char* name;
    bool byCloseBox;
    bool buttonBackToNormal;
  };
  const Case cases[] = {{"close box", true, true}, {"double-click", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clickButton(f.Image9);
    EXPECT_FALSE(f.Visible());
    eyedropper1& d = *eyedropperWindow();
    d.sampledColor = 0x00FF00;
    if (c.byCloseBox)
      press(d.Picture5, vbLeftButton, 3, 3);
    else
      dblClick(d, 60, 8);
    processEvents();
    EXPECT_FALSE(eyedropperWindow().isLoaded());
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(colourState.currentRGB, before);
    EXPECT_EQ(f.Image9(0).Visible(), c.buttonBackToNormal);
    EXPECT_EQ(f.Image9(2).Visible(), !c.buttonBackToNormal);
  }
}

// The hue grid opened over the picker or the palette page: that page's tab
// keeps its selected picture, uncovered by its normal one.
TEST_F(Mixer, TheShownPagesTabStaysSelectedUnderTheHueGrid) {
  Form1& f = start();
  struct Case {
    int16_t page;
    ControlArray<ImageControl>* tab;
  };
  const Case cases[] = {{0, &f.Image8}, {2, &f.Image6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    f.clickTab(c.page);
    clickButton(f.Image10);
    ASSERT_TRUE(hueGridWindow().isLoaded());
    EXPECT_FALSE((*c.tab)(0).Visible());
    EXPECT_TRUE((*c.tab)(2).Visible());
    hueGridWindow().reset();
  }
  f.clickTab(1); // on the mixer page both come back to normal
  clickButton(f.Image10);
  EXPECT_TRUE(f.Image8(0).Visible());
  EXPECT_TRUE(f.Image6(0).Visible());
}

// Form2's keys, each at its bound: the grid is redrawn or rebuilt there.
TEST_F(Mixer, HueGridKeysHoldEveryValueWithinItsBounds) {
  Form1& f = start();
  const ColorConverter cc;
  f.adoptColor(cc.HSBToRGB(cc.HSBToLong(359, 100, 100)));
  clickButton(f.Image10);
  Form2& g = *hueGridWindow();
  struct Case {
    int16_t key;
    int32_t Form2::*value;
    int32_t from, to;
  };
  const Case cases[] = {
      {vbKeyUp, &Form2::gridBrightness, 100, 100},   {vbKeyDown, &Form2::gridBrightness, 0, 0},
      {vbKeyDown, &Form2::gridBrightness, 60, 59},   {vbKeyRight, &Form2::gridSaturation, 100, 100},
      {vbKeyLeft, &Form2::gridSaturation, 0, 0},     {vbKeyPageUp, &Form2::gridStartHue, 359, 0},
      {vbKeyPageDown, &Form2::gridStartHue, 0, 359}, {vbKeyPageUp, &Form2::gridStartHue, 10, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    g.*c.value = c.from;
    keyDown(g, c.key);
    EXPECT_EQ(g.*c.value, c.to);
    EXPECT_EQ(g.Picture1(0).BackColor(),
              cc.HSBToRGB(cc.HSBToLong(g.gridStartHue, g.gridSaturation, g.gridBrightness)));
  }
  g.gridSize = 13;
  keyDown(g, vbKeyMultiply);
  EXPECT_EQ(g.gridCellCount, 169);
  keyDown(g, vbKeyF1); // captions hidden
  EXPECT_FALSE(g.Label1(5).Visible());
  for (int i = 0; i < 13; ++i)
    keyDown(g, vbKeyDivide);
  EXPECT_EQ(g.gridSize, 1);
  EXPECT_EQ(g.gridCellCount, 1);
  EXPECT_EQ(g.Picture1(0).Width(), g.ScaleWidth()); // one cell over the whole screen
  EXPECT_TRUE(g.Label1(0).Visible());               // a rebuild shows them, the flag stays
  EXPECT_FALSE(g.gridCaptionsShown);
  keyDown(g, vbKeyF2);
  keyDown(g, vbKeyF2);
  EXPECT_EQ(g.Label1(0).Caption().substr(0, 2), "H:");
  keyDown(g, vbKeyF2);
  EXPECT_EQ(g.Label1(0).Caption().substr(0, 2), "R:");
  keyDown(g, vbKeyEscape);
  processEvents();
  EXPECT_FALSE(hueGridWindow().isLoaded());
}

// The picker's markers invert what lies under them, so each pick erases the
// old one by drawing it again: after a drag the strip and the field look as
// freshly painted for the values the drag left.
TEST_F(Mixer, PickerPicksEraseTheirOldMarkers) {
  Form1& f = start();
  f.clickTab(0);
  // The strip first: its release in hue mode repaints the field.
  drag(f.pickerPage.pctSelector, 40, 5, 180, 5);
  press(f.pickerPage.pctGraph, vbLeftButton, 20, 20);
  move(f.pickerPage.pctGraph, 50, 60);
  move(f.pickerPage.pctGraph, 70, 30);
  release(f.pickerPage.pctGraph, vbLeftButton, 70, 30);
  EXPECT_EQ(f.pickerPage.pickerHue, 180);
  EXPECT_EQ(f.pickerPage.pickerBri, 70);
  EXPECT_EQ(f.pickerPage.pickerSat, 30);
  const Snapshot strip = grab(f.pickerPage.pctSelector), field = grab(f.pickerPage.pctGraph);
  f.HSBForm_Load();
  EXPECT_EQ(grab(f.pickerPage.pctSelector), strip);
  EXPECT_EQ(grab(f.pickerPage.pctGraph), field);
}

template <class T> std::vector<int16_t> shownOf(ControlArray<T>& button) {
  std::vector<int16_t> shown;
  for (int16_t i : button.indexes())
    if (button(i).Visible()) shown.push_back(i);
  return shown;
}

// The mixer's picture buttons: which of their pictures a press and a release
// leave shown (the release may also reset the buttons beside it).
TEST_F(Mixer, PictureButtonsShowTheirPressedAndReleasedPictures) {
  Form1& f = start();
  f.showPaintWells(true);
  using Shown = std::vector<int16_t>;
  struct Case {
    const char* name;
    ControlArray<ImageControl>* button;
    Shown pressed, released;
    ControlArray<ImageControl>* beside; // shows its normal picture after the release
  };
  const Case cases[] = {
      {"HSB model", &f.Image12, {1}, {2}, &f.Image11},
      {"CMYK model", &f.Image13, {1}, {2}, &f.Image12},
      {"RGB model", &f.Image11, {1}, {2}, &f.Image13},
      {"wells toggle", &f.Image20, {1}, {0}, nullptr},
      {"undo", &f.webPage.Image34, {1}, {0}, nullptr},
      {"hue grid", &f.Image10, {1}, {0, 2}, &f.Image8},
      {"eyedropper", &f.Image9, {1}, {2}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlArray<ImageControl>& b = *c.button;
    if (c.button == &f.webPage.Image34) f.clickTab(3); // the undo button is on the web page
    press(b(shownOf(b).front()), vbLeftButton, 3, 3);
    EXPECT_EQ(shownOf(b), c.pressed);
    release(b(1), vbLeftButton, 3, 3);
    EXPECT_EQ(shownOf(b), c.released);
    if (c.beside) {
      EXPECT_EQ(shownOf(*c.beside), Shown{0});
    }
  }
  EXPECT_FALSE(f.Visible());                               // the eyedropper hides the main window
  press(eyedropperWindow()->Picture5, vbLeftButton, 3, 3); // its close box
  EXPECT_EQ(shownOf(f.Image9), Shown{0});
  keyDown(*hueGridWindow(), vbKeyEscape);
  EXPECT_FALSE(mixerState.paintWellsShown); // the toggle hid the wells
  EXPECT_FALSE(f.Picture33(0).Visible());
  // The wells' clear button.
  f.showPaintWells(true);
  f.Picture33(3).setBackColor(0x123456);
  press(f.Picture34(0), vbLeftButton, 3, 3);
  EXPECT_EQ(shownOf(f.Picture34), Shown{1});
  release(f.Picture34(1), vbLeftButton, 3, 3);
  EXPECT_EQ(shownOf(f.Picture34), Shown{0});
  for (int16_t i = 0; i <= 9; ++i)
    EXPECT_EQ(f.Picture33(i).BackColor(), 0x4C4C4C);
}

TEST_F(Mixer, ReadOutPressCopiesItsText) {
  Form1& f = start();
  press(f.Label3(4), vbLeftButton, 5, 5);
  EXPECT_EQ(f.Label3(4).ForeColor(), 0xFFFFFF);
  release(f.Label3(4), vbLeftButton, 5, 5);
  EXPECT_EQ(f.Label3(4).ForeColor(), 0xC0C0C0);
  EXPECT_EQ(sys::Clipboard::GetText(), "11907201");
}

} // namespace
} // namespace huewright::testing

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

class Views : public ProgramTest {};

// The mixer page as shown: the cube and the wheel lie on the page's own
// background, and the cube's three axes are lettered where the page shows them.
TEST_F(Views, TheCubeAndTheWheelSitOnThePagesBackground) {
  Form1& f = start();
  const Snapshot page = grab(f.mixerPage.Picture7);
  const gdi::Picture panelPicture = skinPicture("Form1/Picture7");
  ASSERT_FALSE(panelPicture.empty());
  const QImage panel = panelPicture.bitmap()->toImage();
  // Page points inside the cube's or the wheel's picture, outside the cube
  // and the wheel themselves.
  const std::pair<int, int> points[] = {{2, 35}, {170, 215}, {175, 20}, {390, 230}, {385, 25}};
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    EXPECT_EQ(page.pixel(x, y), panel.pixel(x, y) & 0xFFFFFFu);
  }
  // Lettering is light on the dark page.
  auto lettered = [&page](int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        const uint32_t p = page.pixel(x, y);
        if (((p >> 16) & 255) > 0x90 && ((p >> 8) & 255) > 0x90 && (p & 255) > 0x90) return true;
      }
    return false;
  };
  EXPECT_TRUE(lettered(0, 176, 24, 200)) << "G";
  EXPECT_TRUE(lettered(90, 29, 110, 45)) << "R";
}

TEST_F(Views, TheBarShowsTheBandsWithOneInvertedMarkerAndTheCubeItsBox) {
  Form1& f = start();
  const ColorConverter cc;
  f.adoptColor(cc.HSBToRGB(cc.HSBToLong(120, 100, 60)));
  const Snapshot shown = grab(f.mixerPage.Picture4);
  f.mixerPage.Picture4.Refresh();
  const Snapshot bands = grab(f.mixerPage.Picture4);
  const int y = 200 - 2 * 60;
  EXPECT_EQ(shown.pixel(10, y), bands.pixel(10, y) ^ 0xFFFFFFu);
  EXPECT_EQ(shown.pixel(10, y + 1), bands.pixel(10, y + 1));
  EXPECT_EQ(bands.pixel(10, y), rgbPixel(cc.HSBToRGB(cc.HSBToLong(120, 100, 60))));
  // A drag on the bar draws its marker at the pointer, not where the
  // brightness puts it: y 51 gives brightness 74 (74.5 to even), whose line
  // would stand on row 52.
  drag(f.mixerPage.Picture4, 5, 100, 5, 51);
  EXPECT_EQ(cc.Brightness(colourState.currentHSB), 74);
  const Snapshot dragged = grab(f.mixerPage.Picture4);
  f.mixerPage.Picture4.Refresh();
  const Snapshot under = grab(f.mixerPage.Picture4);
  std::vector<int> rows;
  for (int r = 0; r < dragged.height; ++r)
    if (dragged.pixel(10, r) != under.pixel(10, r)) rows.push_back(r);
  EXPECT_EQ(rows, std::vector<int>{51});
  // The box outline of drawSquare goes with a repaint of the cube view.
  f.mixerPage.drawSquare();
  const Snapshot box = grab(f.mixerPage.Picture2);
  f.mixerPage.Picture2.Refresh();
  EXPECT_NE(grab(f.mixerPage.Picture2), box);
}

} // namespace
} // namespace huewright::testing

namespace huewright::testing {
namespace {

// Labels wrap at blanks, so a read-out wider than its label would break onto a
// second line the label cannot show.
TEST_F(Mixer, EveryReadOutFitsItsLabelOnOneLine) {
  Form1& f = start();
  const int32_t widest[] = {0xFF0000, 0x0000FF, 0x010203, 0x336699, 0xFFFFFF, 0x000000, 0x3C1EA0};
  for (int32_t colour : widest) {
    SCOPED_TRACE(colour);
    f.adoptColor(colour);
    for (int16_t i = 0; i <= 4; ++i) {
      Label& label = f.Label3(i);
      const QFont font = gdi::detail::runtimeFont(label.FontName(), label.FontSize(),
                                                  label.FontBold(), label.FontItalic(), false);
      EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromStdString(label.Caption())),
                label.pixelWidth())
          << label.Caption();
    }
  }
}

} // namespace
} // namespace huewright::testing
