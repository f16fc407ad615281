// The mixer in the main window: the redraw chain, the read-outs, the slider
// strips and their models, the value boxes and the press-and-hold spinners,
// and the buttons that open the hue grid and the eyedropper.

#include <algorithm>
#include <array>
#include <cmath>

#include "huewright/colour/cmyk_rule.h"
#include "huewright/colour/eyedropper_window.h"
#include "huewright/colour/harmony.h"
#include "huewright/colour/hue_grid_window.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/pixel_block.h"
#include "huewright/colour/read_outs.h"
#include "huewright/colour/slider_strips.h"
#include "huewright/colour/value_boxes.h"
#include "huewright/core/program_state.h"
#include "huewright/window/main_window.h"
#include "platform/system/desktop.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

using namespace forms;

// --- The redraw chain ---------------------------------------------------------

void Form1::refreshColorViews() {
  // The order of the calls matters: two of the views rely on an earlier step of this chain.
  // Callers must have brought the RGB, HSB and CMYK forms of the current colour into line first,
  // because nothing here converts one into another for storage.
  drawOthers();
  mixerPage.drawBrightness();
  mixerPage.findRGBPositions();
  mixerPage.findHSpositions();
  // Must follow drawBrightness, whose refresh wipes the previous marker line from the bar. Without
  // that the old inverted line would stay beside the new one.
  mixerPage.findBPositions();
  // Draws from the axis tips that findRGBPositions has just stored; called earlier, it would
  // outline the previous colour.
  mixerPage.drawSquare();
  paintSliders();
  fillText();
}

// Takes an RGB colour as the source and derives the other two forms from it. The order is fixed,
// since RGBtoCMYK gets no argument and so depends on the colour state being set beforehand. The
// swatch needs no call here, because findRGBPositions paints it within the chain.
void Form1::adoptColor(RGBLong colour) {
  colourState.currentRGB = colour;
  colourState.currentHSB = mainConverter.RGBToHSB(colourState.currentRGB);
  mainConverter.RGBtoCMYK();
  refreshColorViews();
}

// The number of texts decides which row is filled: three go to Text1, four to Text2, and with any
// other count both rows keep what they show.
void Form1::fillText() {
  const BoxTexts boxes =
      valueBoxTexts(mainConverter, mixerState.sliderColorModel, colourState.currentRGB,
                    colourState.currentHSB, colourState.currentCMYK);
  if (boxes.count == 3)
    for (int16_t i = 0; i <= 2; ++i) {
      Text1(i).setText(boxes.text[static_cast<size_t>(i)]);
      // Read back from the box, so that Text1_LostFocus compares like with like when it decides
      // whether the user has edited the text.
      text1ShownTexts[i] = Text1(i).Text();
    }
  if (boxes.count == 4)
    for (int16_t i = 0; i <= 3; ++i)
      Text2(i).setText(boxes.text[static_cast<size_t>(i)]);
  const auto texts = readOutTexts(mainConverter, colourState.currentRGB, colourState.currentHSB,
                                  colourState.currentCMYK);
  for (int16_t i = 0; i <= 4; ++i)
    Label3(i).setCaption(texts[static_cast<size_t>(i)]);
}

// Fills the sixteen harmony swatches. They depend on the current colour and on the three spinner
// settings, so a change to either kind of input has to end in a call to this.
void Form1::drawOthers() {
  const auto colours = harmonyColours(mainConverter, colourState.currentRGB, colourState.currentHSB,
                                      mixerState.analogousStep, mixerState.triadSatOffset,
                                      mixerState.triadBriOffset);
  for (int16_t i = 0; i <= 15; ++i)
    Picture20(i).setBackColor(colours[static_cast<size_t>(i)]);
}

// --- Read-outs ----------------------------------------------------------------

void Form1::Label3_MouseDown(int16_t Index, int16_t, int16_t, float, float) {
  // The clipboard is emptied first, then takes the picture, if Picture68 holds one, and last the
  // caption as text. The label is white while the button is down and goes back to grey on release.
  sys::Clipboard::Clear();
  if (!Picture68.GetPicture().empty()) sys::Clipboard::SetData(Picture68.GetPicture());
  Label3(Index).setForeColor(0xFFFFFF);
  sys::Clipboard::SetText(Label3(Index).Caption());
}

void Form1::Label3_MouseUp(int16_t Index, int16_t, int16_t, float, float) {
  Label3(Index).setForeColor(0xC0C0C0);
}

// --- Slider strips --------------------------------------------------------------

void Form1::stripMouseMove(int index, int16_t Button, float X) {
  PictureBox& s = strip(index);
  int32_t tip = 0;
  if (stripTooltip(mixerState.sliderColorModel, index, X, tip)) s.setToolTipText(vbrt::CStr(tip));
  // The tooltip above follows the pointer even when no button is down; from here on the move
  // counts as a drag and changes the colour.
  if (Button == 0) return;
  const ColorConverter& cc = mainConverter;
  if (index == 3) {
    // The fourth strip has a meaning only in the CMYK model, so a drag on it in the other two is
    // ignored.
    if (mixerState.sliderColorModel != 3) return;
    // The black strip clamps before it makes the colour, so the swatch shows
    // the stored colour.
    colourState.currentCMYK.K = static_cast<double>(static_cast<float>(X / 256.0));
    clampCMYK(colourState.currentCMYK);
    colourState.currentRGB = cc.CMYKtoRGB7();
    colourState.currentHSB = cc.RGBToHSB(colourState.currentRGB);
    Picture1.setBackColor(colourState.currentRGB);
    refreshColorViews();
    return;
  }
  if (mixerState.sliderColorModel == 1) {
    int32_t ch[3] = {cc.red(colourState.currentRGB), cc.green(colourState.currentRGB),
                     cc.blue(colourState.currentRGB)};
    // The column is itself the channel value, so X = 200 sets the channel to 200 while the other
    // two keep their parts of the current colour.
    ch[index] = vbrt::CLng(X);
    colourState.currentRGB = cc.RGBToLong(ch[0], ch[1], ch[2]);
    colourState.currentHSB = cc.RGBToHSB(colourState.currentRGB);
    cc.RGBtoCMYK();
    Picture1.setBackColor(colourState.currentRGB);
    refreshColorViews();
  } else if (mixerState.sliderColorModel == 2) {
    // The position is a share of the strip, scaled to 360 for hue and to 100 for saturation and
    // brightness. X = 51 gives 0.2, which is hue 72 or a saturation of 20.
    const float t = X / 255.0f;
    int32_t part[3] = {cc.Hue(colourState.currentHSB), cc.Saturation(colourState.currentHSB),
                       cc.Brightness(colourState.currentHSB)};
    part[index] = vbrt::CInt(static_cast<double>(t) * (index == 0 ? 360 : 100));
    // HSB is stored as chosen and RGB follows from it. Working HSB out again from RGB would lose
    // the hue wherever the colour is black or grey.
    colourState.currentHSB = cc.HSBToLong(part[0], part[1], part[2]);
    colourState.currentRGB = cc.HSBToRGB(colourState.currentHSB);
    cc.RGBtoCMYK();
    Picture1.setBackColor(colourState.currentRGB);
    refreshColorViews();
  } else if (mixerState.sliderColorModel == 3) {
    double ch = static_cast<float>(X / 256.0);
    if (ch < 0) ch = 0;
    if (ch > 1) ch = 1;
    // CInt makes a 16-bit number, so the raw position is held to that range before it is
    // converted. The ink share above has its own, tighter limits of 0 and 1.
    const double level = std::clamp(static_cast<double>(X), -32768.0, 32767.0);
    applyInkChange(colourState.currentCMYK, colourState.cmykChange, index, ch, vbrt::CInt(level),
                   LevelWhenBlocked::Keep);
    colourState.currentRGB = cc.CMYKtoRGB7();
    colourState.currentHSB = cc.RGBToHSB(colourState.currentRGB);
    Picture1.setBackColor(colourState.currentRGB);
    refreshColorViews();
  }
}

void Form1::stripMouseUp() {
  // The picker page is brought into line only when the drag ends; the moves themselves redraw just
  // the mixer's views.
  resyncPicker();
}

void Form1::Picture6_MouseDown(int16_t, int16_t, float, float) {
  closePaletteChooser();
}

// Paints one strip either from a gradient that ignores the current colour (fixed) or from one
// computed for it (live). Nothing is drawn when the column function reports that the model and
// index have no gradient.
void Form1::paintStrip(PictureBox& s, int index, bool fixed) {
  StripColumns cols;
  const bool drawn =
      fixed ? fixedStripColumns(mainConverter, mixerState.sliderColorModel, index, cols)
            : liveStripColumns(mainConverter, mixerState.sliderColorModel, index,
                               colourState.currentRGB, colourState.currentHSB,
                               colourState.currentCMYK, cols);
  if (!drawn) return;
  // A fixed gradient is drawn over whatever the strip showed; a live one
  // only when its columns changed.
  if (fixed)
    shownStrips.forget();
  else if (!shownStrips.changes(index, cols))
    return;
  // Column i in cols[i] down the strip's whole inner height, into its kept
  // image (the strips are measured in pixels), and the pen where the last box
  // would leave it; a box per column where no row can be made.
  const float h = s.ScaleHeight();
  // One row more than the scale height, so that row h, where the fallback boxes end, is covered
  // too: a height of 14 asks for 15 rows.
  if (stripRow.drawColumns(s.hDC(), cols, static_cast<int>(h) + 1)) {
    s.setCurrentX(static_cast<float>(kStripColumns));
    s.setCurrentY(h);
    return;
  }
  for (int i = 0; i < kStripColumns; ++i)
    s.Line(Pt(static_cast<float>(i), 0), Pt(static_cast<float>(i) + 1, h),
           cols[static_cast<size_t>(i)], BF);
}

// Runs on every colour change. With static sliders the gradients stay as they are and only the
// markers move; otherwise each strip in use is offered for repainting, four in the CMYK model and
// three in the others. A model outside 1 to 3 draws nothing.
void Form1::paintSliders() {
  if (mixerState.sliderColorModel < 1 || mixerState.sliderColorModel > 3) return;
  if (mixerState.staticSliders != 1) {
    const int strips = mixerState.sliderColorModel == 3 ? 4 : 3;
    for (int i = 0; i < strips; ++i)
      paintStrip(strip(i), i, false);
  }
  // Comes last, since a strip painted afterwards would cover its marker.
  findSliderPositions();
}

// Draws the gradients that stay the same whatever the colour, so it is needed when the model
// changes and not on each colour change. The HSB strips take ready-made pictures from Picture80;
// the RGB and CMYK ones are computed.
void Form1::drawFixedGradients() {
  // The pictures set below bypass the record of painted columns, so that record must go, or a
  // later live paint could be skipped as unchanged.
  shownStrips.forget();
  if (mixerState.sliderColorModel == 2) {
    for (int i = 0; i < 3; ++i) {
      strip(i).setPicture(Picture80(static_cast<int16_t>(i)).GetPicture());
    }
    return;
  }
  const int strips = mixerState.sliderColorModel == 3   ? 4
                     : mixerState.sliderColorModel == 1 ? 3
                                                        : 0;
  for (int i = 0; i < strips; ++i) {
    // A picture left from the HSB model is removed before the columns are painted over the strip.
    if (!strip(i).GetPicture().empty()) strip(i).setPicture(Picture());
    paintStrip(strip(i), i, true);
  }
}

// Refreshing restores each strip from its kept image and so removes the old markers. All four are
// refreshed before the model is checked, so markers also go from a strip that the present model
// does not use.
void Form1::findSliderPositions() {
  for (int i = 0; i < 4; ++i)
    strip(i).Refresh();
  if (mixerState.sliderColorModel < 1 || mixerState.sliderColorModel > 3) return;
  const int strips = mixerState.sliderColorModel == 3 ? 4 : 3;
  for (int i = 0; i < strips; ++i) {
    PictureBox& s = strip(i);
    const double p =
        markerPosition(mainConverter, mixerState.sliderColorModel, i, colourState.currentRGB,
                       colourState.currentHSB, colourState.currentCMYK);
    // Markers go on the display only: a repaint from the image removes them.
    s.setAutoRedraw(false);
    // Inverting lets the line show against whatever colours the gradient has there. The copy pen
    // is restored afterwards, because the box fallback in paintStrip draws with the same control.
    s.setDrawMode(vbInvert);
    s.Line(Pt(static_cast<float>(p), 0), Pt(static_cast<float>(p), s.ScaleHeight()));
    s.setDrawMode(vbCopyPen);
    s.setAutoRedraw(true);
  }
}

// --- Slider models --------------------------------------------------------------

void Form1::Image11_MouseDown(int16_t, int16_t, int16_t, float, float) {
  // Picture 1 is the pressed look. On release modelReleased gives the chosen button picture 2 and
  // the other two picture 0.
  showButton(Image11, 1);
  closePaletteChooser();
}
void Form1::Image12_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image12, 1);
  closePaletteChooser();
}
void Form1::Image13_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image13, 1);
  closePaletteChooser();
}

void Form1::image11_MouseUp(int16_t, int16_t, int16_t, float, float) {
  modelReleased(Image11, 1);
}
void Form1::image12_MouseUp(int16_t, int16_t, int16_t, float, float) {
  modelReleased(Image12, 2);
}
void Form1::image13_MouseUp(int16_t, int16_t, int16_t, float, float) {
  modelReleased(Image13, 3);
}

// Chooses a model from code by running the same release handler as a click. The handlers ignore
// their arguments, so the values passed are only fillers, and a model other than 1, 2 or 3 does
// nothing.
void Form1::clickModelButton(int16_t model) {
  if (model == 1) image11_MouseUp(0, 1, 0, 1, 1);
  if (model == 2) image12_MouseUp(0, 1, 0, 1, 1);
  if (model == 3) image13_MouseUp(0, 1, 0, 1, 1);
}

// The common end of the three model buttons: it sets the button looks, lays out the strips, stores
// the model and then redraws. The model must be 1, 2 or 3.
void Form1::modelReleased(ControlArray<ImageControl>& button, int16_t model) {
  shownStrips.forget(); // the strips move, change size and lose their pictures
  showButton(button, 2);
  for (auto* other : {&Image11, &Image12, &Image13})
    if (other != &button) showButton(*other, 0);
  if (model == 3) {
    showButton(Picture24, 1);
    // Four rows at a pitch of 25 (26, 51, 76 and then 101 for Picture6) with strips 14 high; the
    // other models have three strips 20 high at a pitch of 40.
    const float tops[3] = {26, 51, 76};
    for (int i = 0; i < 3; ++i) {
      strip(i).setHeight(14);
      strip(i).setTop(tops[i]);
      strip(i).setLeft(398);
    }
    Picture6.setVisible(true);
    Picture6.setTop(101);
    Picture6.setLeft(399);
  } else {
    showButton(Picture24, 0);
    const char* captions[2][3] = {{"R", "G", "B"}, {"H", "S", "B"}};
    const float tops[3] = {8, 47, 86};
    for (int16_t i = 0; i <= 2; ++i) {
      // Only models 1 and 2 reach this branch, so model - 1 picks row 0 or 1 of the captions.
      Label10(i).setCaption(captions[model - 1][i]);
      Label10(i).setLeft(4);
      Label10(i).setTop(tops[i]);
    }
    const float stripTops[3] = {23, 63, 103};
    for (int i = 0; i < 3; ++i) {
      strip(i).setHeight(20);
      strip(i).setTop(stripTops[i]);
    }
    Picture6.setVisible(false);
  }
  // Stored before any drawing, because drawFixedGradients, fillText and paintSliders all read the
  // model from here.
  mixerState.sliderColorModel = model;
  if (mixerState.staticSliders == 1) {
    drawFixedGradients();
  } else {
    // Live strips show painted columns, so stored pictures left by the fixed HSB gradients are
    // taken off first.
    for (int i = 0; i < 4; ++i)
      if (!strip(i).GetPicture().empty()) strip(i).setPicture(Picture());
  }
  fillText();
  paintSliders();
}

// --- Value boxes ----------------------------------------------------------------

// Enter moves to the next box of the row (the last wraps to the first) with
// its whole text selected; the box left behind is validated as it loses focus.
void Form1::boxKeyDown(ControlArray<TextBox>& row, int16_t count, int16_t Index, int16_t KeyCode) {
  closePaletteChooser();
  if (KeyCode != vbKeyReturn) return;
  TextBox& next = row(static_cast<int16_t>((Index + 1) % count));
  // Focus moves before the text is selected. Validating the box left behind can rewrite every box
  // of the row through fillText, and the length has to be that of the new text.
  next.SetFocus();
  next.setSelStart(0);
  next.setSelLength(static_cast<int32_t>(next.Text().size()));
}

void Form1::Text1_KeyDown(int16_t Index, int16_t& KeyCode, int16_t) {
  boxKeyDown(Text1, 3, Index, KeyCode);
}

void Form1::Text2_KeyDown(int16_t Index, int16_t& KeyCode, int16_t) {
  boxKeyDown(Text2, 4, Index, KeyCode);
}

// Used after an edit in a CMYK box: the same views as refreshColorViews in another order. Here too
// the bar marker follows the bar, the outline follows the axis tips, and the boxes are filled
// last.
void Form1::repaintRunB() {
  Picture1.setBackColor(colourState.currentRGB);
  mixerPage.drawBrightness();
  mixerPage.findRGBPositions();
  mixerPage.findHSpositions();
  mixerPage.findBPositions();
  mixerPage.drawSquare();
  paintSliders();
  drawOthers();
  fillText();
}

// The numbers the three boxes stand for, taken from the stored colour and not from the texts.
// Callers take them before changing the colour, as fallbacks for a text that is no number. Any
// model but 2 is read as RGB.
std::array<int32_t, 3> Form1::text1Values() const {
  const ColorConverter& cc = mainConverter;
  if (mixerState.sliderColorModel == 2)
    return {cc.Hue(colourState.currentHSB), cc.Saturation(colourState.currentHSB),
            cc.Brightness(colourState.currentHSB)};
  return {cc.red(colourState.currentRGB), cc.green(colourState.currentRGB),
          cc.blue(colourState.currentRGB)};
}

// The colour from the three boxes of the RGB or HSB model, read as whole
// numbers (a text that is none keeps the value it stood for), then the
// swatch and the whole chain: the read-outs follow in both models.
void Form1::applyText1Boxes(const std::array<int32_t, 3>& previous) {
  const ColorConverter& cc = mainConverter;
  int32_t v[3];
  for (int16_t i = 0; i <= 2; ++i)
    v[i] = readBoxNumber(Text1(i).Text(), BoxRounding::HalfEven)
               .value_or(previous[static_cast<size_t>(i)]);
  // The side the user typed is stored as typed and the other is derived from it; the inks then
  // follow from RGB in both cases.
  if (mixerState.sliderColorModel == 1) {
    colourState.currentRGB = cc.RGBToLong(v[0], v[1], v[2]);
    colourState.currentHSB = cc.RGBToHSB(colourState.currentRGB);
  } else {
    colourState.currentHSB = cc.HSBToLong(v[0], v[1], v[2]);
    colourState.currentRGB = cc.HSBToRGB(colourState.currentHSB);
  }
  cc.RGBtoCMYK();
  Picture1.setBackColor(colourState.currentRGB);
  refreshColorViews();
}

void Form1::Text1_LostFocus(int16_t Index) {
  if (mixerState.sliderColorModel != 1 && mixerState.sliderColorModel != 2) return;
  // A box left without an edit must not touch the colour: running it through whole numbers and
  // back could shift it slightly.
  if (Text1(Index).Text() == text1ShownTexts[Index]) return;
  const std::array<int32_t, 3> previous = text1Values();
  const bool rgb = mixerState.sliderColorModel == 1;
  // The limit depends on the box: 255 for an RGB channel, 360 for hue, 100 for saturation and
  // brightness. The stored value goes along as the fallback.
  const ValidatedBox v = validateBox(Text1(Index).Text(),
                                     rgb          ? 255
                                     : Index == 0 ? 360
                                                  : 100,
                                     rgb ? BoxRounding::Down : BoxRounding::HalfEven,
                                     static_cast<int16_t>(previous[static_cast<size_t>(Index)]));
  // The checked text has to be in the box first, because applyText1Boxes reads all three boxes
  // again.
  Text1(Index).setText(v.text);
  applyText1Boxes(previous);
}

// Compares the whole row with the texts recorded at the end of the previous call, then takes only
// the box being left as input.
void Form1::Text2_LostFocus(int16_t Index) {
  bool unchanged = true;
  for (int16_t i = 0; i <= 3; ++i)
    unchanged = unchanged && Text2(i).Text() == cmykBoxTexts[i];
  if (!unchanged) {
    const double values[4] = {colourState.currentCMYK.C, colourState.currentCMYK.M,
                              colourState.currentCMYK.Y, colourState.currentCMYK.K};
    const ValidatedBox v =
        validateBox(Text2(Index).Text(), 100, BoxRounding::Down, vbrt::CInt(values[Index] * 100));
    Text2(Index).setText(v.text);
    // The box holds a percentage and the state a share: 40 becomes 0.4, and the level passed along
    // is 0.4 * 255 = 102.
    const double x = v.value / 100.0;
    // The three coloured inks go through applyInkChange, which also works on the cmykChange state;
    // black is set directly and then clamped with the rest.
    if (Index <= 2) {
      applyInkChange(colourState.currentCMYK, colourState.cmykChange, Index, x, vbrt::CInt(x * 255),
                     Index == 0 ? LevelWhenBlocked::Record : LevelWhenBlocked::Keep);
    } else {
      colourState.currentCMYK.K = x;
      clampCMYK(colourState.currentCMYK);
    }
    colourState.currentRGB = mainConverter.CMYKtoRGB7();
    colourState.currentHSB = mainConverter.RGBToHSB(colourState.currentRGB);
    repaintRunB();
  }
  // Recorded after the repaint, which may have rewritten the boxes, so the next call compares with
  // what is really shown.
  for (int16_t i = 0; i <= 3; ++i)
    cmykBoxTexts[i] = Text2(i).Text();
}

// --- Spinners -----------------------------------------------------------------

void Form1::arrowPressed(ControlArray<ImageControl>& arrow, int16_t Index, PictureBox& look,
                         bool& held) {
  // Pressing changes no value by itself. It notes which arrow is held and starts the timer, and
  // each tick then makes one step until arrowReleased stops it.
  closePaletteChooser();
  arrow(Index).setPicture(look.GetPicture());
  held = true;
  // Indexes 0 to 2 belong to the Text1 boxes and 3 to 6 to the Text2 boxes; valueStep sorts them
  // out.
  spinnerIndex = Index;
  Timer1.setEnabled(true);
}

void Form1::arrowReleased(ControlArray<ImageControl>& arrow, int16_t Index, PictureBox& look,
                          bool& held) {
  arrow(Index).setPicture(look.GetPicture());
  held = false;
  Timer1.setEnabled(false);
}

void Form1::Image22_MouseDown(int16_t Index, int16_t, int16_t, float, float) {
  arrowPressed(Image22, Index, Picture58, valueUpHeld);
}
void Form1::Image22_MouseUp(int16_t Index, int16_t, int16_t, float, float) {
  arrowReleased(Image22, Index, Picture60, valueUpHeld);
}
void Form1::Image23_MouseDown(int16_t Index, int16_t, int16_t, float, float) {
  arrowPressed(Image23, Index, Picture59, valueDownHeld);
}
void Form1::Image23_MouseUp(int16_t Index, int16_t, int16_t, float, float) {
  arrowReleased(Image23, Index, Picture61, valueDownHeld);
}

// The press for spinners that have no index: the held flag alone tells Timer1_Timer which setting
// to step.
void Form1::spinnerPressed(ControlArray<PictureBox>& spinner, bool& held) {
  closePaletteChooser();
  showButton(spinner, 1);
  held = true;
  Timer1.setEnabled(true);
}

void Form1::spinnerReleased(ControlArray<PictureBox>& spinner, bool& held) {
  showButton(spinner, 0);
  held = false;
  Timer1.setEnabled(false);
}

// One tick of a held button. The harmony settings leave the current colour alone, so redrawing the
// swatches is enough; the value arrows change the colour and go through valueStep.
void Form1::Timer1_Timer() {
  if (analogousUpHeld) {
    // The step stays within 1 to 100: at 100 a further tick computes 101 and min brings it back.
    mixerState.analogousStep = static_cast<int16_t>(std::min(100, mixerState.analogousStep + 1));
    drawOthers();
  }
  if (analogousDownHeld) {
    mixerState.analogousStep = static_cast<int16_t>(std::max(1, mixerState.analogousStep - 1));
    drawOthers();
  }
  if (triadSatHeld) {
    mixerState.triadSatOffset = stepTriadOffset(
        mixerState.triadSatOffset, mainConverter.Saturation(colourState.currentHSB), triadButton);
    drawOthers();
  }
  if (triadBriHeld) {
    mixerState.triadBriOffset = stepTriadOffset(
        mixerState.triadBriOffset, mainConverter.Brightness(colourState.currentHSB), triadButton);
    drawOthers();
  }
  if (valueUpHeld) valueStep(1);
  if (valueDownHeld) valueStep(-1);
}

// Moves the value of the held arrow by one unit, up for 1 and down for -1, starting from the text
// in the box so that a number typed but not yet validated counts.
void Form1::valueStep(int direction) {
  const ColorConverter& cc = mainConverter;
  if (mixerState.sliderColorModel == 1 || mixerState.sliderColorModel == 2) {
    // An arrow that belongs to the other row has no box in this model and is ignored.
    if (spinnerIndex < 0 || spinnerIndex > 2) return;
    const std::array<int32_t, 3> previous = text1Values();
    TextBox& box = Text1(spinnerIndex);
    const int16_t bound = mixerState.sliderColorModel == 1 ? 255 : spinnerIndex == 0 ? 360 : 100;
    const int16_t n = stepBox(box.Text(), direction, bound,
                              static_cast<int16_t>(previous[static_cast<size_t>(spinnerIndex)]));
    box.setText(vbrt::CStr(static_cast<int32_t>(n)));
    applyText1Boxes(previous);
    return;
  }
  if (mixerState.sliderColorModel != 3 || spinnerIndex < 3 || spinnerIndex > 6) return;
  TextBox& box = Text2(static_cast<int16_t>(spinnerIndex - 3));
  // An empty box counts as 0, so one step up gives 1 percent; without this it would fall back to
  // the stored ink below.
  if (box.Text().empty()) box.setText("0");
  const double values[4] = {colourState.currentCMYK.C, colourState.currentCMYK.M,
                            colourState.currentCMYK.Y, colourState.currentCMYK.K};
  const int ink = spinnerIndex - 3;
  const std::optional<double> typed = vbrt::parseNumber(box.Text());
  // A text that is no finite number is replaced by the stored ink, so the step still has a
  // sensible start.
  const double shown = typed && std::isfinite(*typed) ? *typed / 100 : values[ink];
  if (ink <= 2) {
    // One percent per tick: 40 in the box gives 0.41 upwards. The clamp stops the ink at 0 and 1
    // and keeps the level within 0 to 255.
    double x = shown + direction * 0.01;
    x = std::clamp(x, 0.0, 1.0);
    applyInkChange(colourState.currentCMYK, colourState.cmykChange, ink, x, vbrt::CInt(x * 255),
                   ink == 0 ? LevelWhenBlocked::Record : LevelWhenBlocked::Keep);
  } else {
    colourState.currentCMYK.K = shown + direction * 0.01;
    clampCMYK(colourState.currentCMYK);
  }
  colourState.currentRGB = cc.CMYKtoRGB7();
  colourState.currentHSB = cc.RGBToHSB(colourState.currentRGB);
  cc.RGBtoCMYK();
  Picture1.setBackColor(colourState.currentRGB);
  refreshColorViews();
}

// --- Hue grid and eyedropper buttons -------------------------------------------

void Form1::Image10_MouseDown(int16_t, int16_t, int16_t, float, float) {
  closePaletteChooser();
  showButton(Image10, 1);
}

void Form1::Image10_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // Swaps the pressed picture for the other two before the grid window opens.
  Image10(1).setVisible(false);
  Image10(2).setVisible(true);
  Image10(0).setVisible(true);
  // The tab of the page shown keeps its selected picture: its normal one
  // would cover it.
  if (mixerState.activeMixMode != 0) Image8(0).setVisible(true);
  if (mixerState.activeMixMode != 2) Image6(0).setVisible(true);
  hueGridWindow()->Show();
}

void Form1::Image9_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image9, 1);
  closePaletteChooser();
}

void Form1::Image9_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image9, 2);
  // The window has to be shown before isLoaded can tell whether it stayed open. Hiding the main
  // window regardless could leave the user with no window at all.
  eyedropperWindow()->Show();
  // Without a picture of a Wayland desktop's screen it closed again at once.
  if (eyedropperWindow().isLoaded()) Hide();
}

} // namespace huewright
