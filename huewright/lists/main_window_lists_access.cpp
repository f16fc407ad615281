// The palette page and the export list as the keyboard and assistive tools
// reach them. The grid and the list are each one Tab stop, the arrows moving
// between their colours and rows, the list's bar bringing the one reached
// into view; a colour is carried to them with Ctrl+C and dropped with Ctrl+V.

#include <iterator>
#include <string>

#include "huewright/core/program_state.h"
#include "huewright/lists/palette_page.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"

namespace huewright {

using namespace forms;

namespace {
// Answers "" for a cell beyond the stored names, which the caller treats as unnamed.
std::string paletteName(int16_t i) {
  const auto& names = paletteState.paletteNames;
  return i >= 0 && static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)]
                                                         : std::string();
}
} // namespace

void Form1::describePalettePage() {
  palettePage.describeForKeyboard();
}

void PalettePage::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(form);
  // The grid's viewport takes a carried colour at its end; its cells are the colours.
  keys.add(AccessRole::List, {&Picture17}).name([](int16_t) {
    return "Palette grid, " + paletteState.paletteFileName;
  });
  // joinsPrevious ties the cells to the entry added just before, the grid's viewport, and so makes
  // the two one Tab stop. Another entry added in between would take the viewport's place.
  keys.addEach(AccessRole::Cell, Label1000)
      .name([this](int16_t i) {
        // The first cell, named "Sky", reads "Colour 1, Sky, " and then the colour's name; without
        // a name the middle part and its comma drop out.
        const std::string name = paletteName(i);
        return "Colour " + std::to_string(i + 1) + (name.empty() ? "" : ", " + name) + ", " +
               colourName(Label1000(i).ForeColor());
      })
      .selected([this](int16_t i) { return markedSwatch == i; })
      .carriesColour()
      .rightButton()
      .scrolledBy(glvScroll)
      .joinsPrevious();
  keys.add(AccessRole::ScrollBar, {&glvScroll}).name("Palette scroll bar");
  keys.add(AccessRole::Button, pictures(Image29)).name("Choose a palette");
  keys.addEach(AccessRole::ListItem, Label14)
      .name([this](int16_t i) { return Label14(i).Caption(); })
      .scrolledBy(gl4);
  keys.add(AccessRole::ScrollBar, {&gl4}).name("Palette list scroll bar");
  keys.add(AccessRole::Button, pictures(Image24)).name("Palette to export list");
  keys.add(AccessRole::Button, pictures(Image25)).name("Export list to palette");
  keys.add(AccessRole::Swatch, {&Picture78}).name("Trash");
  keys.add(AccessRole::Button, pictures(Image26)).name("New palette");
  keys.add(AccessRole::Button, pictures(Image27)).name("Load palette");
  keys.add(AccessRole::Button, pictures(Image28)).name("Save palette as");
}

void Form1::describeExportList() {
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::Button, pictures(Image14)).name("Copy the export list");
  keys.add(AccessRole::Button, pictures(Image15)).name("Output the export list");
  keys.add(AccessRole::Button, pictures(Image16)).name("Names or colour texts");
  // The count is read inside the function, so the spoken name keeps up with additions and
  // removals.
  keys.add(AccessRole::List, {&Picture62}).name([](int16_t) {
    return "Export list, " + std::to_string(exportListState.exportCount) + " colours";
  });
  // The caption is whatever formatExports last wrote, so a row is announced by its name or its
  // colour text just as it is displayed. The right button is offered here because it opens the
  // rename dialog.
  keys.addEach(AccessRole::ListItem, Label12)
      .name([this](int16_t i) {
        return "Row " + std::to_string(i + 1) + ", " + Label12(i).Caption();
      })
      .selected([](int16_t i) { return exportListState.selectedExportRow == i; })
      .rightButton()
      .scrolledBy(gl2)
      .joinsPrevious();
  // The swatches join the rows, which have already joined the viewport, so these three entries
  // have to stay in this order. Only the swatch carries a colour, as only its press starts a drag.
  keys.addEach(AccessRole::Swatch, Label200)
      .name([this](int16_t i) {
        // ForeColor holds the row's colour because formatExports sets it along with the
        // background.
        return "Row " + std::to_string(i + 1) + " colour, " + colourName(Label200(i).ForeColor());
      })
      .carriesColour()
      .scrolledBy(gl2)
      .joinsPrevious();
  keys.add(AccessRole::ScrollBar, {&gl2}).name("Export list scroll bar");
  // The order is that of the format numbers, which are also the indexes of Image17. The assertion
  // below catches a missing name but not two that are swapped. Being static, the array can be used
  // in the lambda without a capture.
  static const char* const formats[] = {"RGB", "HSB",  "CMYK", "VB",
                                        "C++", "Java", "HTML", "Integer"};
  static_assert(std::size(formats) == kExportFormatCount, "every format button has its name");
  // Image18 is listed too because it takes the place of Image17 while a format button is held
  // down.
  keys.addEach(AccessRole::Option, Image17, {&Image18})
      .name([](int16_t k) {
        // The range test keeps an index without a format from reading past the array.
        return std::string(k >= 0 && k < kExportFormatCount ? formats[k] : "Format") + " format";
      })
      .selected([](int16_t k) { return exportListState.exportFormat == k; });
  keys.add(AccessRole::Button, pictures(Image19)).name("Clear the export list");
}

} // namespace huewright
