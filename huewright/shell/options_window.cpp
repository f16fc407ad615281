/*
 * Builds the options dialog and carries its edits into the program's shared state. The constructor
 * sizes the controls and attaches their handlers; Form_Load then fills them from mixerState,
 * exportListState and shellState and puts them in place. The header and the undo depth wait in
 * their text boxes until Return is pressed or the dialog unloads, while the slider switch acts on
 * the main window at once and is stored as a setting. The session buttons hand the dialog itself
 * to the session code, which can refill its boxes.
 */
#include "huewright/shell/options_window.h"

#include "huewright/core/program_state.h"
#include "huewright/core/settings_model.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/shell/sessions.h"
#include "huewright/shell/splash_window.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/vbrt/text.h"

namespace huewright {

using namespace forms;

// Too large a depth falls back to 10 and is not cut to 50: "51" gives 10, while "50.5" rounds to
// 50 and passes.
int16_t checkedUndoDepth(const std::string& text) {
  const int16_t v = textToInt16(text.empty() ? "10" : text, undoLevelsMin);
  return v > undoLevelsMax || v < undoLevelsMin ? undoLevelsMin : v;
}

namespace {

// The dialog's controls as they lie, top to bottom; the close box last.
void describeForKeyboard(Form3& f) {
  FormAccess& keys = FormAccess::of(f);
  keys.add(AccessRole::Button, pictures(f.Picture1)).name("Load session");
  keys.add(AccessRole::Button, pictures(f.Picture2)).name("Save session");
  keys.add(AccessRole::Entry, {&f.Text1}).name("Export header");
  keys.add(AccessRole::Entry, {&f.Text2}).name("Undo depth");
  // Picture3(0) shows while the gradients are fixed.
  keys.add(AccessRole::Toggle, pictures(f.Picture3))
      .name("Fixed slider gradients")
      .selected([](int16_t) { return mixerState.staticSliders == 1; });
  keys.add(AccessRole::Button, pictures(f.Picture6)).name("About");
  keys.add(AccessRole::Button, {&f.Picture4}).name("Close");
}

} // namespace

void resizeUndoArrays(int16_t depth) {
  mixerState.colourUndo.resize(depth);
  decoratorState.facetUndo.resize(depth);
}

Form3::Form3() {
  setName("Form3");
  setCaption("Options");
  // Without a border there is no title bar to drag, so Form_MouseDown moves the window instead.
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(400, 290);
  setBackColor(0x404040);
  setPicture(skinPicture("Form3/Background"));
  setStartUpPosition(vbStartUpOwner);
  // The form gets keys before the focused control, so Escape closes the dialog from inside a text
  // box too.
  setKeyPreview(true);
  designPictureButton(Picture1, "Form3", 116, 36);
  designPictureButton(Picture2, "Form3", 116, 36);
  designPictureButton(Picture3, "Form3", 166, 24);
  designPictureButton(Picture6, "Form3", 100, 24);
  // Only the sizes count here; Form_Load sets the final positions.
  Picture4.Move(0, 0, 12, 11);
  Picture4.setPicture(skinPicture("Form3/Picture4"));
  Text1.Move(0, 0, 306, 20);
  Text2.Move(0, 0, 40, 20);
  for (TextBox* t : {&Text1, &Text2}) {
    t->setBackColor(0x2A2A2A);
    t->setForeColor(0xE0E0E0);
  }
  // Return stores the header while the dialog stays open; otherwise Form_Unload stores it.
  Text1.KeyDown = [this](int16_t& KeyCode, int16_t) {
    if (KeyCode == vbKeyReturn) exportListState.exportHeaderText = Text1.Text();
  };
  // The depth and every undo array change together, so no stack is ever
  // walked past the end of another.
  Text2.KeyDown = [this](int16_t& KeyCode, int16_t) {
    if (KeyCode != vbKeyReturn) return;
    applyUndoDepth();
  };
  Picture3.MouseDown = [this](int16_t i, int16_t b, int16_t s, float x, float y) {
    Picture3_MouseDown(i, b, s, x, y);
  };
  Picture4.MouseDown = [this](int16_t, int16_t, float, float) { Unload(); };
  Picture6.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { showButton(Picture6, 1); };
  Picture6.MouseUp = [this](int16_t i, int16_t b, int16_t s, float x, float y) {
    Picture6_MouseUp(i, b, s, x, y);
  };
  // The lambda copies the pointer, since the loop variable is gone by the time a click arrives;
  // the array it points to is a member of the form.
  for (auto* pair : {&Picture1, &Picture2})
    pair->MouseDown = [pair](int16_t, int16_t, int16_t, float, float) { showButton(*pair, 1); };
  Picture1.MouseUp = [this](int16_t i, int16_t b, int16_t s, float x, float y) {
    Picture1_MouseUp(i, b, s, x, y);
  };
  Picture2.MouseUp = [this](int16_t i, int16_t b, int16_t s, float x, float y) {
    Picture2_MouseUp(i, b, s, x, y);
  };
  describeForKeyboard(*this);
}

void Form3::Form_Load() {
  if (mixerState.staticSliders == 0) {
    showButton(Picture3, 1);
  } else if (mixerState.staticSliders == 1) {
    showButton(Picture3, 0);
  }
  Text1.setText(exportListState.exportHeaderText);
  Text2.setText(vbrt::CStr(static_cast<int32_t>(shellState.undoDepth)));
  // Both pictures of a button share one place, so swapping them looks like a single button
  // changing state.
  for (int16_t i : Picture1.indexes())
    Picture1(i).Move(66.988f, 52);
  for (int16_t i : Picture2.indexes())
    Picture2(i).Move(216.97f, 52);
  for (int16_t i : Picture3.indexes())
    Picture3(i).Move(117.575f, 206);
  Picture4.Move(370.509f, 11);
  for (int16_t i : Picture6.indexes())
    Picture6(i).Move(231, 246);
  Text1.Move(47.425f, 117);
  Text2.Move(159.072f, 172);
}

// The second conversion falls back to -1, which no checked depth can equal, so text that is no
// number is always replaced in the box. "75" becomes depth 10 and the box shows 10; "12.4" gives
// 12 both times and stays as typed.
void Form3::applyUndoDepth() {
  const std::string typed = Text2.Text();
  shellState.undoDepth = checkedUndoDepth(typed);
  // A number in range stays as typed (a fraction too); anything else shows the 10 it became.
  if (textToInt16(typed, -1) != shellState.undoDepth)
    Text2.setText(vbrt::CStr(static_cast<int32_t>(shellState.undoDepth)));
  resizeUndoArrays(shellState.undoDepth);
}

// Every way of closing keeps the edits, as there is no cancel. A depth that a loaded session put
// in Text2 also reaches the undo arrays here.
void Form3::Form_Unload(int16_t&) {
  exportListState.exportHeaderText = Text1.Text();
  applyUndoDepth();
}

void Form3::Form_KeyDown(int16_t& KeyCode, int16_t) {
  if (KeyCode == vbKeyEscape) Unload();
}

void Form3::Form_MouseDown(int16_t Button, int16_t, float, float) {
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

// A mode other than 0 or 1 is not switched, only written back to the settings.
void Form3::Picture3_MouseDown(int16_t, int16_t, int16_t, float, float) {
  Form1& main = mainWindow();
  if (mixerState.staticSliders == 1) {
    mixerState.staticSliders = 0;
    showButton(Picture3, 1);
    main.paintSliders();
    main.findSliderPositions();
  } else if (mixerState.staticSliders == 0) {
    mixerState.staticSliders = 1;
    showButton(Picture3, 0);
    main.drawFixedGradients();
    main.findSliderPositions();
  }
  writeSetting("Settings", "SliderStatic",
               vbrt::CStr(static_cast<int32_t>(mixerState.staticSliders)));
}

// splashMode 2 is set before the splash window opens as the About box. The modal Show returns once
// that box closes, so the button stays pressed until then.
void Form3::Picture6_MouseUp(int16_t, int16_t, int16_t, float, float) {
  shellState.splashMode = 2;
  splashWindow()->Show(vbModal, this);
  showButton(Picture6, 0);
}

// The button is released first, so it does not stay drawn as pressed behind the file dialog.
void Form3::Picture1_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Picture1, 0);
  chooseSessionToLoad(*this);
}

void Form3::Picture2_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Picture2, 0);
  chooseSessionToSave(*this);
}

// The reference is created on the first call, and later calls share it.
forms::FormRef<Form3>& optionsWindow() {
  static forms::FormRef<Form3> ref;
  return ref;
}

} // namespace huewright
