// The decorator page's colour-list button (Image57): the output-choice
// dialog without its document choice, then the room's colour list printed
// (on as many pages as the printer's page height needs) or saved as a
// picture. The page itself is RoomColorListPage (huewright/decorator).

#include <exception>

#include "huewright/core/program_state.h"
#include "huewright/core/rooms.h"
#include "huewright/decorator/colour_list_page.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/output/output_choice_window.h"
#include "huewright/output/output_picture.h"
#include "huewright/output/picture_capture.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/window/main_window.h"
#include "platform/forms/runtime.h"
#include "platform/print/printer.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {

using namespace forms;

void DecoratorPage::Image57_MouseDown(int16_t, int16_t, int16_t, float, float) {
  RoomColorListPage& page = form.roomPage;
  page.clear();
  bool oneColumn = false;
  int16_t m = 0;
  float pageHeight = 0, pageWidth = 0;
  std::string path;
  int16_t format = 0;
  const int16_t facets = isRoom(decoratorState.decoratorRoom) ? facetCountOfRoom() : 0;
  outputState.printCancelled = false;
  showOutputChoice(form, false, 76, 110); // print or picture, no document
  int16_t made = 0;
  try {
    if (outputState.printChosen) {
      outputState.hidePreviewButton = true;
      printSelector->PrinterSelect();
      print::SetPrinter(printSelector->PrinterSelected());
      if (outputState.printCancelled || !form.PrinterInstalled()) return;
      print::Printer& printer = print::CurrentPrinter();
      pageHeight = printer.Height() / Screen::TwipsPerPixelY();
      pageWidth = printer.Width() / Screen::TwipsPerPixelX();
      oneColumn = pageHeight < kPictureHeight;
      m = colourListMargin(pageWidth);
    }
    if (outputState.imageChosen) {
      if (!choosePictureFile(form.CD1, form, path, format)) return;
    }
    if (!outputState.printChosen && !outputState.imageChosen) return;
    Picture86.Refresh();
    showButton(Image57, 1);
    page.placeFixed(m, outputState.printChosen ? pageHeight - 20 : 710);
    page.takeSnapshot(Picture10000);
    if (outputState.printChosen) {
      page.Picture109.setHeight(pageHeight);
      page.Picture109.setWidth(pageWidth);
    }
    const std::vector<BlockPlace> places =
        colourListPlaces(facets, m, page.Picture109.Height(), oneColumn);
    for (int16_t i = 0; i < static_cast<int16_t>(places.size()); ++i) {
      page.showBlock(i);
      made = static_cast<int16_t>(i + 1);
      const BlockPlace& at = places[static_cast<size_t>(i)];
      if (i > 0 && at.page != places[static_cast<size_t>(i - 1)].page) {
        // A full page goes out; the next starts with only the fixed elements.
        PrintPictureBox(page.Picture109, 0, 0);
        page.clear();
        page.hideBlocks(i);
      }
      page.placeBlock(i, at.left, at.top);
      page.fillBlock(i, facetNames[static_cast<size_t>(i)], Picture3000(i).BackColor());
    }
    if (outputState.imageChosen) {
      page.Picture109.setHeight(kPictureHeight);
      page.Picture109.setWidth(kPictureWidth);
      CapturePictureBox(page.Picture109, 0, 0);
      std::string why;
      if (!saveCapturedPicture(page.Picture109.GetPicture(), format, path, kDecoratorImageFlags,
                               &why))
        MsgBox("The picture could not be written:\r\n" + path + "\r\n" + why,
               vbExclamation | vbOKOnly, AppTitle());
    }
    if (outputState.printChosen) PrintPictureBox(page.Picture109, 0, 0);
  } catch (const std::exception& e) {
    // A printer or picture library that fails ends the run with its reason.
    const auto* runtime = dynamic_cast<const vbrt::RuntimeError*>(&e);
    MsgBox(runtime ? runtime->description() : e.what(), vbExclamation | vbOKOnly, AppTitle());
  }
  page.removeBlocks(made);
  showButton(Image57, 0);
}

} // namespace huewright
