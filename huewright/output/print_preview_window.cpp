/*
 * Shows the export list as it would be printed, and prints it from the same pictures. makePages
 * lays the rows out on the shared page surface at the printer's size and captures each full page
 * into Picture9; firstView then fits the first one into the view. From there Image1 shows the page
 * at currentPageIndex, and its own size is the zoom state that the next zoom multiplies. The
 * scroll bars leave their place behind as two ratios, which zoom uses to position the enlarged
 * page. Pages must exist before anything is shown, so an empty Picture9 ends the drawing methods
 * early.
 */
#include "huewright/output/print_preview_window.h"

#include <cmath>
#include <exception>

#include "huewright/colour/color_text.h"
#include "huewright/core/program_state.h"
#include "huewright/output/picture_capture.h"
#include "huewright/output/preview_view.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/gdi/picture.h"
#include "platform/print/printer.h"
#include "platform/system/desktop.h"
#include "platform/system/files.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

using namespace forms;

namespace {

constexpr int16_t kZoomRegionId = 58;

} // namespace

Form6::Form6() {
  setName("Form6");
  setCaption("Print Preview");
  setBorderStyle(0);
  setScaleMode(vbPixels);
  setClientSizePixels(399, 533);
  setBackColor(0x404040);
  setPicture(skinPicture("Form6/Background"));
  setStartUpPosition(vbStartUpOwner);
  setShowInTaskbar(false);
  // Lets the form see keys before the control with the focus does, so Escape closes the window
  // even while the page number is being typed.
  setKeyPreview(true);
  Picture6.setBackColor(0xFFFFFF);
  Picture7.setBackColor(0xFFFFFF);
  designPictureButton(Picture2, "Form6", 80, 21);
  designPictureButton(Picture3, "Form6", 80, 21);
  designPictureButton(Picture4, "Form6", 27, 27);
  designPictureButton(Picture5, "Form6", 27, 27);
  for (int16_t i : {0, 1}) {
    Picture8(i).Move(0, 0, 14, 20);
    Picture8(i).setPicture(skinPicture("Form6/Picture8(" + std::to_string(i) + ")"));
  }
  Picture1.Move(0, 0, 12, 11);
  Picture1.setPicture(skinPicture("Form6/Picture1"));
  Text1.setText("1");
  noPrinterLabel.setBackStyle(vbTransparent);
  noPrinterLabel.setForeColor(0x404040);
  noPrinterLabel.setAlignment(vbCenter);
  noPrinterLabel.setWordWrap(true);
  noPrinterLabel.setCaption(kNoPrinterText);
  noPrinterLabel.setVisible(false);

  Picture1.MouseDown = [this](int16_t, int16_t, float, float) { Unload(); };
  // b is captured by value: it points to a member of the form, which outlives the loop, while the
  // loop variable does not.
  for (auto* b : {&Picture2, &Picture3, &Picture4, &Picture5})
    b->MouseDown = [b](int16_t, int16_t, int16_t, float, float) { showButton(*b, 1); };
  Picture2.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture2, 0);
    Unload();
  };
  Picture3.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture3, 0);
    printPages();
  };
  Picture4.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    zoom(kZoomFactor);
    showButton(Picture4, 0);
  };
  Picture5.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    zoom(1 / kZoomFactor);
    showButton(Picture5, 0);
  };
  // Index 0 is the next-page arrow and 1 the previous one; the tests keep the index between 0 and
  // lastPageIndex.
  Picture8.MouseDown = [this](int16_t Index, int16_t, int16_t, float, float) {
    if (Index == 0 && currentPageIndex < lastPageIndex) showPage(currentPageIndex + 1);
    if (Index == 1 && currentPageIndex > 0) showPage(currentPageIndex - 1);
  };
  Text1.KeyDown = [this](int16_t& KeyCode, int16_t) {
    if (KeyCode == vbKeyReturn) enterPage();
  };
  Image1.MouseDown = [this](int16_t, int16_t, float, float) {
    panActive = true;
    // The cursor's screen position is used rather than the event's coordinates, which are relative
    // to the image and would shift as it moves under the pointer.
    sys::GetCursorPos(&panStartCursor);
    panCursor = panStartCursor;
    panStartLeft = Image1.Left();
    panStartTop = Image1.Top();
  };
  Image1.MouseMove = [this](int16_t, int16_t, float, float) {
    if (!panActive) return;
    // The image keeps its distance from the cursor: from a start at x 500 with the image at 0, a
    // cursor at 520 gives 0 - (500 - 520) = 20. The bars and their ratios are not changed by a
    // drag, so the next zoom places the page by the ratios.
    sys::GetCursorPos(&panCursor);
    // Moved in one step, not hidden and shown around it: a control hidden
    // while the button is held loses the pointer, and with it the release.
    Image1.Move(panStartLeft - static_cast<float>(panStartCursor.x - panCursor.x),
                panStartTop - static_cast<float>(panStartCursor.y - panCursor.y));
  };
  Image1.MouseUp = [this](int16_t, int16_t, float, float) { panActive = false; };
  gl1.ValueChanged = [this] { scrolled(gl1, true); };
  gl2.ValueChanged = [this] { scrolled(gl2, false); };
  // The view's bars (a zoomed page is moved by them as by a drag), then the
  // row of buttons below it from left to right; the close box last.
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::ScrollBar, {&gl1}).name("Page up and down");
  keys.add(AccessRole::ScrollBar, {&gl2}).name("Page left and right");
  keys.add(AccessRole::Button, pictures(Picture4)).name("Zoom in");
  keys.add(AccessRole::Button, pictures(Picture5)).name("Zoom out");
  keys.add(AccessRole::Button, {&Picture8(1)}).name("Previous page");
  keys.add(AccessRole::Entry, {&Text1}).name("Page number");
  keys.add(AccessRole::Button, {&Picture8(0)}).name("Next page");
  keys.add(AccessRole::Button, pictures(Picture3)).name("Print");
  keys.add(AccessRole::Button, pictures(Picture2)).name("Cancel");
  keys.add(AccessRole::Button, {&Picture1}).name("Close");
}

void Form6::Form_Load() {
  gl1.setVisible(false);
  gl2.setVisible(false);
  // Until a bar is moved, a zoom that needs bars starts from their middle.
  verticalScrollRatio = horizontalScrollRatio = 0.5;
  Picture6.Move(9, 30, 381, 454);
  Picture7.Move(0, 0, 363, 437);
  Image1.Move(0, 1);
  gl1.Move(365, 2, 14, 435);
  gl2.Move(1, 437, 362, 15);
  Picture1.Move(383, 5);
  // Both pictures of a button lie at the same place, so a press does not seem to move it.
  for (int16_t i : {0, 1}) {
    Picture2(i).Move(306, 498);
    Picture3(i).Move(216, 498);
    Picture4(i).Move(21, 498);
    Picture5(i).Move(53, 498);
  }
  // The arrows enclose the page number without a gap: 112 + 14 is the box's left edge at 126, and
  // 126 + 27 the next arrow's at 153.
  Picture8(1).Move(112, 499);
  Text1.Move(126, 499, 27, 20);
  Picture8(0).Move(153, 499);
  shapeZoomButton(Picture4(0), zoomInRegions[0]);
  shapeZoomButton(Picture4(1), zoomInRegions[1]);
  shapeZoomButton(Picture5(0), zoomOutRegions[0]);
  shapeZoomButton(Picture5(1), zoomOutRegions[1]);
  surface.placeTitle(kPrintedPage, exportListState.exportHeaderText);
  // A page has the printer's size: without a printer there is none to show.
  noPrinterLabel.Move(20, 200, 323, 40);
  noPrinterLabel.setVisible(print::Printers().Count() == 0);
  if (exportListState.exportCount <= 0 || noPrinterLabel.Visible()) return;
  makePages();
  // makePages adds no page when the printer's size cannot be read, and firstView needs
  // Picture9[0].
  if (!Picture9.empty()) firstView();
}

// Tries the resource first and the file in the program folder second; each may fail by returning
// false or by throwing, and neither failure reaches Form_Load. The region is kept in the form's
// own member, and a new load replaces it.
void Form6::shapeZoomButton(PictureBox& button, std::unique_ptr<cDIBSectionRegion>& region) {
  region = std::make_unique<cDIBSectionRegion>();
  bool shaped = false;
  try {
    shaped = region->LoadFromResource(kZoomRegionId, "");
  } catch (const std::exception&) {
    shaped = false;
  }
  try {
    if (!shaped) shaped = region->LoadFromFile(sys::joinPath(sys::AppPath(), "roundbut.rgn"));
  } catch (const std::exception&) {
    // Neither gave a shape: the button stays rectangular.
  }
  if (shaped) region->setApplied(button.hWnd(), true);
}

void Form6::makePages() {
  lastPageIndex = 0;
  rowsOnPage = 0;
  surface.clear();
  if (printSelector) print::SetPrinter(printSelector->PrinterSelected());
  // Without a printer there is no page to lay out: the view stays empty.
  float width = 0, height = 0;
  // Asking the current printer for its size can raise an error; nothing has been laid out by then,
  // so leaving here needs no cleaning up.
  try {
    width = print::CurrentPrinter().Width() / Screen::TwipsPerPixelX();
    height = print::CurrentPrinter().Height() / Screen::TwipsPerPixelY();
  } catch (const std::exception&) {
    return;
  }
  surface.Picture81.Move(0, 0, width, height);
  surface.hideSlotZero();
  Form1& main = mainWindow();
  // Counts the rows already on the page and so is also the next free slot; it is raised after the
  // row is laid out, unlike the counter in Form1::outputPrintout.
  int16_t k = 0;
  for (int16_t i = 0; i < exportListState.exportCount; ++i) {
    // With 100 entries and 40 rows to a page, entries 40 and 80 find no room. Each captures the
    // page before it and starts again at row 0, so lastPageIndex ends at 2 and the capture after
    // the loop takes the last 20 rows.
    if (!rowFitsOnPage(k, height)) {
      CapturePictureBox(surface.Picture81, 0, 0);
      Picture9.push_back(surface.Picture81.GetPicture());
      rowsOnPage = k;
      ++lastPageIndex;
      surface.clear();
      surface.removeRows(1, k);
      k = 0;
    }
    const auto e = static_cast<size_t>(i);
    const int32_t colour =
        e < exportListState.exportColors.size() ? exportListState.exportColors[e] : 0;
    surface.layoutRow(k, kPageRowPitch * k + kPrintedPage.firstRowTop, kPrintedPage,
                      main.Label200.exists(i) ? main.Label200(i).BackColor() : colour,
                      e < exportListState.exportNames.size() ? exportListState.exportNames[e]
                                                             : std::string(),
                      colorToExportText(colour));
    ++k;
  }
  rowsOnPage = k;
  CapturePictureBox(surface.Picture81, 0, 0);
  Picture9.push_back(surface.Picture81.GetPicture());
  // A single page leaves nothing to turn to, so the arrows are hidden.
  for (int16_t i : {0, 1})
    Picture8(i).setVisible(lastPageIndex > 0);
  currentPageIndex = 0;
  Text1.setText("1");
  // Slot 0 is not removed with the others; its texts and colour are reset instead, so that the
  // first entry of the last page does not linger on the shared surface.
  surface.removeRows(1, static_cast<int16_t>(k - 1));
  surface.Label17(0).setCaption("");
  surface.textLabels(0).setCaption("");
  surface.Shape5(0).setFillColor(vbWindowBackground);
}

void Form6::firstView() {
  Image1.setVisible(false);
  // Without Stretch the control takes the picture's own size, which fittedPage needs as its input;
  // Stretch is turned on only after the fitted size is set. A page of 816 x 1056 is scaled by 437
  // / 1056, about 0.414, to roughly 338 x 437, with its left edge near 12.
  Image1.setStretch(false);
  Image1.setPicture(Picture9[0]);
  const PreviewImage fit = fittedPage(Image1.Width(), Image1.Height());
  Image1.setHeight(static_cast<float>(fit.height));
  Image1.setWidth(static_cast<float>(fit.width));
  Image1.Move(static_cast<float>(fit.left), static_cast<float>(fit.top));
  Image1.setStretch(true);
  showPagePicture();
  Image1.setVisible(true);
}

// A page drawn smaller than it is shows a copy averaged down to the size it is drawn at, so
// that its rows stay readable; at its own size or larger it is drawn from its own pixels.
void Form6::showPagePicture() {
  if (Picture9.empty()) return;
  const gdi::Picture& page = Picture9[static_cast<size_t>(currentPageIndex)];
  // The size the image is drawn at: its edges rounded to whole pixels.
  const auto edge = [](double at) { return static_cast<int>(vbrt::roundHalfEven(at)); };
  // The two edges are rounded and then subtracted, because rounding the width alone can be a pixel
  // off: a left of 10.6 and a width of 20.6 give edges 11 and 31, so 20 pixels and not 21.
  const int width = edge(Image1.pixelLeft() + Image1.pixelWidth()) - edge(Image1.pixelLeft());
  const int height = edge(Image1.pixelTop() + Image1.pixelHeight()) - edge(Image1.pixelTop());
  if (width < page.Width() || height < page.Height())
    Image1.setPicture(gdi::SmoothlyScaledPicture(page, width, height));
  else
    Image1.setPicture(page);
}

// Works from the size now shown, so steps multiply: two zooms in give 1.44 times the fitted size,
// and a zoom out undoes one of them. A refused zoom returns before anything has changed.
void Form6::zoom(double factor) {
  const double height = Image1.Height() * factor, width = Image1.Width() * factor;
  // The bars hold 16-bit values: a page larger than they reach is not zoomed further.
  if (!zoomFits(width, height)) return;
  Image1.setVisible(false);
  Image1.setHeight(static_cast<float>(height));
  Image1.setWidth(static_cast<float>(width));
  // The preview places the page itself for the values it gives the bars.
  auto axis = [](forms::ScrollBar& bar, const ZoomedAxis& a) {
    bar.setVisible(a.barShown);
    if (!a.barShown) return;
    // The range is set before the value, so the value is not measured against the limits of the
    // previous zoom.
    bar.setMax(a.max);
    bar.setMin(1);
    bar.setValue(a.value);
  };
  // A fitted height of 437 grows to 524.4, which is 87.4 more than the view: the bar's maximum
  // becomes 87, its value at ratio 0.5 is 43.5 rounded to 44, and the page's top goes to -44. When
  // the page fits, the bar is hidden and the page centred.
  const ZoomedAxis v = zoomAxis(height, kPreviewViewHeight, kPreviewCentreY, verticalScrollRatio);
  axis(gl1, v);
  Image1.setTop(static_cast<float>(v.position));
  const ZoomedAxis h = zoomAxis(width, kPreviewViewWidth, kPreviewCentreX, horizontalScrollRatio);
  axis(gl2, h);
  Image1.setLeft(static_cast<float>(h.position));
  showPagePicture();
  Image1.setVisible(true);
}

// The page follows a bar the user moved; the ratio keeps its place for the next zoom.
void Form6::scrolled(forms::ScrollBar& bar, bool vertical) {
  Image1.setVisible(false);
  if (vertical)
    Image1.setTop(static_cast<float>(-bar.Value()));
  else
    Image1.setLeft(static_cast<float>(-bar.Value()));
  Image1.setVisible(true);
  // A value of 30 out of 87 is kept as about 0.34, so a larger maximum after the next zoom leaves
  // the view at the same relative place. A maximum of 0 would divide by zero and counts as the
  // middle.
  const double ratio = bar.Max() ? static_cast<double>(bar.Value()) / bar.Max() : 0.5;
  (vertical ? verticalScrollRatio : horizontalScrollRatio) = ratio;
}

// An index without a page changes nothing. Size and position are left alone, so turning the page
// keeps the zoom and the scrolled place.
void Form6::showPage(int16_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Picture9.size()) return;
  currentPageIndex = index;
  showPagePicture();
  Text1.setText(std::to_string(index + 1));
}

// A page beyond the last shows page 1; text that names no page does the same.
void Form6::enterPage() {
  if (Picture9.empty()) return;
  const double n = vbrt::Val(Text1.Text());
  // With three pages lastPageIndex is 2: 3 passes, while 4 fails because 3 >= 3. Text without a
  // leading number reads as 0 and fails n < 1, and 1.5 fails the floor test. Checking the double
  // first keeps large numbers out of the int16_t cast below.
  if (n - 1 >= lastPageIndex + 1 || n < 1 || n != std::floor(n)) {
    showPage(0);
    Text1.setText("1");
    return;
  }
  currentPageIndex = static_cast<int16_t>(n - 1);
  showPagePicture();
}

void Form6::printPages() {
  if (exportListState.exportCount <= 0) return;
  // Each page is a print job of its own. printCapturedPicture shows its own errors and returns, so
  // the loop goes on to the next page after a failure.
  for (const gdi::Picture& page : Picture9) {
    surface.Picture81.setPicture(page);
    printCapturedPicture(surface.Picture81.GetPicture());
  }
}

void Form6::Form_Unload(int16_t&) {
  if (Picture9.size() > 1) Picture9.resize(1);
}

void Form6::Form_KeyDown(int16_t& KeyCode, int16_t) {
  if (KeyCode == vbKeyEscape) Unload();
}

void Form6::Form_MouseDown(int16_t Button, int16_t, float, float) {
  // The form has no border and so no title bar; pressing the left button on its background moves
  // it instead.
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

FormRef<Form6>& printPreviewWindow() {
  // Created at the first call and shared by all callers, so they deal with the same preview
  // window.
  static FormRef<Form6> ref;
  return ref;
}

} // namespace huewright
