/*
 * Designs, places and fills the hidden page of the colour list. The constructor styles the fixed
 * elements and block 0 from one table of labels, and showBlock loads the further blocks as
 * control-array elements of the same index. A run clears the page, places the fixed elements and
 * takes the snapshot; then each block is shown before it is placed and filled, because its
 * controls may not exist earlier. hideBlocks empties the page between printed sheets, and
 * removeBlocks unloads the extra elements at the end.
 */
#include "huewright/decorator/colour_list_page.h"

#include "huewright/colour/color_converter.h"
#include "huewright/resources/skin_pictures.h"
#include "platform/forms/runtime.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

using namespace forms;

namespace {

// The block's labels: number, offset, width, fixed caption (none for a
// value, which is right-aligned and filled per colour).
struct BlockLabel {
  int number;
  float dx, dy, width;
  const char* caption;
};
// The rows must stay in order of number without a gap, since blockLabel and label both index by
// number - 21. Offsets count from the block's top left corner.
constexpr BlockLabel kBlockLabels[21] = {
    {21, 0, 22, 34, "Red"},     {22, 0, 35, 34, "Green"},       {23, 0, 48, 27, "Blue"},
    {24, 35, 22, 19, nullptr},  {25, 35, 35, 19, nullptr},      {26, 35, 48, 19, nullptr},
    {27, 66, 22, 33, "Hue"},    {28, 66, 35, 53, "Saturation"}, {29, 66, 48, 58, "Brightness"},
    {30, 121, 22, 22, nullptr}, {31, 121, 35, 22, nullptr},     {32, 121, 48, 22, nullptr},
    {33, 154, 22, 35, "Cyan"},  {34, 154, 35, 44, "Magenta"},   {35, 154, 48, 53, "Yellow"},
    {36, 154, 61, 35, "Black"}, {37, 199, 22, 32, nullptr},     {38, 199, 35, 32, nullptr},
    {39, 199, 48, 32, nullptr}, {40, 199, 61, 32, nullptr},     {41, 0, 4, 156, nullptr},
};
// Value labels in the order of colourValueTexts.
constexpr int kValueLabels[10] = {24, 25, 26, 30, 31, 32, 37, 38, 39, 40};

const BlockLabel& blockLabel(int number) {
  return kBlockLabels[number - 21];
}

} // namespace

int16_t colourListMargin(float pageWidth) {
  // A page 800 wide gives (800 - 518) / 2 = 141; one 500 wide gives -9, which becomes 0.
  const int16_t m = vbrt::CInt((static_cast<double>(pageWidth) - 518) / 2);
  return m < 0 ? int16_t{0} : m;
}

std::vector<BlockPlace> colourListPlaces(int16_t count, int16_t margin, float pageHeight,
                                         bool oneColumn) {
  std::vector<BlockPlace> places;
  float top = kFirstBlockTop;
  int page = 0;
  // Facets beyond the twelve slots get no place, in one column as well as in two.
  for (int16_t i = 0; i < count && i < static_cast<int16_t>(kFacetSlots.size()); ++i) {
    if (!oneColumn) {
      const FacetSlot& slot = kFacetSlots[static_cast<size_t>(i)];
      places.push_back({slot.left + margin, slot.top, 0});
      continue;
    }
    // On a page 600 high the tops run 50, 132, 214, 296, 378, 460; the next, 542, fails because
    // 542 + 102 = 644, so the seventh block opens page 1 at 50.
    if (!blockFitsOnPage(top, pageHeight)) {
      ++page;
      top = kFirstBlockTop;
    }
    places.push_back({margin + 278.0f, top, page});
    top += kBlockPitch;
  }
  return places;
}

std::array<std::string, 10> colourValueTexts(int32_t colour) {
  const ColorConverter cc;
  const HSBLong hsb = cc.RGBToHSB(colour);
  // The percentages come back through the shared colourState and not as a return value, so this
  // call has to precede the reads in the list below.
  cc.RGBtoCMYK5(colour);
  auto percent = [](int16_t v) { return vbrt::Format(v, "###0") + "%"; };
  return {vbrt::CStr(cc.red(colour)),         vbrt::CStr(cc.green(colour)),
          vbrt::CStr(cc.blue(colour)),        vbrt::CStr(cc.Hue(hsb)),
          vbrt::CStr(cc.Saturation(hsb)),     vbrt::CStr(cc.Brightness(hsb)),
          percent(colourState.cmykPercent.C), percent(colourState.cmykPercent.M),
          percent(colourState.cmykPercent.Y), percent(colourState.cmykPercent.K)};
}

// Picture109 is built first because the title, rules, images and swatches are created inside it;
// Picture110 is a separate box on the form.
RoomColorListPage::RoomColorListPage(Container& form)
    : Picture109(form, "Picture109"), Label20(Picture109, "Label20"),
      Shape7(Picture109, "Shape7", {0, 1}), Image2(Picture109, "Image2"),
      Image1(Picture109, "Image1"), Image3(Picture109, "Image3"), Picture110(form, "Picture110"),
      Shape6(Picture109, "Shape6") {
  Picture109.setVisible(false);
  Picture109.setScaleMode(vbPixels);
  Picture109.setBackColor(vbWindowBackground);
  Picture109.setForeColor(vbWindowText);
  Picture109.Move(0, 0, kPictureWidth, kPictureHeight);
  Label20.Move(5, 7, 279, 20);
  Label20.setCaption("Huewright Generated Color List");
  Label20.setFontSize(12);
  Label20.setFontBold(true);
  Label20.setAlignment(vbCenter);
  Label20.setForeColor(vbWindowText);
  Label20.setBackStyle(vbTransparent);
  for (int16_t i = 0; i <= 1; ++i) {
    Shape7(i).Move(5, i == 0 ? 25 : 710, 503, 2);
    Shape7(i).setFillStyle(vbFSSolid);
    Shape7(i).setFillColor(0);
    Shape7(i).setBorderColor(0);
  }
  Image2.setPicture(skinPicture("Form1/Image2"));
  Image2.Move(5, 46, 248, 187);
  // The snapshot is taken at 296 by 222 and shown at 237 by 177, so the image has to scale it.
  Image1.setStretch(true);
  Image1.Move(5, 47, 237, 177);
  Image3.setPicture(skinPicture("Form1/Image3"));
  Image3.Move(5, 232, 231, 113);
  Picture110.setVisible(false);
  Picture110.setScaleMode(vbPixels);
  // Persistent drawing gives the box a bitmap of its own, which takeSnapshot draws into and then
  // reads although the box is never shown.
  Picture110.setAutoRedraw(true);
  Picture110.Move(0, 0, 296, 222);
  Shape6(0).Move(110, 0, 121, 16);
  Shape6(0).setFillStyle(vbFSSolid);
  Shape6(0).setBorderColor(0x808080);
  for (const BlockLabel& b : kBlockLabels) {
    auto& array = labels_[static_cast<size_t>(b.number - 21)];
    array = std::make_unique<ControlArray<Label>>(Picture109, "Label" + std::to_string(b.number));
    Label& l = (*array)(0);
    l.Move(b.dx, b.dy, b.width, 13);
    l.setBackStyle(vbTransparent);
    l.setForeColor(vbButtonText);
    // Label 41 shows a facet's name; with mnemonics off an ampersand in it is displayed instead of
    // underlining the next letter.
    l.setUseMnemonic(false);
    if (b.caption) l.setCaption(b.caption);
    if (!b.caption && b.number != 41) l.setAlignment(vbRightJustify);
    if (b.number == 41) l.setFontBold(true);
  }
}

RoomColorListPage::~RoomColorListPage() = default;

ControlArray<Label>& RoomColorListPage::label(int number) const {
  return *labels_[static_cast<size_t>(number - 21)];
}

void RoomColorListPage::clear() {
  Picture109.setAutoRedraw(true);
  Picture109.setPicture(gdi::Picture());
  Picture109.Cls();
  Picture109.setAutoRedraw(false);
}

// Only positions change here, the sizes stay as designed. The lower rule is passed in because it
// follows the page: 710 on a saved picture, the page height less 20 in print.
void RoomColorListPage::placeFixed(float margin, float lowerRuleTop) {
  Label20.Move(margin + 5, 7);
  Shape7(0).Move(margin + 5, 25);
  Shape7(1).Move(margin + 5, lowerRuleTop);
  Image1.Move(margin + 5, 47);
  Image2.Move(margin + 5, 46);
  Image3.Move(margin + 5, 232);
}

void RoomColorListPage::takeSnapshot(PictureBox& room) {
  Picture110.Cls();
  const auto dc = reinterpret_cast<intptr_t>(Picture110.hDC());
  // WM_PRINT makes the room window draw itself into the given device context, and PRF_CHILDREN
  // adds the facet boxes, which are windows of their own. SendMessage returns only when that is
  // done, so the image read below is complete.
  SendMessageA(room.hWnd(), WM_PRINT, dc, PRF_CLIENT | PRF_CHILDREN);
  Picture110.Refresh();
  Image1.setPicture(Picture110.Image());
}

void RoomColorListPage::showBlock(int16_t i) {
  // Block 0 exists from the constructor on. The others are loaded only where missing, because
  // loading an index that is already there is an error.
  if (i >= 1) {
    if (!Shape6.exists(i)) Shape6.Load(i);
    for (int n = 21; n <= 41; ++n)
      if (!label(n).exists(i)) label(n).Load(i);
  }
  Shape6(i).setVisible(true);
  for (int n = 21; n <= 41; ++n)
    label(n)(i).setVisible(true);
}

void RoomColorListPage::placeBlock(int16_t i, float x, float y) {
  Shape6(i).Move(x + 110, y);
  for (int n = 21; n <= 41; ++n)
    label(n)(i).Move(x + blockLabel(n).dx, y + blockLabel(n).dy);
}

void RoomColorListPage::fillBlock(int16_t i, const std::string& name, int32_t colour) {
  Shape6(i).setFillColor(colour);
  label(41)(i).setCaption(name);
  const std::array<std::string, 10> values = colourValueTexts(colour);
  // The two lists run in step: k = 6 is the cyan percentage and goes to label 37.
  for (size_t k = 0; k < values.size(); ++k)
    label(kValueLabels[k])(i).setCaption(values[k]);
}

void RoomColorListPage::hideBlocks(int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    if (!Shape6.exists(i)) continue;
    Shape6(i).setVisible(false);
    for (int n = 21; n <= 41; ++n)
      label(n)(i).setVisible(false);
  }
}

void RoomColorListPage::removeBlocks(int16_t count) {
  // Counting starts at 1 because element 0 carries the design and must outlive the run.
  for (int16_t i = 1; i < count; ++i) {
    if (Shape6.exists(i)) Shape6.Unload(i);
    for (int n = 21; n <= 41; ++n)
      if (label(n).exists(i)) label(n).Unload(i);
  }
}

} // namespace huewright
