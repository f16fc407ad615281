#pragma once
// The web page designer page of the main window: the preview's three frames
// with their sample texts (colour drop targets with undo), the undo, export,
// preview, layout and save buttons, the layout pop-up, their places, wiring
// and handlers, and what the page alone keeps (where its pages are written).
// The main window owns the page (Form1::webPage) and makes it among its own
// members, where the page's controls stand in the window's z-order and Tab
// order. What needs no window (the layouts' places, the pages' text, the
// entries' names) is frame_layout.h and web_page_writer.h.
//
// The layout shown, which the shell stores and sessions keep, stays in
// webState (huewright/core/program_state.h).
//
//   web_page.cpp          design, wiring, places, colour drops, layouts, saving and previewing
//   web_page_access.cpp   the page as the keyboard and assistive tools reach it

#include <cstdint>
#include <string>

#include "huewright/web/frame_colors.h"
#include "huewright/web/web_page_writer.h"
#include "huewright/window/main_window.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"

namespace huewright {

class WebPage {
public:
  explicit WebPage(Form1& form);
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // The window's constructor: pictures and properties; then the events.
  void design();
  void wireEvents();
  // The load handler's places: the page (hidden), the layout pop-up (closed)
  // and the buttons (the pop-up's in its twips).
  void layOut();
  // The window's keyboard and assistive description of the page, in Tab order.
  void describeForKeyboard();

  // The layout operations, which the shell runs for the stored layout.
  void image35_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image36_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image37_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void image38_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void clickLayoutButton(int16_t layout); // none for a value outside 0..3
  // The preview's colours, and one element of it.
  FrameColors previewColors();
  Control& previewElement(PageFrame frame, FrameRole role);
  bool writeWebPages();

  // ---- Controls, back to front: the page, the preview with its backdrop,
  // frames and sample texts, the buttons, and the layout pop-up.
  PictureBox Picture37;
  PictureBox Picture48{Picture37, "Picture48"};
  PictureBox Picture114{Picture48, "Picture114"};
  ControlArray<PictureBox> Picture47{Picture48, "Picture47", {0, 1, 2}};
  ControlArray<Label> Label1{Picture47(0), "Label1", {0, 1, 2}};
  ControlArray<Label> Label5{Picture47(0), "Label5", {0, 1, 2}};
  ControlArray<Label> Label6{Picture47(0), "Label6", {0, 1, 2}};
  ControlArray<Label> label7{Picture47(0), "label7", {0, 1, 2}};
  ControlArray<Label> Label8{Picture47(0), "Label8", {0, 1, 2}};
  ControlArray<Label> Label9{Picture47(0), "Label9", {0, 1, 2}};
  ControlArray<ImageControl> Image34{Picture48, "Image34", {0, 1}};
  ControlArray<ImageControl> Image30{Picture48, "Image30", {0, 1}};
  ControlArray<ImageControl> Image31{Picture48, "Image31", {0, 1}};
  ControlArray<ImageControl> Image32{Picture48, "Image32", {0, 1}};
  ControlArray<ImageControl> Image33{Picture48, "Image33", {0, 1}};
  PictureBox Picture39{Picture37, "Picture39"};
  ControlArray<ImageControl> Image35{Picture39, "Image35", {0, 1}};
  ControlArray<ImageControl> Image36{Picture39, "Image36", {0, 1}};
  ControlArray<ImageControl> Image37{Picture39, "Image37", {0, 1}};
  ControlArray<ImageControl> Image38{Picture39, "Image38", {0, 1}};
  ControlArray<ImageControl> Image39{Picture39, "Image39", {0, 1}};

  // ---- The page's own state: where Save and Preview write the pages, set
  // for the one command and cleared after Save.
  std::string webPageFolder;
  std::string webPageBaseName = "Mypage";

private:
  Form1& form;

  ControlArray<Label>& previewTexts(FrameRole role);
  Label& previewText(PageFrame frame, FrameRole role);
  void dropPreviewColor(Control& target, Control& source);
  void layOutFrames(int16_t layout, ControlArray<ImageControl>& button);
  void layoutPressed(int16_t layout, ControlArray<ImageControl>& button);
  void layoutHovered(ControlArray<ImageControl>& button);
  void Picture39_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
  void Image34_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image34_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image32_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image32_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image39_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image39_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  WebPageWriter webPageWriter();
  void Image33_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image31_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image30_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image30_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
};

} // namespace huewright
