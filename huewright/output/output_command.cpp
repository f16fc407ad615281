// The export list's output command (Form1's Image15): the output-choice
// dialog, then the document, the printout page by page, or the picture.
// One of the main window's parts (hw_window_program); the page and the writers it uses are
// plain code beside it.

#include <exception>

#include "huewright/colour/color_text.h"
#include "huewright/core/program_state.h"
#include "huewright/lists/file_dialog.h"
#include "huewright/output/export_list_page.h"
#include "huewright/output/export_rtf.h"
#include "huewright/output/output_choice_window.h"
#include "huewright/output/output_picture.h"
#include "huewright/output/picture_capture.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/window/main_window.h"
#include "platform/forms/runtime.h"
#include "platform/print/printer.h"
#include "platform/system/files.h"

namespace huewright {

using namespace forms;

namespace {

// outputPicture turns down a list whose page would be taller than this many pixels, before it lays
// out a single row.
constexpr int32_t kLargestPictureHeight = 32767;

// An index past the end of the names gives an empty string; a negative one does too, because the
// cast to size_t makes it larger than the list's size.
std::string entryName(int16_t i) {
  const auto k = static_cast<size_t>(i);
  return k < exportListState.exportNames.size() ? exportListState.exportNames[k] : std::string();
}

// Guards its index as entryName does; an entry without a stored colour counts as 0, which is
// black.
int32_t entryColour(int16_t i) {
  const auto k = static_cast<size_t>(i);
  return k < exportListState.exportColors.size() ? exportListState.exportColors[k] : 0;
}

void reportNotWritten(const std::string& what, const std::string& path, const std::string& why) {
  MsgBox(what + " could not be written:\r\n" + path + "\r\n" + why, vbExclamation | vbOKOnly,
         AppTitle());
}

} // namespace

void Form1::wireOutputEvents() {
  Image15.MouseDown = [this](int16_t Index, int16_t Button, int16_t Shift, float X, float Y) {
    Image15_MouseDown(Index, Button, Shift, X, Y);
  };
  Image15.MouseUp = [this](int16_t Index, int16_t Button, int16_t Shift, float X, float Y) {
    Image15_MouseUp(Index, Button, Shift, X, Y);
  };
  exportPage.Picture81.Move(185, 593);
}

bool Form1::PrinterInstalled() {
  return printerAnswers();
}

void Form1::Image15_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image15, 1);
  closePaletteChooser();
}

void Form1::Image15_MouseUp(int16_t, int16_t, int16_t, float, float) {
  outputState.printCancelled = false;
  showOutputChoice(*this, true, 98, 132);
  // The dialog is modal, so the user's flag is set by now. When it was closed without a choice all
  // three are false and no output runs. The button stays pressed until the output has ended.
  if (outputState.rtfChosen) {
    outputDocument();
  } else if (outputState.printChosen) {
    outputPrintout();
  } else if (outputState.imageChosen) {
    outputPicture();
  }
  showButton(Image15, 0);
  outputState.rtfChosen = outputState.printChosen = outputState.imageChosen = false;
}

void Form1::outputDocument() {
  if (chooseUserFile(CD1, FileKind::Documents, "Rich Text File (*.rtf)|*.rtf", true).empty())
    return;
  // Cuts the title off the full name and leaves the folder with its slash: "/home/a/list.rtf" has
  // 16 characters and "list.rtf" 8, so the first 8 remain, "/home/a/".
  outputState.rtfFolder = CD1.FileName.substr(0, CD1.FileName.size() - CD1.FileTitle.size());
  outputState.rtfFileTitle = CD1.FileTitle;
  // The size is tested first because compare throws for a start beyond the end, which size() - 4
  // would be for a shorter name. Letter case counts: "list" becomes "list.rtf", and "list.RTF"
  // becomes "list.RTF.rtf".
  if (outputState.rtfFileTitle.size() < 4 ||
      outputState.rtfFileTitle.compare(outputState.rtfFileTitle.size() - 4, 4, ".rtf") != 0)
    outputState.rtfFileTitle += ".rtf";
  const std::string path = outputState.rtfFolder + outputState.rtfFileTitle;
  // The question is about the completed name, which can differ from the one picked in the dialog.
  if (sys::fileExists(path) &&
      MsgBox("Overwrite Existing file?", vbOKCancel, AppTitle()) == vbCancel)
    return;
  std::string why;
  if (!writeExportRtf(&why)) reportNotWritten("The document", path, why);
}

void Form1::outputPrintout() {
  // The row on the current page, while i runs through the whole list. The loop raises it before
  // use, so afterwards it is the last row laid out.
  int16_t k = -1;
  try {
    outputState.hidePreviewButton = false;
    printSelector->PrinterSelect();
    // The chosen printer becomes the current one before the test below, so PrinterInstalled asks
    // that printer and not the one before it.
    print::SetPrinter(printSelector->PrinterSelected());
    if (outputState.printCancelled || !PrinterInstalled() || exportListState.exportCount <= 0)
      return;
    ExportListPage& page = exportPage;
    page.placeTitle(kPrintedPage, exportListState.exportHeaderText);
    page.clear();
    print::Printer& printer = print::CurrentPrinter();
    // The printer gives its size in twips: a width of 12240 at 15 twips to the pixel makes the box
    // 816 pixels wide.
    page.Picture81.setWidth(printer.Width() / Screen::TwipsPerPixelX());
    page.Picture81.setHeight(printer.Height() / Screen::TwipsPerPixelY());
    page.hideSlotZero();
    const float pageHeight = page.Picture81.Height();
    for (int16_t i = 0; i < exportListState.exportCount; ++i) {
      ++k;
      // If 40 rows fit, entry 40 arrives with k at 40: rows 0 to 39 are printed, slots 1 to 39
      // removed, and the entry becomes row 0 of the next page. PrintPictureBox shows its own
      // errors and returns, so a failed page does not stop those after it.
      if (!rowFitsOnPage(k, pageHeight)) {
        PrintPictureBox(page.Picture81, 0, 0);
        page.clear();
        page.removeRows(1, static_cast<int16_t>(k - 1));
        k = 0;
      }
      page.layoutRow(k, kPageRowPitch * k + kPrintedPage.firstRowTop, kPrintedPage,
                     Label200.exists(i) ? Label200(i).BackColor() : entryColour(i), entryName(i),
                     colorToExportText(entryColour(i)));
    }
    // The loop prints a page only when the next row has no room, so the last page, full or not, is
    // printed here.
    PrintPictureBox(page.Picture81, 0, 0);
    page.removeRows(1, k);
  } catch (const std::exception&) {
    // The output ends quietly; no row slot is left for the next one.
    exportPage.removeAllRows();
  }
}

void Form1::outputPicture() {
  // Bound outside the try so that the handler can clear the page too.
  ExportListPage& page = exportPage;
  try {
    std::string path;
    int16_t format = 0;
    if (!choosePictureFile(CD1, *this, path, format)) return;
    // Tested after the dialog, since the message names the chosen path.
    if (picturePageHeight(exportListState.exportCount) > kLargestPictureHeight) {
      reportNotWritten("The picture", path, "the list is too long for one picture");
      return;
    }
    page.placeTitle(kPicturePage, exportListState.exportHeaderText);
    page.clear();
    page.Label18.Move(kPicturePage.titleLeft, kPicturePage.titleTop);
    page.hideSlotZero();
    for (int16_t i = 0; i < exportListState.exportCount; ++i)
      page.layoutRow(i, kPageRowPitch * i + kPicturePage.firstRowTop, kPicturePage,
                     Label200.exists(i) ? Label200(i).BackColor() : entryColour(i), entryName(i),
                     colorToExportText(entryColour(i)));
    // The box needs its final size before the capture, which draws it into its image.
    page.Picture81.setHeight(static_cast<float>(picturePageHeight(exportListState.exportCount)));
    page.Picture81.setWidth(static_cast<float>(kPicturePageWidth));
    CapturePictureBox(page.Picture81, 0, 0);
    std::string why;
    if (!saveCapturedPicture(page.Picture81.GetPicture(), format, path, kExportImageFlags, &why))
      reportNotWritten("The picture", path, why);
    page.removeRows(1, static_cast<int16_t>(exportListState.exportCount - 1));
  } catch (const std::exception&) {
    page.removeAllRows();
  }
}

} // namespace huewright
