#include "huewright/output/picture_capture.h"

#include <exception>
#include <string>

#include "platform/forms/runtime.h"
#include "platform/print/printer.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {

namespace {

void capture(forms::PictureBox& box, print::Printer* printer, float x, float y) {
  box.setAutoRedraw(true);
  if (printer) printer->Print();
  const auto dc = reinterpret_cast<intptr_t>(box.hDC());
  forms::SendMessageA(box.hWnd(), forms::WM_PAINT, dc, 0);
  forms::SendMessageA(box.hWnd(), forms::WM_PRINT, dc,
                      forms::PRF_CLIENT | forms::PRF_CHILDREN | forms::PRF_OWNED);
  box.setPicture(box.Image());
  if (printer) {
    printer->PaintPicture(box.GetPicture(), x, y);
    printer->EndDoc();
  }
  // Painting over the persistent image leaves the captured Picture as it is.
  box.Line(forms::Pt(0, 0), forms::Pt(box.ScaleWidth(), box.ScaleHeight()), box.BackColor(),
           forms::BF);
}

// Runs the steps under one handler: an error skips the rest (AutoRedraw
// then stays on) and is shown under the title.
void guardedCapture(forms::PictureBox& box, print::Printer* printer, float x, float y,
                    const char* title) {
  const bool autoRedraw = box.AutoRedraw();
  std::string description;
  try {
    capture(box, printer, x, y);
    box.setAutoRedraw(autoRedraw);
    return;
  } catch (const vbrt::RuntimeError& e) {
    description = e.description();
  } catch (const std::exception& e) {
    description = e.what();
  }
  // A page that failed half way is not left open to be printed with the next one.
  if (printer && !printer->isNothing()) printer->KillDoc();
  forms::MsgBox(description, forms::vbOKOnly, title);
}

} // namespace

void PrintPictureBox(forms::PictureBox& box, float x, float y) {
  guardedCapture(box, &print::CurrentPrinter(), x, y, "Printer Error!");
}

void CapturePictureBox(forms::PictureBox& box, float, float) {
  guardedCapture(box, nullptr, 0, 0, "Error Creating Bitmap!");
}

void printCapturedPicture(const gdi::Picture& picture) {
  print::Printer& printer = print::CurrentPrinter();
  try {
    printer.Print();
    printer.PaintPicture(picture, 0, 0);
    printer.EndDoc();
    return;
  } catch (const std::exception& e) {
    if (!printer.isNothing()) printer.KillDoc();
    const auto* runtime = dynamic_cast<const vbrt::RuntimeError*>(&e);
    forms::MsgBox(runtime ? runtime->description() : e.what(), forms::vbOKOnly, "Printer Error!");
  }
}

bool printerAnswers() {
  try {
    (void)print::CurrentPrinter().DeviceName();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace huewright
