#pragma once
// Form4: the output-choice dialog. The user picks a document, a printout or
// a picture; the dialog records the choice in one flag of outputState and closes, and the
// opener does the work. Openers clear the flags before they show it.

#include "huewright/core/program_state.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

class Form4 : public forms::Form {
public:
  Form4();
  void Form_Load() override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;

  forms::PictureBox Picture1{*this, "Picture1"};
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture3{*this, "Picture3", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture4{*this, "Picture4", {0, 1}};

private:
  void chosen(forms::ControlArray<forms::PictureBox>& button, bool& flag);
};

forms::FormRef<Form4>& outputChoiceWindow();

// An opener's steps: the three flags cleared, the document button offered or
// hidden, the print and picture buttons at their tops, the dialog shown
// modally over owner.
void showOutputChoice(forms::Form& owner, bool offerDocument, float printTop, float pictureTop);

} // namespace huewright
