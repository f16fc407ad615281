/*
 * Builds the colour-name dialog and carries one name through it. The result travels in
 * paletteState rather than in the form, so it can still be read after the form has unloaded. Each
 * way of accepting writes it just before Unload, while cancelling writes nothing and so leaves the
 * blank that the load put there.
 */
#include "huewright/lists/colour_name_window.h"

#include <cstdint>

#include "huewright/resources/skin_pictures.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"

namespace huewright {

using namespace forms;

Form7::Form7() {
  setName("Form7");
  setCaption("Color Name");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(179, 100);
  setBackColor(0x404040);
  setPicture(skinPicture("Form7/Background"));
  setStartUpPosition(vbStartUpOwner);
  Text1.Move(23, 30, 132, 18);
  Text1.setBackColor(0x787478);
  Text1.setForeColor(0xC0C0C0);
  designPictureButton(Picture1, "Form7", 55, 26);
  designPictureButton(Picture2, "Form7", 55, 26);
  // A press only swaps in the pressed picture; the button acts on the release.
  Picture1.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { showButton(Picture1, 1); };
  Picture2.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { showButton(Picture2, 1); };
  Picture1.MouseUp = [this](int16_t i, int16_t b, int16_t s, float x, float y) {
    Picture1_MouseUp(i, b, s, x, y);
  };
  Picture2.MouseUp = [this](int16_t i, int16_t b, int16_t s, float x, float y) {
    Picture2_MouseUp(i, b, s, x, y);
  };
  Text1.KeyDown = [this](int16_t& KeyCode, int16_t Shift) { Text1_KeyDown(KeyCode, Shift); };
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::Entry, {&Text1}).name("Colour name");
  keys.add(AccessRole::Button, pictures(Picture1)).name("Ok");
  keys.add(AccessRole::Button, pictures(Picture2)).name("Cancel");
}

void Form7::Form_Load() {
  // Text1's text is left alone here, so the name filled in by askColourName stays whether the load
  // runs before or after it.
  paletteState.colorNameResult.clear();
  Text1.Move(23, 30);
  // Both pictures of a button go to one spot, so the swap between them does not shift it.
  for (int16_t i : Picture1.indexes())
    Picture1(i).Move(28, 63);
  for (int16_t i : Picture2.indexes())
    Picture2(i).Move(101, 63);
}

void Form7::Form_Paint() {
  Text1.SetFocus();
}

void Form7::Form_MouseDown(int16_t Button, int16_t, float, float) {
  // Border style 0 leaves no title bar to drag, so the form's own surface serves as one.
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

void Form7::Picture1_MouseUp(int16_t, int16_t, int16_t, float, float) {
  // Accepting an empty box gives "", the same answer as Cancel.
  paletteState.colorNameResult = Text1.Text();
  showButton(Picture1, 0);
  Unload();
}

void Form7::Picture2_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Picture2, 0);
  Unload();
}

void Form7::Text1_KeyDown(int16_t& KeyCode, int16_t) {
  if (KeyCode != vbKeyReturn) return;
  paletteState.colorNameResult = Text1.Text();
  Unload();
}

forms::FormRef<Form7>& colourNameWindow() {
  // One reference for the whole program, made on the first call.
  static forms::FormRef<Form7> ref;
  return ref;
}

std::string askColourName(const std::string& name, forms::Form& owner) {
  Form7& dialog = *colourNameWindow();
  dialog.Text1.setText(name);
  // The name stands selected, so that typing replaces it and the arrow keys keep it.
  dialog.Text1.setSelStart(0);
  // A length beyond any name selects to the end without counting characters.
  dialog.Text1.setSelLength(INT32_MAX);
  dialog.Show(vbModal, &owner);
  // The modal Show returns after the dialog has closed, so the result is final here.
  return paletteState.colorNameResult;
}

} // namespace huewright
