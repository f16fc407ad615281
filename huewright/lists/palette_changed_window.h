#pragma once
// palchangedfrm, the prompt "Palette has changed. Save Changes?": its Ok
// sets paletteSaveYes, its Cancel paletteSaveNo; the opener clears both
// first, and only paletteSaveNo is read (both in paletteState).

#include "huewright/core/program_state.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

class palchangedfrm : public forms::Form {
public:
  palchangedfrm();
  void Form_Load() override;

  forms::ControlArray<forms::PictureBox> Picture1{*this, "Picture1", {0, 1}}; // Ok
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}}; // Cancel
};

forms::FormRef<palchangedfrm>& paletteChangedWindow();

} // namespace huewright
