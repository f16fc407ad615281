#pragma once
// Form5: the start-up splash (splashMode 1) that opens the main window on its
// timer's fourth tick, and the About box (splashMode 2) of the options dialog.

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace huewright {

class Form5 : public forms::Form {
public:
  Form5();
  void Form_Load() override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;
  void Form_MouseMove(int16_t Button, int16_t Shift, float X, float Y) override;

  forms::PictureBox Picture1{*this, "Picture1"};
  forms::Label lblURL{*this, "lblURL"};
  forms::Timer Timer1{*this, "Timer1"};

  int16_t splashTicks = 0;

private:
  void Timer1_Timer();
};

forms::FormRef<Form5>& splashWindow();

} // namespace huewright
