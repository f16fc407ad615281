/*
 * Shows a borderless modal window that asks where the colours should be exported. showOutputChoice
 * clears three flags in outputState, arranges the buttons and shows the form; releasing a button
 * sets its flag and unloads the form. The answer is therefore read from the flags, and all three
 * stay false when the window is closed without a choice.
 */
#include "huewright/output/output_choice_window.h"

#include "huewright/resources/skin_pictures.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/skin_controls.h"

namespace huewright {

using namespace forms;

namespace {
constexpr float kButtonLeft = 47;
constexpr float kDocumentTop = 66, kPrinterTop = 98, kPictureTop = 132;
} // namespace

Form4::Form4() {
  setName("Form4");
  setCaption("Export");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(165, 179);
  setBackColor(0x404040);
  setPicture(skinPicture("Form4/Background"));
  setStartUpPosition(vbStartUpOwner);
  setShowInTaskbar(false);
  setKeyPreview(true);
  designPictureButton(Picture2, "Form4", 80, 22);
  designPictureButton(Picture3, "Form4", 80, 22);
  designPictureButton(Picture4, "Form4", 80, 22);
  Picture1.Move(145, 7, 12, 11);
  Picture1.setPicture(skinPicture("Form4/Picture1"));
  // Closing acts on the press and sets no flag.
  Picture1.MouseDown = [this](int16_t, int16_t, float, float) { Unload(); };
  for (auto* button : {&Picture2, &Picture3, &Picture4})
    button->MouseDown = [button](int16_t, int16_t, int16_t, float, float) {
      showButton(*button, 1);
    };
  Picture2.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    chosen(Picture2, outputState.rtfChosen);
  };
  Picture3.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    chosen(Picture3, outputState.printChosen);
  };
  Picture4.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    chosen(Picture4, outputState.imageChosen);
  };
  // The heading stands only in the background picture.
  FormAccess& keys = FormAccess::of(*this);
  keys.describe("Export colors to:");
  keys.add(AccessRole::Button, pictures(Picture2)).name("Document");
  keys.add(AccessRole::Button, pictures(Picture3)).name("Printer");
  keys.add(AccessRole::Button, pictures(Picture4)).name("Picture");
  keys.add(AccessRole::Button, {&Picture1}).name("Close");
}

void Form4::Form_Load() {
  for (int16_t i : {0, 1}) {
    Picture2(i).Move(kButtonLeft, kDocumentTop);
    Picture3(i).Move(kButtonLeft, kPrinterTop);
    Picture4(i).Move(kButtonLeft, kPictureTop);
  }
  Picture1.Move(145, 7);
}

void Form4::chosen(ControlArray<PictureBox>& button, bool& flag) {
  // The flag lives in outputState, so it outlasts the window. Unload comes last because showButton
  // still needs the controls.
  flag = true;
  showButton(button, 0);
  Unload();
}

void Form4::Form_KeyDown(int16_t& KeyCode, int16_t) {
  // KeyPreview, set in the constructor, lets the form see Escape whichever control has the focus.
  if (KeyCode == vbKeyEscape) Unload();
}

void Form4::Form_MouseDown(int16_t Button, int16_t, float, float) {
  // Without a title bar, the background serves as the handle for dragging.
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

FormRef<Form4>& outputChoiceWindow() {
  static FormRef<Form4> ref;
  return ref;
}

void showOutputChoice(Form& owner, bool offerDocument, float printTop, float pictureTop) {
  outputState.rtfChosen = outputState.printChosen = outputState.imageChosen = false;
  Form4& choice = *outputChoiceWindow();
  choice.Picture2(0).setVisible(offerDocument);
  choice.Picture2(1).setVisible(false);
  // Form_Load puts these buttons at their default tops, so the caller's values must be set after
  // it has run.
  for (int16_t i : {0, 1}) {
    choice.Picture3(i).setTop(printTop);
    choice.Picture4(i).setTop(pictureTop);
  }
  choice.Show(vbModal, &owner);
}

} // namespace huewright
