// The mixer page of the main window: its design, wiring and places, the RGB
// axes view with its three markers and box outline, the hue/saturation wheel
// and the brightness bar, with the drags that change the current colour
// through them. Their geometry is mixer_views.cpp.

#include <array>
#include <cmath>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/mixer_views.h"
#include "huewright/core/program_state.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/gdi/gdi.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

// --- Design, wiring and places --------------------------------------------------------

MixerPage::MixerPage(Form1& owner) : Picture7{owner, "Picture7"}, form(owner) {}

PictureBox& Form1::mixerFrame() {
  return mixerPage.Picture7;
}

// Gives the controls their sizes, pictures and drawing modes. Most places are provisional, since
// layOut moves the views; the marker sizes set here are what load measures, so this has to run
// before load.
void MixerPage::design() {
  Picture7.Move(231, 138, 440, 243);
  Picture7.setPicture(skinPicture("Form1/Picture7"));
  Picture2.Move(0, 0, 190, 190);
  Picture2.setPicture(skinPicture("Form1/Picture2"));
  Picture2.setForeColor(0xFFFFFF);
  for (Shape* s : {&Shape1, &Shape2, &Shape3, &Shape4}) {
    s->Move(0, 0, 10, 10);
    s->setShape(vbShapeCircle);
    s->setBorderColor(0xFFFFFF);
    s->setBorderWidth(2);
  }
  // Colours have red in the low byte, so 0x0000FF is red. That makes Shape3 the red marker, Shape2
  // the green and Shape1 the blue, the reverse of their numbers.
  Shape3.setFillStyle(vbFSSolid), Shape3.setFillColor(0x0000FF);
  Shape2.setFillStyle(vbFSSolid), Shape2.setFillColor(0x00FF00);
  Shape1.setFillStyle(vbFSSolid), Shape1.setFillColor(0xFF0000);
  Picture3.Move(0, 0, 222, 222);
  Picture3.setPicture(skinPicture("Form1/Picture3"));
  Shape4.setBorderColor(0);
  Picture4.Move(0, 0, 20, 200);
  // The bar keeps its own image, so the bands survive a repaint and a refresh can wipe the marker
  // drawn on top.
  Picture4.setAutoRedraw(true);
  Picture4.setForeColor(0);
  // Never shown: its background is the one-colour source that drawBrightness copies from when it
  // cannot transfer the bands as a block.
  Picture5.Move(0, 0, 26, 2);
  Picture5.setAutoRedraw(true);
  Picture5.setVisible(false);
}

void MixerPage::wireEvents() {
  // Binds a member function to this page. The handlers hold a plain pointer to the page, so it
  // must stay at the same address for as long as the controls can raise events.
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  Picture2.MouseDown = on(&MixerPage::Picture2_MouseDown);
  Picture2.MouseMove = on(&MixerPage::Picture2_MouseMove);
  Picture2.MouseUp = [this](int16_t, int16_t, float, float) {
    redMarkerGrabbed = greenMarkerGrabbed = blueMarkerGrabbed = false;
  };
  Picture3.MouseDown = on(&MixerPage::Picture3_MouseDown);
  Picture3.MouseMove = on(&MixerPage::Picture3_MouseMove);
  Picture3.MouseUp = [this](int16_t, int16_t, float, float) { wheelGrabbed = false; };
  Picture4.MouseDown = on(&MixerPage::Picture4_MouseDown);
  Picture4.MouseMove = on(&MixerPage::Picture4_MouseMove);
  Picture4.MouseUp = [this](int16_t, int16_t, float, float) { barGrabbed = false; };
  // The page's background drags the window.
  Picture7.MouseDown = [this](int16_t b, int16_t, float, float) {
    if (b != vbLeftButton) return;
    moveWindowByCaption(form);
    form.closePaletteChooser();
  };
}

void MixerPage::layOut() {
  Picture7.Move(231, 138);
  Picture2.Move(kCubeLeft, kCubeTop);
  Picture3.Move(kWheelLeft, kWheelTop);
  Picture4.Move(398, 29);
  Picture4.setHeight(200);
  for (Shape* s : {&Shape1, &Shape2, &Shape3})
    s->Move(95, 102);
}

void MixerPage::load() {
  redMarkerGrabbed = greenMarkerGrabbed = blueMarkerGrabbed = barGrabbed = wheelGrabbed = false;
  // One entry per channel in the order red, green, blue. Red at 270 degrees is vertical, which is
  // why only its y offset is stored and drawSquare takes its x as 0.
  rgbAxisAngles[0] = 270, rgbAxisAngles[1] = 153, rgbAxisAngles[2] = 27;
  rgbAxisLengths[0] = 101, rgbAxisLengths[1] = 85, rgbAxisLengths[2] = 85;
  rgbViewCentre[0] = 102, rgbViewCentre[1] = 109;
  // Half of the marker size, 5 for the width of 10 set in design, turns a centre into the left and
  // top that Move expects. The wheel marker uses the same halves.
  markerHalfWidth = vbrt::CLng(Shape1.Width() / 2);
  markerHalfHeight = vbrt::CLng(Shape1.Height() / 2);
}

// --- The views from the current colour --------------------------------------------------

void MixerPage::findRGBPositions() {
  // Takes the packed colour apart: 0xC08040 gives red 64, green 128 and blue 192. The three parts
  // are kept, because an axis drag replaces one and needs the other two.
  const int32_t r = colourState.currentRGB % 256, g = (colourState.currentRGB / 256) % 256,
                b = colourState.currentRGB / 65536;
  rgbViewRed = static_cast<int16_t>(r);
  rgbViewGreen = static_cast<int16_t>(g);
  rgbViewBlue = static_cast<int16_t>(b);
  form.Picture1.setBackColor(static_cast<int32_t>(gdi::RGB(r, g, b)));
  const int32_t channels[3] = {r, g, b};
  Shape* markers[3] = {&Shape3, &Shape2, &Shape1};
  AxisOffset o[3];
  // Each marker moves in one step: a left and then a top would repaint the
  // place between the old and the new one as well.
  for (int i = 0; i < 3; ++i) {
    o[i] = axisOffset(channels[i], rgbAxisLengths[i], rgbAxisAngles[i]);
    markers[i]->Move(static_cast<float>(rgbViewCentre[0] + o[i].ox - markerHalfWidth),
                     static_cast<float>(rgbViewCentre[1] + o[i].oy - markerHalfHeight));
  }
  // The tips are stored as whole pixels for the outline, while the markers above are placed from
  // the unrounded offsets.
  redTipY = vbrt::CInt(o[0].oy);
  greenTipX = vbrt::CInt(o[1].ox);
  greenTipY = vbrt::CInt(o[1].oy);
  blueTipX = vbrt::CInt(o[2].ox);
  blueTipY = vbrt::CInt(o[2].oy);
}

// Draws the colour box as seen from the centre, with corners that are sums of the three axis tips.
// The first run traces six edges and the rest add the three that meet at the red + green + blue
// corner. The three edges along the axes are left out. Refreshing first removes the previous
// outline.
void MixerPage::drawSquare() {
  Picture2.Refresh();
  const int cx = rgbViewCentre[0], cy = rgbViewCentre[1];
  const int rx = 0, ry = redTipY, gx = greenTipX, gy = greenTipY, bx = blueTipX, by = blueTipY;
  const HDC dc = Picture2.hDC();
  auto moveTo = [&](int x, int y) { gdi::MoveToEx(dc, cx + x, cy + y, nullptr); };
  auto lineTo = [&](int x, int y) { gdi::LineTo(dc, cx + x, cy + y); };
  moveTo(bx, by);
  lineTo(bx + rx, by + ry);
  lineTo(rx, ry);
  lineTo(gx + rx, gy + ry);
  lineTo(gx, gy);
  lineTo(gx + bx, gy + by);
  lineTo(bx, by);
  moveTo(gx + bx, gy + by);
  lineTo(gx + bx + rx, gy + by + ry);
  moveTo(gx + rx, gy + ry);
  lineTo(gx + bx + rx, gy + by + ry);
  lineTo(bx + rx, by + ry);
}

void MixerPage::findHSpositions() {
  int16_t left, top;
  wheelMarker(form.mainConverter.Hue(colourState.currentHSB),
              form.mainConverter.Saturation(colourState.currentHSB), left, top);
  Shape4.Move(left, top);
}

void MixerPage::drawBrightness() {
  const int32_t h = form.mainConverter.Hue(colourState.currentHSB),
                s = form.mainConverter.Saturation(colourState.currentHSB),
                b = form.mainConverter.Brightness(colourState.currentHSB);
  // Kept for wheel drags, which choose hue and saturation only and take the brightness from here.
  wheelBrightness = b;
  const HDC bar = Picture4.hDC();
  // The bands in one transfer where a block can be made, and the one-colour
  // source left as the last band left it.
  std::array<RGBLong, 101> bands;
  for (int n = 0; n <= 100; ++n)
    bands[static_cast<size_t>(n)] =
        form.mainConverter.HSBToRGB(form.mainConverter.HSBToLong(h, s, n));
  if (brightnessBands.drawBands(bar, bands.data(), 101, 26)) {
    Picture5.setBackColor(bands[0]);
  } else {
    // Band n lies 2 pixels high at 200 - 2 * n: brightness 100 at the top, 50 at y = 100.
    for (int n = 100; n >= 0; --n) {
      Picture5.setBackColor(bands[static_cast<size_t>(n)]);
      gdi::BitBlt(bar, 0, 200 - 2 * n, 26, 2, Picture5.hDC(), 0, 0, gdi::SRCCOPY);
    }
  }
  // Shows the new bands and clears the old marker, so callers mark the bar only after this method.
  Picture4.Refresh();
}

void MixerPage::findBPositions() {
  // Uses the same scale as the bands, so brightness 75 is marked at y = 50.
  markBar(static_cast<int16_t>(200 - 2 * form.mainConverter.Brightness(colourState.currentHSB)));
}

void MixerPage::markBar(float y) {
  // The marker inverts what lies below, on the display only.
  Picture4.setAutoRedraw(false);
  Picture4.setDrawMode(vbInvert);
  Picture4.Line(Pt(0, y), Pt(Picture4.ScaleWidth(), y));
  Picture4.setDrawMode(vbCopyPen);
  // Switched back on so that the next bands go into the kept image again.
  Picture4.setAutoRedraw(true);
}

void MixerPage::Picture2_MouseDown(int16_t, int16_t, float X, float Y) {
  form.closePaletteChooser();
  // At most one marker may be held, so old grabs are dropped before the test. Where markers
  // overlap, red wins over green and green over blue; a press beside them grabs nothing.
  redMarkerGrabbed = greenMarkerGrabbed = blueMarkerGrabbed = false;
  auto inside = [&](const Shape& s) {
    return s.Left() < X && X < s.Left() + s.Width() && s.Top() < Y && Y < s.Top() + s.Height();
  };
  if (inside(Shape3))
    redMarkerGrabbed = true;
  else if (inside(Shape2))
    greenMarkerGrabbed = true;
  else if (inside(Shape1))
    blueMarkerGrabbed = true;
}

// Changes one channel by dragging its marker along its axis. The grab flag decides, not the
// button. The marker and its tip are set from the drag itself, so findRGBPositions is not called.
void MixerPage::Picture2_MouseMove(int16_t, int16_t, float X, float Y) {
  const int axis = redMarkerGrabbed ? 0 : greenMarkerGrabbed ? 1 : blueMarkerGrabbed ? 2 : -1;
  if (axis < 0) return;
  const AxisDrag d = dragOnAxis(axis, X, Y, rgbViewCentre[0], rgbViewCentre[1],
                                rgbAxisLengths[axis], rgbAxisAngles[axis]);
  Shape* markers[3] = {&Shape3, &Shape2, &Shape1};
  markers[axis]->Move(static_cast<float>(rgbViewCentre[0] + d.ox - markerHalfWidth),
                      static_cast<float>(rgbViewCentre[1] + d.oy - markerHalfHeight));
  if (axis == 0) {
    redTipY = static_cast<int16_t>(d.oy);
    rgbViewRed = d.channel;
  } else if (axis == 1) {
    greenTipX = static_cast<int16_t>(d.ox);
    greenTipY = static_cast<int16_t>(d.oy);
    rgbViewGreen = d.channel;
  } else {
    blueTipX = static_cast<int16_t>(d.ox);
    blueTipY = static_cast<int16_t>(d.oy);
    rgbViewBlue = d.channel;
  }
  // Two of these channels are those findRGBPositions last stored; only the dragged one is new.
  colourState.currentRGB = static_cast<int32_t>(gdi::RGB(rgbViewRed, rgbViewGreen, rgbViewBlue));
  colourState.currentHSB = form.mainConverter.RGBToHSB(colourState.currentRGB);
  form.mainConverter.RGBtoCMYK();
  form.Picture1.setBackColor(colourState.currentRGB);
  form.drawOthers();
  drawSquare();
  drawBrightness();
  findHSpositions();
  findBPositions();
  form.paintSliders();
  form.fillText();
}

void MixerPage::Picture3_MouseDown(int16_t, int16_t, float X, float Y) {
  form.closePaletteChooser();
  // The centre of the 222-pixel picture is at 111, 111. A press within 101 pixels grabs the wheel
  // but leaves the colour alone until the pointer moves.
  const double dist = std::sqrt((Y - 111.0) * (Y - 111.0) + (X - 111.0) * (X - 111.0));
  if (dist < 101) wheelGrabbed = true;
}

void MixerPage::Picture3_MouseMove(int16_t, int16_t, float X, float Y) {
  if (!wheelGrabbed) return;
  double dx = X - 111.0, dy = Y - 111.0;
  const double dist = std::sqrt(dy * dy + dx * dx);
  const double angle = findAngle(dx, dy);
  // Outside the wheel the move is ignored but the grab stays, so the drag goes on once the pointer
  // returns.
  if (dist > 100) return;
  Shape4.Move(X - markerHalfWidth, Y - markerHalfHeight);
  colourState.currentHSB =
      form.mainConverter.HSBToLong(vbrt::CLng(angle), vbrt::CLng(dist), wheelBrightness);
  colourState.currentRGB = form.mainConverter.HSBToRGB(colourState.currentHSB);
  form.mainConverter.RGBtoCMYK();
  form.Picture1.setBackColor(colourState.currentRGB);
  form.drawOthers();
  // Unlike an axis drag, this moves all three RGB markers, so they are placed again before the
  // outline. The wheel marker already sits at the pointer.
  findRGBPositions();
  drawSquare();
  drawBrightness();
  findBPositions();
  form.paintSliders();
  form.fillText();
}

void MixerPage::Picture4_MouseDown(int16_t, int16_t, float, float) {
  // Only takes hold of the bar; the brightness changes with the first move.
  barGrabbed = true;
  form.closePaletteChooser();
}

void MixerPage::Picture4_MouseMove(int16_t, int16_t, float, float Y) {
  if (!barGrabbed) return;
  // Hue and saturation come from the current colour as the HSB side holds
  // it, so dragging through black keeps them.
  const int32_t h = form.mainConverter.Hue(colourState.currentHSB),
                s = form.mainConverter.Saturation(colourState.currentHSB);
  colourState.currentHSB = form.mainConverter.HSBToLong(h, s, barBrightness(Y));
  colourState.currentRGB = form.mainConverter.HSBToRGB(colourState.currentHSB);
  form.mainConverter.RGBtoCMYK();
  findRGBPositions();
  drawSquare();
  // Redrawing the bar also wipes the line left by the previous move, so this has to come before
  // the new mark at the end.
  drawBrightness();
  findHSpositions();
  form.paintSliders();
  form.fillText();
  form.Picture1.setBackColor(colourState.currentRGB);
  form.drawOthers();
  // At the pointer, not where the brightness puts it.
  markBar(Y);
}

} // namespace huewright
