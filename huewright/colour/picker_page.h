#pragma once
// The HSB picker page of the main window: a strip that varies one part of the
// picker's colour and a field that varies the other two, the three mode
// buttons, their places, wiring and handlers, and what the page alone keeps
// (its own colour, mode and cell size). The main window owns the page
// (Form1::pickerPage) and makes it among its own members, where the page's
// controls stand in the window's z-order and Tab order. Which colour each
// column and cell shows is picker_views.h.
//
//   picker_page.cpp          design, wiring, places, the strip, the field and the modes
//   picker_page_access.cpp   the page as the keyboard and assistive tools reach it

#include <cstdint>

#include "huewright/colour/color_converter.h"
#include "huewright/window/main_window.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"

namespace huewright {

class PickerPage {
public:
  explicit PickerPage(Form1& form);
  PickerPage(const PickerPage&) = delete;
  PickerPage& operator=(const PickerPage&) = delete;

  // The window's constructor: pictures and properties; then the events.
  void design();
  void wireEvents();
  // The load handler's places: the page, the strip, the field and the mode buttons.
  void layOut();
  // The window's keyboard and assistive description of the page, in Tab order.
  void describeForKeyboard();

  // The page as it opens: hue mode, the first cell size, both drawn, and its
  // colour made the current one.
  void HSBForm_Load();
  // The page's colour from the current colour.
  void takeCurrentColor();
  // While the page shows: takeCurrentColor, then HSBForm_Load.
  void resyncPicker();

  // ---- Controls, back to front: the page, the strip, the field and the
  // mode buttons.
  PictureBox Picture8;
  PictureBox pctSelector{Picture8, "pctSelector"};
  PictureBox pctGraph{Picture8, "pctGraph"};
  ControlArray<ImageControl> Image40{Picture8, "Image40", {0, 1, 2}};
  ControlArray<ImageControl> Image41{Picture8, "Image41", {0, 1, 2}};
  ControlArray<ImageControl> Image42{Picture8, "Image42", {0, 1, 2}};

  // ---- The page's own state.
  ColorConverter pickerConverter;
  // The page's own colour; a drag may leave it outside the ranges.
  int32_t pickerHue = 0;
  int32_t pickerSat = 0;
  int32_t pickerBri = 0;
  int32_t pickerMode = 0; // 0 the strip varies hue, 1 saturation, 2 brightness
  int32_t pickerCellSize = 8;

private:
  Form1& form;

  void drawSelector();
  void markSelector();
  void pickOnSelector(float x, float y);
  void drawGraph();
  void drawGraphMode(int32_t mode);
  void markGraph();
  void pickOnGraph(float x, float y);
  void applyPickerColor();
  void setBusyCursor(bool done);
  void modeReleased(ControlArray<ImageControl>& button, int32_t mode);
};

} // namespace huewright
