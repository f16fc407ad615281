/*
 * Builds a hidden page box with a title and three parallel control arrays (name, colour text,
 * swatch) and fills them one row at a time. The constructor styles element 0 of each array;
 * layoutRow loads further elements as rows need them, and the remove methods unload them again.
 * Index k has to mean the same row in all three arrays, so they are loaded and unloaded together.
 */
#include "huewright/output/export_list_page.h"

#include <algorithm>

namespace huewright {

using namespace forms;

ExportListPage::ExportListPage(Container& container, const std::string& boxName,
                               const std::string& textName, float nameWidth, float textWidth)
    : Picture81(container, boxName), Label18(Picture81, "Label18"), Label17(Picture81, "Label17"),
      textLabels(Picture81, textName), Shape5(Picture81, "Shape5") {
  Picture81.setVisible(false);
  Picture81.setScaleMode(vbPixels);
  Picture81.setBackColor(vbWindowBackground);
  Label18.Move(0, 0, 271, 17);
  Label18.setBackStyle(vbTransparent);
  Label18.setFontBold(true);
  Label18.setFontSize(9.75f);
  Label18.setUseMnemonic(false);
  Label17(0).Move(0, 0, nameWidth, 14);
  // The height hangs on the array's name: "Label1" gives 18 pixels, another name 16, so renaming
  // the array changes the layout.
  textLabels(0).Move(0, 0, textWidth, textName == "Label1" ? 18 : 16);
  for (Label* l : {&Label17(0), &textLabels(0)}) {
    l->setBackStyle(vbTransparent);
    l->setAutoSize(false);
    l->setWordWrap(false);
    l->setUseMnemonic(false);
    l->setVisible(false);
  }
  Shape5(0).Move(0, 0, 108, 15);
  Shape5(0).setShape(vbShapeRoundedRectangle);
  Shape5(0).setFillStyle(vbFSSolid);
  Shape5(0).setBorderStyle(vbBSSolid);
  Shape5(0).setVisible(false);
}

void ExportListPage::placeTitle(const PageGeometry& g, const std::string& caption) {
  Label18.Move(g.titleLeft, g.titleTop);
  Label18.setCaption(caption);
}

void ExportListPage::clear() {
  Picture81.setAutoRedraw(true);
  Picture81.setPicture(gdi::Picture());
  Picture81.Cls();
  Picture81.setAutoRedraw(false);
}

void ExportListPage::hideSlotZero() {
  Label17(0).setVisible(false);
  textLabels(0).setVisible(false);
  Shape5(0).setVisible(false);
}

void ExportListPage::layoutRow(int16_t k, float top, const PageGeometry& g, int32_t swatchColour,
                               const std::string& name, const std::string& colourText) {
  // Slot 0 comes from the constructor. Higher slots are loaded only when missing, so a page can be
  // laid out again over rows it still has.
  if (k > 0) {
    if (!Label17.exists(k)) Label17.Load(k);
    if (!textLabels.exists(k)) textLabels.Load(k);
    if (!Shape5.exists(k)) Shape5.Load(k);
  }
  Shape5(k).Move(g.swatchLeft, top);
  Shape5(k).setFillColor(swatchColour);
  Label17(k).Move(g.nameLeft, top);
  Label17(k).setCaption(name);
  textLabels(k).Move(g.textLeft, top);
  textLabels(k).setCaption(colourText);
  Shape5(k).setVisible(true);
  Label17(k).setVisible(true);
  textLabels(k).setVisible(true);
}

void ExportListPage::removeRows(int16_t from, int16_t to) {
  // A start below 1 is raised to 1 to spare slot 0: removeRows(0, 3) unloads 1, 2 and 3.
  for (int16_t k = std::max<int16_t>(from, 1); k <= to; ++k) {
    if (Label17.exists(k)) Label17.Unload(k);
    if (textLabels.exists(k)) textLabels.Unload(k);
    if (Shape5.exists(k)) Shape5.Unload(k);
  }
}

void ExportListPage::removeAllRows() {
  // The arrays hold different control types, so they are walked through their common base.
  for (auto* array :
       {static_cast<ControlArrayBase*>(&Label17), static_cast<ControlArrayBase*>(&textLabels),
        static_cast<ControlArrayBase*>(&Shape5)})
    for (int16_t k : array->indexes())
      if (k > 0) array->Unload(k);
}

} // namespace huewright
