#pragma once
// The mixer page of the main window: the RGB axes view with its three markers,
// the hue/saturation wheel with its marker and the brightness bar, their
// places, wiring, drawing and drags, and what the page alone keeps (the
// cube's axes, the markers' places and which one is held). The main window
// owns the page (Form1::mixerPage) and makes it among its own members, where
// the page's controls stand in the window's z-order and Tab order. The views'
// geometry is mixer_views.h.
//
// The current colour the drags set is colourState; the redraw chain, the
// value panels, the slider strips and the current colour's swatch, which show
// on every page, stay the window's (colour/main_window_mixer.cpp).
//
//   mixer_page.cpp          design, wiring, places, the views drawn and dragged
//   mixer_page_access.cpp   the page as the keyboard and assistive tools reach it

#include <cstdint>

#include "huewright/colour/pixel_block.h"
#include "huewright/window/main_window.h"
#include "platform/forms/controls.h"

namespace huewright {

class MixerPage {
public:
  explicit MixerPage(Form1& form);
  MixerPage(const MixerPage&) = delete;
  MixerPage& operator=(const MixerPage&) = delete;

  // The window's constructor: pictures and properties; then the events.
  void design();
  void wireEvents();
  // The load handler's places: the page, the two pictured views, the bar and
  // the axes' markers.
  void layOut();
  // The load handler's start, once the page is placed: no marker held, the
  // cube's axes and centre, and the markers' half size as designed.
  void load();
  // The window's keyboard and assistive description of the page, in Tab order.
  void describeForKeyboard();

  // The views from the current colour, as the window's redraw chain calls them.
  void findRGBPositions();
  void drawSquare();
  void findHSpositions();
  void drawBrightness();
  void findBPositions();

  // ---- Controls, back to front: the page, the cube with its axes' markers
  // (red, green, blue), the wheel with its marker, the brightness bar and the
  // hidden one-colour source of its bands.
  PictureBox Picture7;
  PictureBox Picture2{Picture7, "Picture2"};
  Shape Shape3{Picture2, "Shape3"}, Shape2{Picture2, "Shape2"}, Shape1{Picture2, "Shape1"};
  PictureBox Picture3{Picture7, "Picture3"};
  Shape Shape4{Picture3, "Shape4"};
  PictureBox Picture4{Picture7, "Picture4"};
  PictureBox Picture5{Picture7, "Picture5"};

  // ---- The page's own state.
  // The cube's axes (red, green, blue) on screen, and its black corner.
  double rgbAxisAngles[3] = {270, 153, 27};
  double rgbAxisLengths[3] = {101, 85, 85};
  int16_t rgbViewCentre[2] = {102, 109};
  int32_t markerHalfWidth = 5, markerHalfHeight = 5;
  // The cube's colour and its axes' tips, as the markers last left them.
  int16_t rgbViewRed = 0, rgbViewGreen = 0, rgbViewBlue = 0;
  int16_t redTipY = 0, greenTipX = 0, greenTipY = 0, blueTipX = 0, blueTipY = 0;
  bool redMarkerGrabbed = false, greenMarkerGrabbed = false, blueMarkerGrabbed = false;
  bool wheelGrabbed = false, barGrabbed = false;
  // The brightness the wheel's drags keep.
  int32_t wheelBrightness = 0;

private:
  Form1& form;
  PixelBlock brightnessBands;

  // The bar's marker: the line at y inverted.
  void markBar(float y);

  void Picture2_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void Picture2_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
  void Picture3_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void Picture3_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
  void Picture4_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void Picture4_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
};

} // namespace huewright
