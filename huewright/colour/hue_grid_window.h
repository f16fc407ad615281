#pragma once
// Form2: the hue grid, a borderless window over the whole primary screen
// with N x N cells one degree of hue apart; a click makes a cell's colour
// current, keys change the grid, Esc closes it.

#include "huewright/colour/color_converter.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

class Form2 : public forms::Form {
public:
  Form2();
  void Form_Load() override;
  void Form_Unload(int16_t& Cancel) override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;

  forms::ControlArray<forms::PictureBox> Picture1{*this, "Picture1"};
  forms::ControlArray<forms::Label> Label1{Picture1(0), "Label1"};

  int16_t gridSize = 8;
  int16_t gridCellCount = 64;
  int32_t gridStartHue = 0;
  int32_t gridSaturation = 0;
  int32_t gridBrightness = 0;
  bool gridCaptionsShown = true;
  int16_t gridCaptionMode = 0;

  void buildGrid();
  void fillCellColors();
  void writeCellCaptions();
  void pickCell(int16_t Index);

private:
  void removeCells();
  ColorConverter converter_;
};

forms::FormRef<Form2>& hueGridWindow();

} // namespace huewright
