#pragma once
// roomColorListPage: the decorated room as a page to print or save as a
// picture. A hidden page box holds a title, two rules, a snapshot of the room
// in a shadow frame, a disclaimer, and one block per facet (its name, a
// swatch and its red/green/blue, hue/saturation/brightness and cyan/
// magenta/yellow/black values). Block 0 belongs to the page; blocks 1 and up
// are made for one run and removed again.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"

namespace huewright {

// Where block i stands on a page in two columns (the margin is added to
// Left): the right column from the top down, the left one, under the
// snapshot and the disclaimer, from the bottom up.
struct FacetSlot {
  float left, top;
};
inline constexpr std::array<FacetSlot, 12> kFacetSlots{{{278, 50},
                                                        {278, 132},
                                                        {278, 214},
                                                        {278, 296},
                                                        {278, 378},
                                                        {278, 460},
                                                        {278, 542},
                                                        {278, 624},
                                                        {5, 624},
                                                        {5, 542},
                                                        {5, 460},
                                                        {5, 378}}};
inline constexpr float kFirstBlockTop = 50, kBlockPitch = 82;
inline constexpr float kPictureWidth = 520, kPictureHeight = 720;

// The margin that centres the 518 pixels of the layout on a page that wide:
// half the rest, rounded half to even, 0 when the page is narrower.
int16_t colourListMargin(float pageWidth);
// Whether a block whose top is at top still goes on a page that high (one
// column): it ends 76 pixels lower, clear of the lower rule.
inline bool blockFitsOnPage(float top, float pageHeight) {
  return top + 102 < pageHeight;
}

// Where the blocks of count facets go: in two columns the slots moved by the
// margin, all on one page; in one column (a page under 720 pixels) one under
// another at Left margin + 278, a new page (page + 1, tops from 50 again)
// for each block that would not fit.
struct BlockPlace {
  float left, top;
  int page;
};
std::vector<BlockPlace> colourListPlaces(int16_t count, int16_t margin, float pageHeight,
                                         bool oneColumn);

// The texts of a colour's values: red, green, blue, hue, saturation,
// brightness, then cyan, magenta, yellow and black percent ("37%").
std::array<std::string, 10> colourValueTexts(int32_t colour);

class RoomColorListPage {
public:
  explicit RoomColorListPage(forms::Container& form);
  ~RoomColorListPage();

  forms::PictureBox Picture109;
  forms::Label Label20;
  forms::ControlArray<forms::Shape> Shape7;
  forms::Image Image2; // the shadow frame
  forms::Image Image1; // the room snapshot
  forms::Image Image3; // the disclaimer
  forms::PictureBox Picture110;
  forms::ControlArray<forms::Shape> Shape6;
  // Label21 .. Label41 of the blocks.
  forms::ControlArray<forms::Label>& label(int number) const;

  // Persistent drawing on, the picture gone, the surface erased, persistent
  // drawing off again.
  void clear();
  void placeFixed(float margin, float lowerRuleTop);
  // The room box as it is drawn (facets and all) into the snapshot buffer,
  // which the snapshot image then shows.
  void takeSnapshot(forms::PictureBox& room);
  // Block i made (from 1 on: the swatch, then Label21 .. Label41) and shown.
  void showBlock(int16_t i);
  void placeBlock(int16_t i, float x, float y);
  void fillBlock(int16_t i, const std::string& name, int32_t colour);
  void hideBlocks(int16_t count);   // blocks 0 .. count - 1
  void removeBlocks(int16_t count); // blocks 1 .. count - 1, in order

private:
  std::array<std::unique_ptr<forms::ControlArray<forms::Label>>, 21> labels_;
};

} // namespace huewright
