/*
 * Builds a small prompt whose two picture buttons record the answer in the shared paletteState.
 * Pressing a button sets its flag and shows picture 1; releasing it goes back to picture 0 and
 * unloads the form. The flag is therefore in place before the form goes, and an opener that waits
 * on the modal form can read it afterwards.
 */
#include "huewright/lists/palette_changed_window.h"

#include "huewright/resources/skin_pictures.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/skin_controls.h"

namespace huewright {

using namespace forms;

palchangedfrm::palchangedfrm() {
  setName("palchangedfrm");
  setCaption("Palette Changed");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(170, 125);
  setBackColor(vbWindowBackground);
  setPicture(skinPicture("palchangedfrm/Background"));
  setStartUpPosition(vbStartUpOwner);
  designPictureButton(Picture1, "palchangedfrm", 67, 27);
  designPictureButton(Picture2, "palchangedfrm", 67, 27);
  Picture1.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture1, 1);
    paletteState.paletteSaveYes = true;
  };
  Picture2.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    paletteState.paletteSaveNo = true;
    showButton(Picture2, 1);
  };
  Picture1.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture1, 0);
    Unload();
  };
  Picture2.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture2, 0);
    Unload();
  };
  // The question stands only in the background picture.
  FormAccess& keys = FormAccess::of(*this);
  keys.describe("Palette has changed. Save changes?");
  keys.add(AccessRole::Button, pictures(Picture1)).name("Ok");
  keys.add(AccessRole::Button, pictures(Picture2)).name("Cancel");
}

// Both elements of an array take the same position, so a button stays where it is whichever of its
// two pictures is showing.
void palchangedfrm::Form_Load() {
  for (int16_t i : Picture1.indexes())
    Picture1(i).Move(19, 82);
  for (int16_t i : Picture2.indexes())
    Picture2(i).Move(91, 82);
}

forms::FormRef<palchangedfrm>& paletteChangedWindow() {
  // Made on the first call and shared by every later one.
  static forms::FormRef<palchangedfrm> ref;
  return ref;
}

} // namespace huewright
