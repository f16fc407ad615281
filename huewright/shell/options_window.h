#pragma once
// Form3: the options dialog: the export header, the undo depth, live or
// fixed slider gradients, the About box and the session buttons.

#include <memory>
#include <string>

#include "huewright/colour/color_converter.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

constexpr int16_t undoLevelsMin = 10;
constexpr int16_t undoLevelsMax = 50;

// The undo depth a text stands for: empty or outside 10..50 (or not a
// number) gives 10; a fraction rounds half to even.
int16_t checkedUndoDepth(const std::string& text);

// Resizes every undo array to 0..depth, keeping entries.
void resizeUndoArrays(int16_t depth);

class Form3 : public forms::Form {
public:
  Form3();
  void Form_Load() override;
  void Form_Unload(int16_t& Cancel) override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;

  forms::TextBox Text1{*this, "Text1"};
  forms::TextBox Text2{*this, "Text2"};
  forms::ControlArray<forms::PictureBox> Picture1{*this, "Picture1", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture3{*this, "Picture3", {0, 1}};
  forms::PictureBox Picture4{*this, "Picture4"};
  forms::ControlArray<forms::PictureBox> Picture6{*this, "Picture6", {0, 1}};
  forms::CommonDialog cd1{*this, "cd1"};

  std::string sessionFileName;

private:
  // Checks Text2 and makes its value the depth of every undo array.
  void applyUndoDepth();
  void Picture3_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture6_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture1_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture2_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
};

forms::FormRef<Form3>& optionsWindow();

} // namespace huewright
