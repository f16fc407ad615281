// The main window's design: sizes, pictures, colours and the wiring of its
// events. Places are set by the load handler (layOutSkin), as the window has
// always been laid out at start.

#include "huewright/window/main_window.h"

#include <iterator>
#include <string>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/picker_page.h"
#include "huewright/colour/pixel_block.h"
#include "huewright/colour/slider_strips.h"
#include "huewright/core/program_state.h"
#include "huewright/decorator/colour_list_page.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/lists/palette_page.h"
#include "huewright/output/export_list_page.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/shell/main_window_layout.h"
#include "huewright/web/web_page.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"

namespace huewright {

using namespace forms;

namespace {

// Builds the archive name of one element of a control array: indexed("Picture24", 1) gives
// "Form1/Picture24(1)". The text must match the archive exactly, since skinPicture answers an
// unknown name with an empty picture rather than an error.
std::string indexed(const std::string& control, int i) {
  return "Form1/" + control + "(" + std::to_string(i) + ")";
}

// The look shared by the four colour strips; only the height differs. The top is 0 here because
// layOutSkin gives Picture19, Picture21 and Picture22 their rows, while Picture6 gets its top from
// the constructor.
void designStrip(PictureBox& strip, float height) {
  strip.setAutoRedraw(true);
  strip.setBackColor(0x303030);
  strip.Move(398, 0, 256, height);
}

} // namespace

// The page parts are made here, in their places among the members, so that
// their controls keep their places in the z-order.
Form1::Form1()
    : mixerPageParts(std::make_unique<MixerPage>(*this)),
      pickerPageParts(std::make_unique<PickerPage>(*this)),
      palettePageParts(std::make_unique<PalettePage>(*this)),
      webPageParts(std::make_unique<WebPage>(*this)),
      decoratorPageParts(std::make_unique<DecoratorPage>(*this)),
      exportPageParts(std::make_unique<ExportListPage>(*this, "Picture81", "Label2", 126, 212)),
      mainConverterObject(std::make_unique<ColorConverter>()),
      roomPageParts(std::make_unique<RoomColorListPage>(*this)),
      shownStripsObject(std::make_unique<ShownStrips>()),
      stripRowObject(std::make_unique<PixelBlock>()) {
  setName("Form1");
  setCaption("Huewright");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(706, 603);
  setBackColor(0x404040);
  setPicture(skinPicture("Form1/Background"));
  setStartUpPosition(vbStartUpScreen);
  setKeyPreview(true);
  // Read once and handed to every drag source designed below: the harmony swatches, the paint
  // wells, the current colour and Label200(0).
  const Picture dragCursor = skinPicture("Form1/DragIcon");

  // Harmony area.
  Picture25.Move(66, 118, 134, 450);
  Picture25.setBackColor(0);
  Picture25.setVisible(false);
  // Swatches 0 to 10 are 42 by 37 and swatches 11 to 15 are 50 by 50. The sizes are given here;
  // layOutSkin passes only left and top from kHarmonySwatches.
  for (int16_t i = 0; i <= 15; ++i) {
    PictureBox& s = Picture20(i);
    s.Move(0, 0, i <= 10 ? 42 : 50, i <= 10 ? 37 : 50);
    s.setDragMode(vbAutomatic);
    s.setDragIcon(dragCursor);
  }
  // The order counts: layOutSkin places Label4 by the same index, so caption 2, "Triad", goes to
  // the third pair of its table.
  const char* captions[4] = {"Wheel", "Analogous", "Triad", "Complementary"};
  for (int16_t i = 0; i <= 3; ++i) {
    Label4(i).setCaption(captions[i]);
    Label4(i).setBackStyle(vbTransparent);
    Label4(i).setForeColor(0xC8C8C8);
    Label4(i).setFontBold(true);
    Label4(i).setAutoSize(true);
  }
  for (auto* spinner : {&Picture29, &Picture30, &Picture31, &Picture32})
    designPictureButton(*spinner, "Form1", 27, 27);
  designImageButton(Image21, "Form1");
  // The white and the black square are also the source of a choice: their Click handlers copy the
  // BackColor set here to the harmony area and to mixerState, so another colour here changes what
  // a click selects.
  Picture35.Move(82, 572, 12, 12);
  Picture35.setBackColor(0xFFFFFF);
  Picture35.setPicture(skinPicture("Form1/Picture35"));
  Picture36.Move(172, 572, 12, 12);
  Picture36.setBackColor(0);
  Picture36.setPicture(skinPicture("Form1/Picture36"));
  Picture35.setVisible(false);
  Picture36.setVisible(false);

  // Paint wells.
  Picture27.Move(15, 52, 32, 523);
  Picture27.setPicture(skinPicture("Form1/Picture27"));
  // The ten wells get their final places here, from kWellTops; layOutSkin moves the frame
  // Picture27 behind them but not the wells, so the two must be shifted together.
  for (int16_t i = 0; i <= 9; ++i) {
    Picture33(i).Move(18, kWellTops[i], 25, 43);
    Picture33(i).setBackColor(0x4C4C4C);
    Picture33(i).setDragMode(vbAutomatic);
    Picture33(i).setDragIcon(dragCursor);
  }
  designPictureButton(Picture34, "Form1", 32, 16);
  designImageButton(Image20, "Form1");

  // Tabs and tool buttons.
  for (auto* b : {&Image4, &Image5, &Image6, &Image7, &Image8, &Image9, &Image10, &Image11,
                  &Image12, &Image13})
    designImageButton(*b, "Form1");

  // Value panels, boxes, arrows, strips.
  for (int16_t i = 0; i <= 1; ++i) {
    // Both panels cover the same rectangle and one is shown at a time: element 0 goes with the
    // three boxes of Text1, element 1 with the four of Text2.
    Picture24(i).Move(381, 20, 312, 112);
    Picture24(i).setPicture(skinPicture(indexed("Picture24", i)));
  }
  Picture24(1).setVisible(false);
  for (int16_t i = 0; i <= 2; ++i) {
    Label10(i).Move(4, 0, 12, 14);
    Label10(i).setBackStyle(vbTransparent);
    Label10(i).setForeColor(0xC8C8C8);
    Label10(i).setFontBold(true);
  }
  // Sets size and look only; layOutSkin places the boxes from its tables of tops.
  auto designBox = [](TextBox& box) {
    box.Move(0, 0, 21, 19);
    box.setFontSize(7);
    box.setBackColor(0x4C4C4C);
    box.setForeColor(0x7B7B7B);
  };
  for (int16_t i = 0; i <= 2; ++i)
    designBox(Text1(i));
  for (int16_t i = 0; i <= 3; ++i)
    designBox(Text2(i));
  // One counter runs through both loops, so Text1 takes tab indexes 0 to 2 and Text2 takes 3 to 6.
  // Restarting it for Text2 would give two boxes the same index.
  int16_t tab = 0;
  for (int16_t i = 0; i <= 2; ++i)
    Text1(i).setTabIndex(tab++);
  for (int16_t i = 0; i <= 3; ++i)
    Text2(i).setTabIndex(tab++);
  // These four stay hidden and hold arrow pictures for other controls to take. Each is looked up
  // by the control's own name, so a renamed control needs a renamed picture in the archive.
  for (auto* p : {&Picture58, &Picture59, &Picture60, &Picture61}) {
    p->setPicture(skinPicture("Form1/" + p->Name()));
    p->Move(0, 0, 9, 9);
    p->setVisible(false);
  }
  // Seven pairs of arrows: 0 to 2 for the three-value panel, 3 to 6 for the four-value one.
  // Picture60 and Picture61 must have their pictures by now, as these are copied from them.
  for (int16_t i = 0; i <= 6; ++i) {
    Image22(i).setPicture(Picture60.GetPicture());
    Image23(i).setPicture(Picture61.GetPicture());
  }
  designStrip(Picture19, 20);
  designStrip(Picture21, 20);
  designStrip(Picture22, 20);
  designStrip(Picture6, 14);
  // The fourth strip's top is set here alone; layOutSkin renews its left, width and height but
  // leaves the top as it is.
  Picture6.setTop(124);
  Picture6.setVisible(false);
  for (int16_t i = 0; i <= 2; ++i) {
    // The middle picture is drawn one pixel wider than its neighbours, 257 against 256, and the
    // control has to follow it.
    Picture80(i).Move(0, 0, i == 1 ? 257 : 256, 20);
    Picture80(i).setPicture(skinPicture(indexed("Picture80", i)));
    Picture80(i).setVisible(false);
  }

  // Each page goes through three steps: design here, wireEvents once the whole window is designed,
  // and layOut from layOutSkin. The page objects already exist, made by the member initializers,
  // so only their controls are set up now.
  mixerPage.design();

  pickerPage.design();

  palettePage.design();

  webPage.design();

  decoratorPage.design();

  // Current colour, read-outs and the export list.
  Picture1.Move(248, 390, 96, 35);
  Picture1.setDragMode(vbAutomatic);
  Picture1.setDragIcon(dragCursor);
  for (int16_t i = 0; i <= 4; ++i) {
    Label3(i).Move(251, kReadOutTops[i], 91, 16);
    Label3(i).setBackStyle(vbTransparent);
    Label3(i).setForeColor(0xC0C0C0);
    Label3(i).setAlignment(vbCenter);
  }
  Picture68.setVisible(false);
  Picture62.Move(395, 391, 252, 108);
  Picture62.setBackColor(0x686868);
  // The sheet that gl2 scrolls, as wide as the frame Picture62. It starts with no height.
  Picture67.Move(0, 0, 252, 0);
  Picture67.setBackColor(0x686868);
  // A row is planned across the sheet's 252 pixels: the text runs from 9 to 171 and the field
  // Label200 from 177 to 249.
  Label12(0).Move(9, 0, 162, 17);
  Label12(0).setBackStyle(vbTransparent);
  Label12(0).setForeColor(0xABABAB);
  // Without this an ampersand in the text would be taken as the mark of an access key and not
  // shown.
  Label12(0).setUseMnemonic(false);
  Label12(0).setVisible(false);
  Label200(0).Move(177, 0, 72, 12);
  Label200(0).setVisible(false);
  Label200(0).setDragIcon(dragCursor);
  Line1(0).setBorderColor(0x808080);
  // The frame ends at 395 + 252 = 647, so the scroll bar stands 3 pixels to its right, with the
  // same top and height.
  gl2.Move(650, 391, 14, 108);
  for (auto* b : {&Image14, &Image15, &Image16, &Image19})
    designImageButton(*b, "Form1");
  // Every format has two looks lying at one place, Image17 and Image18; the second starts hidden
  // so that just one is seen.
  for (int16_t k = 0; k < kExportFormatCount; ++k) {
    Image17(k).setPicture(skinPicture(indexed("Image17", k)));
    Image18(k).setPicture(skinPicture(indexed("Image18", k)));
    Image18(k).setVisible(false);
  }

  // Round buttons.
  designPictureButton(Picture79, "Form1", 27, 27);
  designPictureButton(Picture52, "Form1", 27, 27);
  designPictureButton(Picture53, "Form1", 27, 27);

  Timer1.setInterval(50); // enabled in the design; the load handler stops it

  // Handlers are attached after the design above, so none attached there runs on a half-designed
  // window.
  wireEvents();
  describeForKeyboard();
}

// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete page types, whose headers this source includes.
Form1::~Form1() = default;

void Form1::wireEvents() {
  // Turns a member function into an event handler bound to this form. The arguments are passed on
  // as they come, so one helper serves single controls and control arrays, whose events carry the
  // element's index in front. The handler holds a plain pointer to the form and must not be called
  // after the form is gone.
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  // The numbers 0 to 3 are those that strip() turns back into controls; change both together. Only
  // the mouse button and the x position are passed on, as a strip is read along its length.
  Picture19.MouseMove = [this](int16_t b, int16_t, float x, float) { stripMouseMove(0, b, x); };
  Picture21.MouseMove = [this](int16_t b, int16_t, float x, float) { stripMouseMove(1, b, x); };
  Picture22.MouseMove = [this](int16_t b, int16_t, float x, float) { stripMouseMove(2, b, x); };
  Picture6.MouseMove = [this](int16_t b, int16_t, float x, float) { stripMouseMove(3, b, x); };
  for (PictureBox* s : {&Picture19, &Picture21, &Picture22, &Picture6})
    s->MouseUp = [this](int16_t, int16_t, float, float) { stripMouseUp(); };
  Picture6.MouseDown = on(&Form1::Picture6_MouseDown);
  Label3.MouseDown = on(&Form1::Label3_MouseDown);
  Label3.MouseUp = on(&Form1::Label3_MouseUp);
  Image11.MouseDown = on(&Form1::Image11_MouseDown);
  Image12.MouseDown = on(&Form1::Image12_MouseDown);
  Image13.MouseDown = on(&Form1::Image13_MouseDown);
  Image11.MouseUp = on(&Form1::image11_MouseUp);
  Image12.MouseUp = on(&Form1::image12_MouseUp);
  Image13.MouseUp = on(&Form1::image13_MouseUp);
  Text1.KeyDown = on(&Form1::Text1_KeyDown);
  Text2.KeyDown = on(&Form1::Text2_KeyDown);
  Text1.LostFocus = on(&Form1::Text1_LostFocus);
  Text2.LostFocus = on(&Form1::Text2_LostFocus);
  Image22.MouseDown = on(&Form1::Image22_MouseDown);
  Image22.MouseUp = on(&Form1::Image22_MouseUp);
  Image23.MouseDown = on(&Form1::Image23_MouseDown);
  Image23.MouseUp = on(&Form1::Image23_MouseUp);
  // Each spinner has a held flag of its own, and its MouseUp handler further down must name the
  // same flag, or a release would not match its press.
  Picture29.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    spinnerPressed(Picture29, analogousUpHeld);
  };
  Picture30.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    spinnerPressed(Picture30, analogousDownHeld);
  };
  // The mouse button is stored before spinnerPressed is called, so code run from there already
  // finds the button of this press and not of the last one.
  Picture31.MouseDown = [this](int16_t, int16_t b, int16_t, float, float) {
    triadButton = b;
    spinnerPressed(Picture31, triadSatHeld);
  };
  Picture32.MouseDown = [this](int16_t, int16_t b, int16_t, float, float) {
    triadButton = b;
    spinnerPressed(Picture32, triadBriHeld);
  };
  Picture29.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    spinnerReleased(Picture29, analogousUpHeld);
  };
  Picture30.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    spinnerReleased(Picture30, analogousDownHeld);
  };
  Picture31.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    spinnerReleased(Picture31, triadSatHeld);
  };
  Picture32.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    spinnerReleased(Picture32, triadBriHeld);
  };
  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  Image9.MouseDown = on(&Form1::Image9_MouseDown);
  Image9.MouseUp = on(&Form1::Image9_MouseUp);
  Image10.MouseDown = on(&Form1::Image10_MouseDown);
  Image10.MouseUp = on(&Form1::Image10_MouseUp);

  mixerPage.wireEvents();
  pickerPage.wireEvents();
  Image8.MouseDown = on(&Form1::image8_MouseDown);
  Image8.MouseUp = on(&Form1::image8_MouseUp);
  Image7.MouseDown = on(&Form1::image7_MouseDown);
  Image7.MouseUp = on(&Form1::image7_MouseUp);
  Image6.MouseDown = on(&Form1::image6_MouseDown);
  Image6.MouseUp = on(&Form1::image6_MouseUp);
  Image5.MouseDown = on(&Form1::image5_MouseDown);
  Image5.MouseUp = on(&Form1::image5_MouseUp);
  Image4.MouseDown = on(&Form1::Image4_MouseDown);
  Image4.MouseUp = on(&Form1::Image4_MouseUp);

  Image21.MouseDown = on(&Form1::Image21_MouseDown);
  // The flag tells a drop on the area itself (true) from one on a swatch or caption in it (false).
  // The index is dropped, so harmonyDrop is not told which swatch was hit.
  Picture25.DragDrop = [this](Control& s, float, float) { harmonyDrop(s, true); };
  Picture20.DragDrop = [this](int16_t, Control& s, float, float) { harmonyDrop(s, false); };
  Label4.DragDrop = [this](int16_t, Control& s, float, float) { harmonyDrop(s, false); };
  // The colour goes to two places: the control, for the screen, and mixerState, for the rest of
  // the program. Setting one without the other would let them disagree.
  Picture35.Click = [this] {
    Picture25.setBackColor(Picture35.BackColor());
    mixerState.harmonyBackgroundColor = Picture35.BackColor();
  };
  Picture36.Click = [this] {
    Picture25.setBackColor(Picture36.BackColor());
    mixerState.harmonyBackgroundColor = Picture36.BackColor();
  };
  Picture33.DragDrop = on(&Form1::Picture33_DragDrop);
  Picture34.MouseDown = on(&Form1::Picture34_MouseDown);
  Picture34.MouseUp = on(&Form1::Picture34_MouseUp);
  Image20.MouseDown = on(&Form1::Image20_MouseDown);
  Image20.MouseUp = on(&Form1::Image20_MouseUp);
  Picture1.DragDrop = on(&Form1::Picture1_DragDrop);

  // The pointer is captured by value. A reference to the loop variable would be dead by the time a
  // button is pressed.
  for (auto* round : {&Picture79, &Picture52, &Picture53})
    round->MouseDown = [this, round](int16_t, int16_t, int16_t, float, float) {
      roundPressed(*round);
    };
  Picture52.MouseUp = on(&Form1::Picture52_MouseUp);
  Picture53.MouseUp = on(&Form1::Picture53_MouseUp);
  Picture79.MouseUp = on(&Form1::Picture79_MouseUp);
  // Both events lead to scrolled; its last argument is false while the value is changing and true
  // when the change is done.
  gl2.ValueChanged = [this] { scrolled(gl2, Picture67, false); };
  gl2.ValueChangeDone = [this] { scrolled(gl2, Picture67, true); };
  palettePage.wireEvents();
  wireExportListEvents();
  wireOutputEvents();
  webPage.wireEvents();
  decoratorPage.wireEvents();
}

// The places of the skin (the load handler's layout steps); none depends on
// a stored setting.
void Form1::layOutSkin() {
  // First part: the picker's mode buttons and the two colour pages.
  pickerPage.layOut();
  mixerPage.layOut();

  // Second part.
  const char* rgb[3] = {"R", "G", "B"};
  const float labelTops[3] = {8, 47, 86};
  for (int16_t i = 0; i <= 2; ++i) {
    Label10(i).setCaption(rgb[i]);
    Label10(i).Move(4, labelTops[i]);
  }
  // All elements of an array go to the same spot, so a button's looks lie on top of each other.
  // The tops are 21 apart, the height of a button picture, which leaves no gap between rows; the
  // tools below use the same rows.
  const std::pair<ControlArray<ImageControl>*, float> tabs[] = {
      {&Image4, 26}, {&Image5, 47}, {&Image6, 68}, {&Image7, 89}, {&Image8, 110}};
  for (const auto& [b, top] : tabs)
    for (int16_t i : b->indexes())
      (*b)(i).Move(222, top);
  const std::pair<ControlArray<ImageControl>*, float> tools[] = {
      {&Image9, 26}, {&Image10, 47}, {&Image11, 68}, {&Image12, 89}, {&Image13, 110}};
  for (const auto& [b, top] : tools)
    for (int16_t i : b->indexes())
      (*b)(i).Move(302, top);
  // The lefts are 31 apart for buttons 27 wide, leaving 4 pixels between them.
  const std::pair<ControlArray<PictureBox>*, float> rounds[] = {
      {&Picture79, 394}, {&Picture52, 425}, {&Picture53, 456}};
  for (const auto& [b, left] : rounds)
    for (int16_t i : b->indexes())
      (*b)(i).Move(left, 549);
  Picture1.Move(248, 390);
  for (int16_t i = 0; i <= 4; ++i)
    Label3(i).Move(251, kReadOutTops[i]);
  Picture62.Move(395, 391);
  const std::pair<ControlArray<ImageControl>*, float> side[] = {
      {&Image14, 390}, {&Image15, 433}, {&Image16, 476}};
  for (const auto& [b, top] : side)
    for (int16_t i : b->indexes())
      (*b)(i).Move(375, top);
  // The loop below reads kFormatButtonLefts up to kExportFormatCount. A format added without a
  // place stops the build here instead of reading past the table.
  static_assert(std::size(kFormatButtonLefts) == kExportFormatCount,
                "a place for every format button");
  for (int16_t k = 0; k < kExportFormatCount; ++k) {
    Image17(k).Move(kFormatButtonLefts[k], kFormatButtonTop);
    Image18(k).Move(kFormatButtonLefts[k], kFormatButtonTop);
  }
  for (int16_t i : Image19.indexes())
    Image19(i).Move(638, 502);

  // Harmony area and paint wells.
  Picture25.Move(66, 118);
  Picture25.setWidth(134);
  Picture25.setHeight(450);
  for (int16_t i = 0; i <= 15; ++i)
    Picture20(i).Move(kHarmonySwatches[i][0], kHarmonySwatches[i][1]);
  // These are window coordinates, not offsets within Picture25: the last caption's top, 490, lies
  // between the area's top of 118 and its bottom of 568.
  const float captions[4][2] = {{84, 127}, {82, 273}, {83, 387}, {78, 490}};
  for (int16_t i = 0; i <= 3; ++i)
    Label4(i).Move(captions[i][0], captions[i][1]);
  const std::pair<ControlArray<PictureBox>*, std::pair<float, float>> spinners[] = {
      {&Picture29, {78, 285}},
      {&Picture30, {161, 285}},
      {&Picture31, {78, 409}},
      {&Picture32, {159, 409}}};
  for (const auto& [b, at] : spinners)
    for (int16_t i : b->indexes())
      (*b)(i).Move(at.first, at.second);
  for (int16_t i : Image21.indexes())
    Image21(i).Move(102, 570);
  // Only the top is renewed; the lefts of 82 and 172 come from the constructor.
  Picture35.setTop(572);
  Picture36.setTop(572);
  Picture35.setVisible(false);
  Picture36.setVisible(false);
  Picture27.Move(15, 52);
  for (int16_t i : Picture34.indexes())
    Picture34(i).Move(16, 574);
  for (int16_t i : Image20.indexes())
    Image20(i).Move(51, 509);

  // Mixer area: strips, value panels, captions and arrows.
  shownStrips.forget();
  Picture19.Move(398, 23, 256, 20);
  Picture21.Move(399, 63, 256, 20);
  Picture22.Move(399, 103, 256, 20);
  Picture6.setLeft(398);
  Picture6.setWidth(256);
  Picture6.setHeight(14);
  Picture6.setVisible(false);
  // The window starts in the three-value state: panel 0 shown, panel 1 and the fourth strip
  // hidden. These belong together, since the fourth strip has no box on panel 0.
  Picture24(0).Move(381, 20);
  Picture24(0).setVisible(true);
  Picture24(1).Move(381, 20);
  Picture24(1).setVisible(false);
  // Places within the panel, not the window. A box of Text1 starts at 278 and is 21 wide, so it
  // ends at 299, just where its arrows begin.
  const float boxTops1[3] = {7, 45, 85}, boxTops2[4] = {8, 33, 58, 83};
  for (int16_t i = 0; i <= 2; ++i)
    Text1(i).Move(278, boxTops1[i]);
  for (int16_t i = 0; i <= 3; ++i)
    Text2(i).Move(276, boxTops2[i]);
  // Each down arrow lies 10 below its up arrow; the pictures are 9 high, so the two never overlap.
  const float up0[3] = {4, 44, 85}, down0[3] = {14, 54, 95};
  const float up1[4] = {7, 30, 55, 79}, down1[4] = {17, 40, 65, 89};
  for (int16_t i = 0; i <= 6; ++i) {
    // Index 5, for example, goes to panel 1 and takes entry 5 - 3 = 2 of the second tables: up at
    // 55, down at 65. The panel is set before the move because the places are counted from the
    // panel's corner.
    PictureBox& panel = Picture24(i <= 2 ? 0 : 1);
    Image22(i).setContainer(panel);
    Image23(i).setContainer(panel);
    if (i <= 2) {
      Image22(i).Move(299, up0[i]);
      Image23(i).Move(299, down0[i]);
    } else {
      Image22(i).Move(300, up1[i - 3]);
      Image23(i).Move(300, down1[i - 3]);
    }
  }

  // The other pages' controls.
  palettePage.layOut();
  webPage.layOut();
  decoratorPage.layOut();
}

// Any index other than 0, 1 or 2 gives Picture6, a negative one included, so a wrong index is not
// noticed here.
PictureBox& Form1::strip(int index) {
  return index == 0 ? Picture19 : index == 1 ? Picture21 : index == 2 ? Picture22 : Picture6;
}

// --- The program's reference to the main window.

namespace {
// The one reference that the three functions below share. As a local static it is made at the
// first call, not during the program's static initialization.
forms::FormRef<Form1>& form1Ref() {
  static forms::FormRef<Form1> ref;
  return ref;
}
} // namespace

Form1& mainWindow() {
  return *form1Ref();
}
bool mainWindowLoaded() {
  return form1Ref().isLoaded();
}
void unloadMainWindow() {
  form1Ref().reset();
}

// The kind is told by the type's name, which has to match exactly. Making a std::string compares
// the text and not a pointer.
bool isLabel(const Control& control) {
  return std::string(control.TypeName()) == "Label";
}

// Read by property name, so a source of any control type can be asked without a cast.
int32_t backColorOf(Control& source) {
  return variantToLong(source.getProperty("BackColor"));
}

// A label carries its colour in its text colour; other controls carry it in their background. This
// only reads, while takeDropColor also ends a running export drag.
int32_t dragSourceColor(Control& source) {
  return isLabel(source) ? variantToLong(source.getProperty("ForeColor")) : backColorOf(source);
}

// Labels return early and leave the export drag alone. For other sources the flag is cleared
// before the drag is cancelled, so whatever the cancel sets off already sees the drag as over.
int32_t takeDropColor(Control& source) {
  if (isLabel(source)) return dragSourceColor(source);
  if (exportListState.exportDragActive) {
    exportListState.exportDragActive = false;
    source.Drag(vbDragCancel);
  }
  return backColorOf(source);
}

// Accepts 0 to 0xFFFFFF, a plain colour of three bytes. Windows system colours have the top bit
// set, so as a signed number 0x80000005 is negative and is refused, as is 0x1000000.
bool isValidDropColor(int32_t colour) {
  return colour > -1 && colour < 0x1000000;
}

} // namespace huewright
