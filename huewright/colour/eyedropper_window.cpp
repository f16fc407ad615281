#include "huewright/colour/eyedropper_window.h"

#include <algorithm>

#include "huewright/resources/skin_pictures.h"
#include "huewright/window/help.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/gdi/gdi.h"
#include "platform/system/desktop.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

std::string noScreenPictureMessage(sys::ScreenPictureFailure failure) {
  using Failure = sys::ScreenPictureFailure;
  static const struct {
    Failure failure;
    const char* why;
  } reasons[] = {{Failure::NoPortal, "it offers no screenshot portal"},
                 {Failure::Refused, "the screenshot was refused"},
                 {Failure::NoAnswer, "its screenshot portal did not answer in time"},
                 {Failure::Unreadable, "the picture it made could not be read"}};
  const char* why = "its screenshot portal failed";
  for (const auto& r : reasons)
    if (r.failure == failure) why = r.why;
  return std::string("The desktop gave no picture of the screen: ") + why + ".";
}

eyedropper1::eyedropper1() {
  setName("eyedropper1");
  setCaption("Press Escape to end");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(166, 180);
  setBackColor(0x404040);
  setPicture(skinPicture("eyedropper1/Background"));
  setStartUpPosition(vbStartUpScreen);
  setHelpContextID(7001);
  setKeyPreview(true);
  Picture1.setAutoRedraw(true);
  Picture1.setBackColor(0);
  Shape2.Move(0, 0, 5, 5);
  Shape2.setBorderColor(0xFFFFFF);
  Shape1.Move(0, 0, 55, 20);
  Shape1.setFillStyle(vbFSSolid);
  Shape1.setBorderColor(0x1C1C1C);
  designPictureButton(Picture2, "eyedropper1", 23, 23);
  designPictureButton(Picture3, "eyedropper1", 23, 23);
  designPictureButton(Picture4, "eyedropper1", 23, 23);
  Picture5.Move(0, 0, 12, 11);
  Picture5.setPicture(skinPicture("eyedropper1/Picture5"));
  Timer1.setInterval(50);
  Timer2.setInterval(50);
  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  Timer2.TimerEvent = [this] { Timer2_Timer(); };
  Picture1.MouseDown = [this](int16_t b, int16_t s, float x, float y) {
    Form_MouseDown(b, s, x, y);
  };
  Picture2.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture2, 1);
    zoomInHeld = true;
  };
  Picture2.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture2, 0);
    zoomInHeld = false;
  };
  Picture3.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture3, 1);
    zoomOutHeld = true;
  };
  Picture3.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture3, 0);
    zoomOutHeld = false;
  };
  Picture4.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { showButton(Picture4, 1); };
  Picture4.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture4, 0);
    if (HelpContextID() != 0) {
      int32_t command = HH_HELP_CONTEXT, topic = 7001;
      showHelp(command, topic);
    }
  };
  Picture5.MouseDown = [this](int16_t, int16_t, float, float) {
    openerButtonToNormal();
    Unload();
  };
  // The buttons below the view as they lie, the sample beside them, then the
  // close box. Space held on a zoom button holds it, as the mouse does.
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::Button, pictures(Picture2)).name("Zoom in");
  keys.add(AccessRole::Button, pictures(Picture3)).name("Zoom out");
  keys.add(AccessRole::Button, pictures(Picture4)).name("Help");
  keys.add(AccessRole::ReadOut, {&Shape1}).name([this](int16_t) {
    return "Colour under the pointer, " + colourName(Shape1.FillColor());
  });
  keys.add(AccessRole::Button, {&Picture5}).name("Close");
}

void eyedropper1::Form_Load() {
  if (sys::waylandSession() && !holdTheScreenStill()) return;
  sh = std::make_unique<sys::SysHook>();
  sh->setKeys({vbKeyEscape, vbKeyAdd, vbKeySubtract});
  sh->KeyDown = [this](int16_t& KeyCode, int16_t Shift) { sh_KeyDown(KeyCode, Shift); };
  sh->installHook();
  setTopmost(true);
  samplePercent = 25;
  Shape1.setVisible(true);
  Picture1.Move(8, 21, 150, 123);
  Shape2.Move(
      static_cast<float>(vbrt::CLng(Picture1.ScaleWidth()) / 2 - vbrt::CLng(Shape2.Width()) / 2),
      static_cast<float>(vbrt::CLng(Picture1.ScaleHeight()) / 2 - vbrt::CLng(Shape2.Height()) / 2));
  for (int16_t i : Picture2.indexes())
    Picture2(i).Move(7, 151.251f);
  for (int16_t i : Picture3.indexes())
    Picture3(i).Move(36, 151.251f);
  for (int16_t i : Picture4.indexes())
    Picture4(i).Move(66, 151.251f);
  Picture5.Move(145, 5.97f);
  Shape1.Move(101, 152.246f);
  zoomInHeld = zoomOutHeld = false;
}

// The desktop is asked for its picture with the main window already hidden,
// so that the picture shows what the live screen shows on X11. Without a
// picture the eyedropper closes at once, the colour unchanged, and says why.
bool eyedropper1::holdTheScreenStill() {
  if (mainWindowLoaded()) mainWindow().Hide();
  stillScreen = std::make_unique<sys::StillScreen>();
  if (stillScreen->shown()) {
    // A dialog of the full-screen picture: the desktop keeps it above the
    // picture, and gives it the pointer there.
    setOwnerWindow(stillScreen->windowId());
    return true;
  }
  const sys::ScreenPictureFailure failure = stillScreen->failure();
  stillScreen.reset();
  openerButtonToNormal();
  Unload(); // the main window comes back
  MsgBox(noScreenPictureMessage(failure), vbExclamation);
  return false;
}

void eyedropper1::Timer1_Timer() {
  gdi::POINT p;
  sys::GetCursorPos(&p);
  gdi::HDC dc = gdi::GetDC(nullptr);
  sampledColor = static_cast<int32_t>(gdi::GetPixel(dc, p.x, p.y) & 0xFFFFFF);
  Shape1.setFillColor(sampledColor);
  const double screenW = sys::screenWidthPixels(), screenH = sys::screenHeightPixels();
  gdi::HWND desk = gdi::GetDesktopWindow();
  const float ratio = samplePercent / 100.0f;
  const float srcW = ratio * Picture1.ScaleWidth(), srcH = ratio * Picture1.ScaleHeight();
  const int32_t halfW = vbrt::CLng(srcW) / 2, halfH = vbrt::CLng(srcH) / 2;
  if (p.x - halfW >= 0 && p.x + halfW < screenW) sampleCentreX = p.x;
  if (p.y - halfH >= 0 && p.y + halfH < screenH) sampleCentreY = p.y;
  gdi::StretchBlt(Picture1.hDC(), 0, 0, vbrt::CLng(Picture1.ScaleWidth()),
                  vbrt::CLng(Picture1.ScaleHeight()), dc, vbrt::CLng(sampleCentreX - halfW),
                  vbrt::CLng(sampleCentreY - halfH), vbrt::CLng(srcW), vbrt::CLng(srcH),
                  gdi::SRCCOPY);
  Picture1.Refresh();
  gdi::ReleaseDC(desk, dc);
}

void eyedropper1::zoom(int16_t KeyCode) {
  if (KeyCode == vbKeyAdd) samplePercent = static_cast<int16_t>(std::max(1, samplePercent - 2));
  if (KeyCode == vbKeySubtract)
    samplePercent = static_cast<int16_t>(std::min(100, samplePercent + 2));
}

void eyedropper1::Timer2_Timer() {
  if (zoomInHeld) zoom(vbKeyAdd);
  if (zoomOutHeld) zoom(vbKeySubtract);
}

void eyedropper1::Form_KeyDown(int16_t& KeyCode, int16_t Shift) {
  if (Shift != 0 && Shift != vbCtrlMask) return;
  if (KeyCode == vbKeyEscape)
    acceptSample(false);
  else if (!sh || !sh->installed())
    zoom(KeyCode); // with the hook installed it hears this key as well: one step
}

void eyedropper1::sh_KeyDown(int16_t& KeyCode, int16_t) {
  if (closed_) return; // the rest of a burst of keys that closed the window
  if (KeyCode == vbKeyEscape)
    acceptSample(true);
  else
    zoom(KeyCode);
}

// The sample is accepted once, however Escape arrives (the window and the
// hook may both hear it), and the opener button always returns to normal.
void eyedropper1::acceptSample(bool) {
  if (accepted_) return;
  accepted_ = true;
  if (mainWindowLoaded()) {
    Form1& main = mainWindow();
    colourState.currentRGB = sampledColor;
    colourState.currentHSB = eyedropperConverter.RGBToHSB(colourState.currentRGB);
    eyedropperConverter.RGBtoCMYK();
    main.Picture1.setBackColor(colourState.currentRGB);
    // The whole chain, the read-outs included, however Escape arrived.
    main.refreshColorViews();
    main.Refresh();
  }
  openerButtonToNormal();
  Unload();
}

// The main window's eyedropper button shows its normal picture again.
void eyedropper1::openerButtonToNormal() {
  if (!mainWindowLoaded()) return;
  Form1& main = mainWindow();
  showButton(main.Image9, 0);
}

void eyedropper1::Form_DblClick() {
  openerButtonToNormal();
  Unload();
}

void eyedropper1::Form_MouseDown(int16_t Button, int16_t, float, float) {
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

void eyedropper1::Form_Unload(int16_t&) {
  // The hook may be delivering a burst of keys right now (Escape among them):
  // it stops listening here and is released with the window object, which
  // the runtime deletes after the running handler.
  closed_ = true;
  if (sh) sh->removeHook();
  stillScreen.reset();
  if (mainWindowLoaded()) mainWindow().setVisible(true);
}

forms::FormRef<eyedropper1>& eyedropperWindow() {
  static forms::FormRef<eyedropper1> ref;
  return ref;
}

} // namespace huewright
