#pragma once
// The printer selection: clsPrintSelect, the front end every printout talks
// to (its one object is printSelector, held in the output area's state and
// made at start-up), and its modal window frmPrinterSelect, where the user
// picks the printer, paper, bin and orientation. The window is only ever
// hidden, never unloaded, so its lists and choices last for the whole run;
// paper, bin and orientation go into the printer's defaults the moment they
// are chosen.

#include <memory>
#include <string>
#include <vector>

#include "huewright/core/program_state.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/print/printer.h"

namespace huewright {

// The printer dialog's Cancel sets outputState.printCancelled (the caller
// clears it first); PrinterSelect reads outputState.hidePreviewButton (the
// decorator's page has no preview).
// What the printer dialog's status line and the preview's view say when no
// printer is installed.
inline constexpr const char* kNoPrinterText = "No printer is installed.";

class clsPrintSelect {
public:
  clsPrintSelect();
  const print::Printer& PrinterSelected() const { return selected_; }
  void PrinterSelect();
  void SetSelectedPrinter(const print::Printer& printer); // Nothing is ignored

private:
  print::Printer selected_;
};

// The output area's state of its own types, put back by resetProgramState() with the other
// areas: the printer selection every printout talks to, made at start-up.
struct PrintSelectState {
  PrintSelectState(); // adds the area's reset
  PrintSelectState(const PrintSelectState&) = delete;
  PrintSelectState& operator=(const PrintSelectState&) = delete;
  std::unique_ptr<clsPrintSelect> selector;
};
inline PrintSelectState printSelectState;
// The selection by the name every printout uses.
inline std::unique_ptr<clsPrintSelect>& printSelector = printSelectState.selector;

class frmPrinterSelect : public forms::Form {
public:
  frmPrinterSelect();
  void Form_Load() override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;

  const print::Printer& GetCurrentPrinter() const { return printer_; }
  // The owner is kept apart from the window, so naming it loads nothing.
  static void SetOwner(clsPrintSelect* owner);

  forms::ControlArray<forms::ComboBox> cboPrinterSelect{*this, "cboPrinterSelect", {0, 1, 2}};
  forms::ControlArray<forms::Label> lblPrinterSelect{*this, "lblPrinterSelect", {5, 6, 7, 8}};
  forms::ControlArray<forms::PictureBox> Picture1{*this, "Picture1", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture3{*this, "Picture3", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture4{*this, "Picture4", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture6{*this, "Picture6", {0, 1}};
  forms::PictureBox Picture5{*this, "Picture5"};

  void cboPrinterSelect_Click(int16_t Index);
  // Reads the installed printers again when they changed since the list was filled; the
  // dialog's choices stay while its printer is still among them.
  void refreshPrinters();

private:
  void fillPrinterList(const std::vector<std::string>& names);
  bool FillPaperAndBinLists(); // true when it failed
  void showPrinterDetails();
  void showOrientation(bool landscape);
  void placeControls();
  void describeForKeyboard();

  print::Printer printer_;
  std::vector<int16_t> paperIds_, binIds_;
  bool busy_ = false;
};

forms::FormRef<frmPrinterSelect>& printerSelectWindow();

} // namespace huewright
