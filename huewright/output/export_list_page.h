#pragma once
// exportListPage: the export list laid out on a page box for printing and
// for the saved picture (and, with its own label widths, the print
// preview's pages). The box holds a title label and one row slot per entry
// on the page (name, colour text, swatch); slot 0 always exists, slots 1 and
// up are made for one page and removed again.

#include <cstdint>
#include <string>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"

namespace huewright {

struct PageGeometry {
  float titleLeft, titleTop;
  float firstRowTop; // row k lies at firstRowTop + 17 * k
  float nameLeft, textLeft, swatchLeft;
};
inline constexpr PageGeometry kPrintedPage{75, 54, 84, 75, 210, 429};
inline constexpr PageGeometry kPicturePage{20, 14, 44, 20, 155, 374};
inline constexpr float kPageRowPitch = 17;
inline constexpr int32_t kPicturePageWidth = 505;

// Whether row k (from 0) of a printed page of that height in pixels lies on it.
inline bool rowFitsOnPage(int32_t k, float pageHeight) {
  return kPageRowPitch * static_cast<float>(k) + kPrintedPage.firstRowTop <= pageHeight - 100;
}
// The picture's height for count entries; beyond 32767 pixels none can be made.
inline int32_t picturePageHeight(int32_t count) {
  return 17 * count + 68;
}

class ExportListPage {
public:
  // A hidden page box on container with its title and slot 0; the row
  // labels are nameWidth and textWidth pixels wide.
  ExportListPage(forms::Container& container, const std::string& boxName,
                 const std::string& textName, float nameWidth, float textWidth);

  forms::PictureBox Picture81;
  forms::Label Label18;
  forms::ControlArray<forms::Label> Label17;
  forms::ControlArray<forms::Label> textLabels; // Label2 (printed) or Label1 (preview)
  forms::ControlArray<forms::Shape> Shape5;

  void placeTitle(const PageGeometry& g, const std::string& caption);
  // Persistent drawing on, the picture gone, the surface erased, persistent
  // drawing off again; the title and the rows stay.
  void clear();
  void hideSlotZero();
  // Lays out slot k (made when missing) at the top for one entry, shown.
  void layoutRow(int16_t k, float top, const PageGeometry& g, int32_t swatchColour,
                 const std::string& name, const std::string& colourText);
  // Removes the slots from..to that exist (slot 0 never).
  void removeRows(int16_t from, int16_t to);
  void removeAllRows();
};

} // namespace huewright
