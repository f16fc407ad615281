#pragma once
// What every skinned window does the same way: picture buttons take their
// design pictures by name ("<form>/<control>(<index>)") with element 0 shown
// and show one element at a time, and a press on a background moves the
// window as a caption would.

#include <string>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

// An image button array: every element its picture, (0) shown and on top
// (showing it covers a selected picture).
void designImageButton(forms::ControlArray<forms::Image>& button, const std::string& form);

// A picture-box button array of w x h pixels on the skin's body colour.
void designPictureButton(forms::ControlArray<forms::PictureBox>& button, const std::string& form,
                         float w, float h);

// Shows element `shown` of a picture button array, (0) at rest and (1) pressed, and hides the
// others, in index order.
template <class Picture> void showButton(forms::ControlArray<Picture>& button, int shown) {
  for (int16_t i : button.indexes())
    button(i).setVisible(i == shown);
}

// Releases the mouse and lets the system move the window with it.
void moveWindowByCaption(forms::Form& window);

} // namespace huewright
