/*
 * Lets the user choose a printer with its paper, source and orientation, and hands the printer to
 * the printouts. PrinterSelect loads the dialog or refreshes its printer list, shows it modally
 * and takes over its printer once it is hidden. Picking a printer passes it to the owner at once
 * and refills the paper and source lists; picking a paper, source or orientation writes the
 * printer's defaults through SetDevModeValue. While the list handler works, busy_ makes it ignore
 * further clicks, those raised by its own refilling included.
 */
#include "huewright/output/printer_select_window.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "huewright/output/print_preview_window.h"
#include "huewright/output/printer_access.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/skin_controls.h"

namespace huewright {

using namespace forms;

namespace {

// Set by the clsPrintSelect constructor and not owned here; the list handler passes the picked
// printer on through it.
clsPrintSelect* owner = nullptr;

// The empty name stands for no printer; GetPaperAndBinLists answers it with failure.
std::string nameOf(const print::Printer& p) {
  return p.isNothing() ? std::string() : p.DeviceName();
}

// Clears the busy flag however the handler is left.
class BusyScope {
public:
  // Scopes must not nest on one flag: the inner one would clear it while the outer still needs it.
  // That is why fillPrinterList and the click handler are called one after the other.
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

private:
  bool& flag_;
};

// The text as one line of at most width (in the measuring container's scale
// and font): a longer one keeps its start and end around "...", whole
// characters only.
std::string oneLine(const Container& measure, const std::string& text, float width) {
  if (measure.TextWidth(text) <= width) return text;
  std::vector<size_t> starts; // where each UTF-8 character begins
  // Bytes of the form 10xxxxxx continue a character, so a two-byte C3 A9 adds one start, at C3.
  // The text's size, added below as a last start, lets a tail of 0 characters yield an empty
  // string.
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  const size_t count = starts.size() - 1;
  // Tries the longest shortening first, dropping one character a round, with the odd one kept at
  // the front. For ABCDEFGHIJ and kept = 5, head is 3 and tail 2, which gives ABC...IJ. When
  // nothing fits, the bare dots are returned even if they are too wide.
  for (size_t kept = count; kept-- > 0;) {
    const size_t head = (kept + 1) / 2, tail = kept - head;
    std::string candidate =
        text.substr(0, starts[head]) + "..." + text.substr(starts[count - tail]);
    if (measure.TextWidth(candidate) <= width) return candidate;
  }
  return "...";
}

} // namespace

PrintSelectState::PrintSelectState() {
  addAreaReset([] { printSelectState.selector.reset(); });
}

clsPrintSelect::clsPrintSelect() {
  frmPrinterSelect::SetOwner(this);
}

void clsPrintSelect::SetSelectedPrinter(const print::Printer& printer) {
  if (!printer.isNothing()) selected_ = printer;
}

void clsPrintSelect::PrinterSelect() {
  // The window is loaded once a run; a queue added or removed since is seen all the same.
  const bool loadedBefore = printerSelectWindow().isLoaded();
  frmPrinterSelect& dialog = *printerSelectWindow();
  // A window loaded just now has filled its list in Form_Load, so the refresh is for one kept from
  // an earlier call. This is why isLoaded is asked before the window is used.
  if (loadedBefore) dialog.refreshPrinters();
  // Set at each opening, since the window stays loaded and hidePreviewButton may differ between
  // printouts. Element 1, the pressed picture, starts hidden.
  for (int16_t i : {0, 1})
    dialog.Picture6(i).setVisible(!outputState.hidePreviewButton && i == 0);
  dialog.Show(vbModal);
  // Reached whichever way the dialog was left, Cancel included, so callers must look at
  // printCancelled as well. With no printer in the dialog the earlier selection stays.
  SetSelectedPrinter(dialog.GetCurrentPrinter());
}

void frmPrinterSelect::SetOwner(clsPrintSelect* newOwner) {
  if (newOwner) owner = newOwner;
}

frmPrinterSelect::frmPrinterSelect() {
  setName("frmPrinterSelect");
  setCaption("Printer Select");
  setBorderStyle(0);
  setScaleMode(vbTwips);
  setClientSizePixels(465, 295);
  setBackColor(0x404040);
  setPicture(skinPicture("frmPrinterSelect/Background"));
  setStartUpPosition(vbStartUpScreen);
  setShowInTaskbar(false);
  // The window measures in twips: the controls take their sizes first, so
  // that each picture is laid on a box of its own size.
  placeControls();
  // Element 0 of a pair is the normal picture and element 1 the pressed or ticked one; both lie on
  // the same box and are swapped by visibility.
  for (auto* button : {&Picture1, &Picture2, &Picture3, &Picture4, &Picture6}) {
    for (int16_t i : {0, 1}) {
      (*button)(i).setBackColor(0x404040);
      (*button)(i).setPicture(
          skinPicture("frmPrinterSelect/" + button->Name() + "(" + std::to_string(i) + ")"));
      (*button)(i).setVisible(i == 0);
    }
  }
  Picture5.setPicture(skinPicture("frmPrinterSelect/Picture5"));
  for (int16_t i : lblPrinterSelect.indexes()) {
    lblPrinterSelect(i).setBackStyle(vbTransparent);
    lblPrinterSelect(i).setForeColor(0xC8C8C8);
    // Queue names, descriptions and places are the administrator's text, shown as typed.
    lblPrinterSelect(i).setUseMnemonic(false);
    lblPrinterSelect(i).setCaption("");
  }

  cboPrinterSelect.Click = [this](int16_t Index) { cboPrinterSelect_Click(Index); };
  // The pointer is captured by value: the handlers run long after the loop variable is gone, while
  // the arrays live as long as the window.
  for (auto* button : {&Picture1, &Picture2, &Picture6})
    button->MouseDown = [button](int16_t, int16_t, int16_t, float, float) {
      showButton(*button, 1);
    };
  Picture1.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture1, 0);
    Hide();
  };
  Picture2.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    showButton(Picture2, 0);
    // Set before Hide, so that the flag stands when the modal Show returns to the caller.
    outputState.printCancelled = true;
    Hide();
  };
  Picture6.MouseUp = [this](int16_t, int16_t, int16_t, float, float) {
    // Returns when the preview closes; the button stays pressed until then.
    printPreviewWindow()->Show(vbModal, this);
    showButton(Picture6, 0);
  };
  Picture5.MouseDown = [this](int16_t, int16_t, float, float) { Hide(); };
  Picture3.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    showOrientation(false);
    SetDevModeValue(nameOf(printer_), DM_ORIENTATION, 1);
  };
  Picture4.MouseDown = [this](int16_t, int16_t, int16_t, float, float) {
    showOrientation(true);
    SetDevModeValue(nameOf(printer_), DM_ORIENTATION, 2);
  };
  describeForKeyboard();
}

// The dialog's groups as they lie, with the captions its picture shows beside
// the lists and lines; the close box last.
void frmPrinterSelect::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(*this);
  keys.add(AccessRole::Choice, {&cboPrinterSelect(0)}).name("Name");
  const std::pair<int16_t, const char*> lines[] = {
      {5, "Status"}, {6, "Type"}, {7, "Where"}, {8, "Comment"}};
  for (const auto& [index, caption] : lines) {
    // The callback outlives the loop, so it keeps its own index and caption. The line's text is
    // read at the time of the call and so follows the printer shown.
    keys.add(AccessRole::ReadOut, {&lblPrinterSelect(index)})
        .name([this, index = index, caption = std::string(caption)](int16_t) {
          // A shortened line's whole text is its tip.
          const Label& line = lblPrinterSelect(index);
          return caption + ", " +
                 (line.ToolTipText().empty() ? line.Caption() : line.ToolTipText());
        });
  }
  keys.add(AccessRole::Choice, {&cboPrinterSelect(1)}).name("Paper size");
  keys.add(AccessRole::Choice, {&cboPrinterSelect(2)}).name("Paper source");
  // Element 1 of a box shows its tick.
  keys.add(AccessRole::Option, pictures(Picture3)).name("Portrait").selected([this](int16_t) {
    return Picture3(1).Visible();
  });
  keys.add(AccessRole::Option, pictures(Picture4))
      .name("Landscape")
      .selected([this](int16_t) { return Picture4(1).Visible(); })
      .joinsPrevious();
  keys.add(AccessRole::Button, pictures(Picture6)).name("Preview");
  keys.add(AccessRole::Button, pictures(Picture1)).name("Ok");
  keys.add(AccessRole::Button, pictures(Picture2)).name("Cancel");
  keys.add(AccessRole::Button, {&Picture5}).name("Close");
}

// Positions are in twips; at 96 dpi, 15 to the pixel, a 1200 by 315 button is 80 by 21 pixels. The
// constructor needs them before it sets pictures, and Form_Load applies them again.
void frmPrinterSelect::placeControls() {
  cboPrinterSelect(0).Move(1170, 765, 3135, 315);
  const float labelTops[] = {1155, 1475, 1795, 2115};
  for (int16_t i = 5; i <= 8; ++i)
    lblPrinterSelect(i).Move(1170, labelTops[i - 5], 3135, 255);
  cboPrinterSelect(1).Move(1095, 3030, 3135, 315);
  cboPrinterSelect(2).Move(1095, 3390, 3135, 315);
  for (int16_t i : {0, 1}) {
    Picture3(i).Move(5190, 3090, 195, 180);
    Picture4(i).Move(5190, 3360, 195, 180);
    Picture6(i).Move(450, 3930, 1200, 315);
    Picture1(i).Move(4125, 3930, 1200, 315);
    Picture2(i).Move(5475, 3930, 1200, 315);
  }
  Picture5.Move(6690, 75, 180, 165);
}

namespace {

std::vector<std::string> installedPrinterNames() {
  std::vector<std::string> names;
  for (const print::Printer& p : print::Printers())
    names.push_back(p.DeviceName());
  return names;
}

} // namespace

// printer_ must be set before the list is filled, which selects by its name. That selection
// reaches no handler, so the click is called by hand: it adopts the entry really selected, the
// first one if the current printer is not listed, and tells the owner. The text for no printer
// comes last so that no details overwrite it.
void frmPrinterSelect::Form_Load() {
  placeControls();
  const std::vector<std::string> names = installedPrinterNames();
  printer_ = print::CurrentPrinter();
  fillPrinterList(names);
  FillPaperAndBinLists();
  showPrinterDetails();
  cboPrinterSelect_Click(0);
  if (cboPrinterSelect(0).ListCount() == 0) lblPrinterSelect(5).setCaption(kNoPrinterText);
}

// The printer list holds the names, the dialog's printer selected (the first entry when it is
// not among them); selecting reaches no handler.
void frmPrinterSelect::fillPrinterList(const std::vector<std::string>& names) {
  BusyScope busy(busy_);
  ComboBox& printers = cboPrinterSelect(0);
  printers.Clear();
  for (const std::string& name : names)
    printers.AddItem(name);
  const std::string current = nameOf(printer_);
  int16_t match = -1;
  for (int16_t i = 0; i < printers.ListCount() && match < 0; ++i)
    if (printers.List(i) == current) match = i;
  if (printers.ListCount() > 0) printers.setListIndex(match < 0 ? 0 : match);
}

// Compares names in order, so a mere reordering also refills the list. If the dialog's printer is
// still there, its papers, bins and details are left alone; otherwise the dialog starts over from
// the current printer, or is emptied when none is installed.
void frmPrinterSelect::refreshPrinters() {
  const std::vector<std::string> names = installedPrinterNames();
  ComboBox& printers = cboPrinterSelect(0);
  std::vector<std::string> listed;
  for (int16_t i = 0; i < printers.ListCount(); ++i)
    listed.push_back(printers.List(i));
  if (names == listed) return;
  const std::string chosen = nameOf(printer_);
  const bool kept = !chosen.empty() && std::find(names.begin(), names.end(), chosen) != names.end();
  if (kept) {
    fillPrinterList(names);
    return;
  }
  // The dialog's printer is gone (or there was none): the list starts again as at loading,
  // from the current printer, with its papers, bins and details.
  try {
    printer_ = print::CurrentPrinter();
  } catch (const std::exception&) {
    // Without a current printer the list falls back to its first entry, which the click below then
    // adopts.
    printer_ = print::Printer();
  }
  fillPrinterList(names);
  if (names.empty()) {
    printer_ = print::Printer();
    for (int16_t i : {1, 2})
      cboPrinterSelect(i).Clear();
    for (int16_t i : lblPrinterSelect.indexes())
      lblPrinterSelect(i).setCaption("");
    lblPrinterSelect(5).setCaption(kNoPrinterText);
    return;
  }
  cboPrinterSelect_Click(0);
}

bool frmPrinterSelect::FillPaperAndBinLists() {
  std::vector<std::string> paperNames, binNames;
  std::vector<int16_t> paperIds, binIds;
  std::vector<PaperSize> sizes;
  int16_t currentPaper = 0, currentBin = 0;
  const std::string device = nameOf(printer_);
  if (GetPaperAndBinLists(device, paperNames, paperIds, sizes, currentPaper, binNames, binIds,
                          currentBin))
    return true;
  // Name i goes to list position i - 1 while ids stays counted from 1, so position k belongs to
  // ids[k + 1]. If the current id stands at ids[3], position 2 is selected; an id not found
  // selects the first entry.
  auto fill = [](ComboBox& list, std::vector<int16_t>& ids, const std::vector<std::string>& names,
                 const std::vector<int16_t>& newIds, int16_t current) {
    list.Clear();
    ids = newIds;
    int16_t select = -1;
    for (size_t i = 1; i < names.size(); ++i) {
      list.AddItem(names[i]);
      if (i < newIds.size() && newIds[i] == current) select = static_cast<int16_t>(i - 1);
    }
    if (list.ListCount() > 0) list.setListIndex(select < 0 ? 0 : select);
  };
  fill(cboPrinterSelect(1), paperIds_, paperNames, paperIds, currentPaper);
  fill(cboPrinterSelect(2), binIds_, binNames, binIds, currentBin);
  // 2 is landscape; anything else, including the 0 of a failed read, shows as portrait.
  showOrientation(GetDevModeValue(device, DM_ORIENTATION) == 2);
  return false;
}

void frmPrinterSelect::showOrientation(bool landscape) {
  Picture3(0).setVisible(landscape);
  Picture3(1).setVisible(!landscape);
  Picture4(0).setVisible(!landscape);
  Picture4(1).setVisible(landscape);
}

void frmPrinterSelect::showPrinterDetails() {
  const std::string device = nameOf(printer_);
  std::string name, status, port, comment;
  if (!GetPrinterInfo(device, name, status, port, comment)) return;
  std::string current;
  try {
    current = nameOf(print::CurrentPrinter());
  } catch (const std::exception&) {
  }
  // The test for an empty device matters because current is also empty when the default printer
  // cannot be found; two empty names must not count as a match.
  lblPrinterSelect(5).setCaption(!device.empty() && current == device ? "Default printer; " + status
                                                                      : status);
  // A text too long for its line (a long queue address) is shortened in the
  // middle; the whole of it shows as the line's tip.
  const std::pair<int16_t, std::string> lines[] = {
      {6, name.empty() ? device : name}, {7, port}, {8, comment}};
  for (const auto& [index, text] : lines) {
    lblPrinterSelect(index).setCaption(oneLine(*this, text, lblPrinterSelect(index).Width()));
    // Set for short texts too, so that no tip of the printer shown before remains.
    lblPrinterSelect(index).setToolTipText(text);
  }
}

void frmPrinterSelect::cboPrinterSelect_Click(int16_t Index) {
  // SetDevModeValue lets events run before it returns, so another click can arrive in the middle
  // of this handler; it is dropped here.
  if (busy_) return;
  BusyScope busy(busy_);
  try {
    if (Index == 0) {
      const std::string chosen = cboPrinterSelect(0).Text();
      for (const print::Printer& p : print::Printers()) {
        if (p.DeviceName() == chosen) {
          if (owner) owner->SetSelectedPrinter(p);
          printer_ = p;
          break;
        }
      }
      FillPaperAndBinLists();
      showPrinterDetails();
    } else if (Index == 1 || Index == 2) {
      const ComboBox& list = cboPrinterSelect(Index);
      const std::vector<int16_t>& ids = Index == 1 ? paperIds_ : binIds_;
      const int16_t k = list.ListIndex();
      // Position k takes ids[k + 1], as filled by FillPaperAndBinLists; -1, no selection, writes
      // nothing.
      if (k >= 0 && static_cast<size_t>(k) + 1 < ids.size())
        SetDevModeValue(nameOf(printer_), Index == 1 ? DM_PAPERSIZE : DM_DEFAULTSOURCE,
                        ids[static_cast<size_t>(k) + 1]);
    }
  } catch (const std::exception&) {
    // The handler ends quietly; the next click is handled as usual.
  }
}

// The window has no border or title bar, so a left press on its background drags it.
void frmPrinterSelect::Form_MouseDown(int16_t Button, int16_t, float, float) {
  if (Button == vbLeftButton) moveWindowByCaption(*this);
}

FormRef<frmPrinterSelect>& printerSelectWindow() {
  static FormRef<frmPrinterSelect> ref;
  return ref;
}

} // namespace huewright
