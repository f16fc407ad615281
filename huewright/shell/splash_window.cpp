/*
 * Shows one borderless window in two roles, chosen by splashMode when it loads. As the splash,
 * loading starts a timer whose ticks lead to the main window and then unload this one. Otherwise
 * the timer stays off and the window waits for Escape or a press on its close picture.
 */
#include "huewright/shell/splash_window.h"

#include "huewright/core/program_state.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/system/desktop.h"

namespace huewright {

using namespace forms;

Form5::Form5() {
  setName("Form5");
  setCaption("Huewright");
  setBorderStyle(0);
  setScaleMode(vbTwips);
  setClientSizePixels(400, 300);
  setBackColor(0x404040);
  setPicture(skinPicture("Form5/Background"));
  setStartUpPosition(vbStartUpOwner);
  setKeyPreview(true);
  Picture1.Move(0, 0, 195, 180);
  Picture1.setPicture(skinPicture("Form5/Picture1"));
  lblURL.Move(0, 0, 2145, 255);
  lblURL.setCaption("https://huewright.example");
  lblURL.setFontSize(7);
  lblURL.setAlignment(vbCenter);
  lblURL.setBackStyle(vbTransparent);
  lblURL.setForeColor(0xC2C2C2);
  lblURL.setFontUnderline(false);
  Timer1.setInterval(100);
  // Off until Form_Load has seen the mode; otherwise the About box would tick too and open the
  // main window.
  Timer1.setEnabled(false);
  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  Picture1.MouseDown = [this](int16_t, int16_t, float, float) { Unload(); };
  // The highlight lasts until the pointer moves over the form itself, where Form_MouseMove
  // restores the resting look set above.
  lblURL.MouseMove = [this](int16_t, int16_t, float, float) {
    lblURL.setForeColor(0xFFFFFF);
    lblURL.setFontUnderline(true);
  };
  lblURL.MouseDown = [this](int16_t, int16_t, float, float) {
    // The caption is itself the address opened, so changing the text changes the link.
    sys::ShellExecuteA(nullptr, nullptr, lblURL.Caption().c_str(), nullptr, nullptr, 1);
  };
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::Link, {&lblURL}).name([this](int16_t) { return lblURL.Caption(); });
  keys.add(AccessRole::Button, {&Picture1}).name("Close");
}

void Form5::Form_Load() {
  splashTicks = 0;
  lblURL.Move(2970, 4155);
  Picture1.Move(5625, 165);
  if (shellState.splashMode == 1) Timer1.setEnabled(true);
}

void Form5::Timer1_Timer() {
  ++splashTicks;
  // Ticks 1 to 3 only count; the fourth, about 400 ms after loading, goes on.
  if (splashTicks <= 3) return;
  // Stopped first, so that no later tick repeats the steps below.
  Timer1.setEnabled(false);
  mainWindow().Show();
  mainWindow().showStartupNotices();
  Unload();
}

void Form5::Form_KeyDown(int16_t& KeyCode, int16_t) {
  if (KeyCode == vbKeyEscape) Unload();
}

void Form5::Form_MouseDown(int16_t Button, int16_t, float, float) {
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

void Form5::Form_MouseMove(int16_t, int16_t, float, float) {
  lblURL.setForeColor(0xC2C2C2);
  lblURL.setFontUnderline(false);
}

forms::FormRef<Form5>& splashWindow() {
  static forms::FormRef<Form5> ref;
  return ref;
}

} // namespace huewright
