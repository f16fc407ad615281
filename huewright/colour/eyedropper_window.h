#pragma once
// eyedropper1: a small topmost window that samples the screen pixel under
// the pointer twenty times a second, shows it and a magnified view around
// the pointer, and makes the sample the current colour on Escape, also
// while another program has the keyboard (through the keyboard hook).
// On a Wayland desktop it samples a still picture of the screen that the
// desktop takes for it, shown full-screen under the window, whose dialog it
// is; our own windows then hold the pointer and the keyboard.

#include <memory>
#include <string>

#include "huewright/colour/color_converter.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/system/keyboard_hook.h"
#include "platform/system/still_screen.h"

namespace huewright {

class eyedropper1 : public forms::Form {
public:
  eyedropper1();
  void Form_Load() override;
  void Form_Unload(int16_t& Cancel) override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
  void Form_DblClick() override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;

  forms::PictureBox Picture1{*this, "Picture1"};
  forms::Shape Shape2{Picture1, "Shape2"};
  forms::Shape Shape1{*this, "Shape1"};
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture3{*this, "Picture3", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture4{*this, "Picture4", {0, 1}};
  forms::PictureBox Picture5{*this, "Picture5"};
  forms::Timer Timer1{*this, "Timer1"};
  forms::Timer Timer2{*this, "Timer2"};
  std::unique_ptr<sys::SysHook> sh;
  std::unique_ptr<sys::StillScreen> stillScreen; // on a Wayland desktop, while open

  int16_t samplePercent = 25;
  int32_t sampledColor = 0;
  double sampleCentreX = 0, sampleCentreY = 0; // empty counts as 0
  bool zoomInHeld = false, zoomOutHeld = false;

  void Timer1_Timer();
  void Timer2_Timer();
  void sh_KeyDown(int16_t& KeyCode, int16_t Shift);

private:
  bool holdTheScreenStill();
  void openerButtonToNormal();
  void zoom(int16_t KeyCode);
  void acceptSample(bool throughHook);
  ColorConverter eyedropperConverter;
  bool accepted_ = false;
  bool closed_ = false;
};

forms::FormRef<eyedropper1>& eyedropperWindow();

// What the eyedropper says when the desktop gives it no picture of the screen.
std::string noScreenPictureMessage(sys::ScreenPictureFailure failure);

} // namespace huewright
