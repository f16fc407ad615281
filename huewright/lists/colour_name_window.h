#pragma once
// Form7, the colour-name dialog: the caller puts the current name into
// Text1, shows the dialog modally and reads the typed name back from
// paletteState.colorNameResult (cleared by its load, set by OK and Enter),
// where "" means that nothing is to change.

#include <string>

#include "huewright/core/program_state.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

class Form7 : public forms::Form {
public:
  Form7();
  void Form_Load() override;
  void Form_Paint() override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;

  forms::TextBox Text1{*this, "Text1"};
  forms::ControlArray<forms::PictureBox> Picture1{*this, "Picture1", {0, 1}}; // OK
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}}; // Cancel

private:
  void Picture1_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Picture2_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Text1_KeyDown(int16_t& KeyCode, int16_t Shift);
};

forms::FormRef<Form7>& colourNameWindow();

// The rename protocol: the dialog filled with `name`, shown modally over
// `owner`; the typed name, or nothing when the name is to stay.
std::string askColourName(const std::string& name, forms::Form& owner);

} // namespace huewright
