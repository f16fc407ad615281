/*
 * Loads skin pictures into button arrays and hands the dragging of a window to the system. Both
 * design functions walk the array's own indexes, name each picture by form, control and index, and
 * leave only element 0 visible.
 */
#include "huewright/window/skin_controls.h"

#include "huewright/resources/skin_pictures.h"
#include "platform/forms/runtime.h"

namespace huewright {

namespace {
// Form "Main", control "Ok" and index 1 give "Main/Ok(1)".
std::string pictureName(const std::string& form, const std::string& control, int16_t i) {
  return form + "/" + control + "(" + std::to_string(i) + ")";
}
} // namespace

void designImageButton(forms::ControlArray<forms::Image>& button, const std::string& form) {
  for (int16_t i : button.indexes()) {
    button(i).setPicture(skinPicture(pictureName(form, button.Name(), i)));
    button(i).setVisible(i == 0);
  }
  button(0).ZOrder(0);
}

void designPictureButton(forms::ControlArray<forms::PictureBox>& button, const std::string& form,
                         float w, float h) {
  for (int16_t i : button.indexes()) {
    button(i).setBackColor(0x404040);
    button(i).Move(0, 0, w, h);
    button(i).setPicture(skinPicture(pictureName(form, button.Name(), i)));
    button(i).setVisible(i == 0);
  }
}

void moveWindowByCaption(forms::Form& window) {
  // A mouse press leaves the capture with the pressed window, and the system's move loop needs it
  // free before the caption message arrives.
  forms::ReleaseCapture();
  forms::SendMessageA(window.hWnd(), forms::WM_NCLBUTTONDOWN, forms::HTCAPTION, 0);
}

} // namespace huewright
