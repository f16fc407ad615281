// Session files through the XML component: the options dialog's save button
// writes the main window's working state as a tree under "Settings", its load
// button reads such a tree back and applies it in a fixed order. The XML
// object is created by class identifier for each operation and called through
// its vtable; every node object is released when the operation ends.
//
// A file is written to a temporary file beside it and renamed over the old
// one only when the component wrote it whole; a file that cannot be read as
// a session changes nothing.

#include "huewright/shell/sessions.h"

#include "huewright/colour/color_text.h"
#include "huewright/colour/mixer_state.h"
#include "huewright/decorator/scheme_file.h"
#include "huewright/lists/palette_file.h"
#include "huewright/shell/dialog_folders.h"
#include "huewright/shell/main_window.h"
#include "huewright/shell/options_window.h"
#include "huewright/shell/session_names.h"
#include "huewright/shell/settings_model.h"
#include "huewright/shell/shell_state.h"
#include "huewright/shell/xml_client.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"
#include "platform/vbrt/text.h"

namespace huewright {

using com::ComPtr;
using tessaryxml::ITessaryXml;
using namespace forms;

namespace {

using namespace xml;

void reportMissingComponent(const std::string& reason) {
  MsgBox("Session files are written and read by the XML component, which could not be created (" +
             reason + "). Nothing was changed.",
         vbExclamation);
}

// The children of a container: visits the first `most` of them as the object
// moves over them, and answers how many there are.
template <class Visit> size_t forEachChild(ITessaryXml* container, size_t most, Visit visit) {
  size_t n = 0;
  if (!container) return n;
  LONG found = 0;
  container->FirstChild2(&found);
  for (; found; ++n) {
    if (n < most) visit(container);
    container->NextSibling2(&found);
  }
  return n;
}

// What a session held beyond what a list keeps is said, never dropped unseen.
void reportKept(size_t held, const char* list, size_t kept) {
  if (held <= kept) return;
  MsgBox("The session holds " + std::to_string(held) + " colours; the " + list +
             " keeps the first " + std::to_string(kept) + ".",
         vbExclamation);
}

const std::pair<ControlArray<Label> Form1::*, const char*> kFrameLabels[6] = {
    {&Form1::Label1, "label1("}, {&Form1::Label5, "label5("}, {&Form1::Label6, "label6("},
    {&Form1::label7, "label7("}, {&Form1::Label8, "label8("}, {&Form1::Label9, "label9("}};

} // namespace

bool xmlComponentAvailable(std::string& reason) {
  return static_cast<bool>(createXmlObject(reason));
}

bool saveSession(const std::string& fileName, std::string& error) {
  ComPtr<ITessaryXml> root = createXmlObject(error);
  if (!root) return false;
  Form1& f = mainWindow();
  root->put_Tag(bstr("Settings").get());
  ITessaryXml* r = root.get();
  newChild(r, "paintwellsonoff", vbrt::boolText(paintWellsShown));
  newValue(r, "slidermode", sliderColorModel);
  newValue(r, "sliderstatic", staticSliders);
  newValue(r, "mixmode", activeMixMode);
  newValue(r, "myRGBcol", currentRGB);
  newValue(r, "exportype", exportFormat);
  newValue(r, "colexportsnum", exportCount);
  newChild(r, "palettename", paletteFileName);
  newValue(r, "slidermode", sliderColorModel);
  newValue(r, "framemode", frameLayout);
  newChild(r, "harmonyBackOn", vbrt::boolText(harmonyBackgroundOn));
  newValue(r, "harmonyBackCol", harmonyBackgroundColor);
  newChild(r, "exportHeader", exportHeaderText);
  newValue(r, "undolevels", undoDepth);
  {
    ComPtr<ITessaryXml> html = newChild(r, "Html", "");
    for (int16_t k = 0; k <= 2; ++k)
      newValue(html.get(), indexedKey("picture47(", k), f.Picture47(k).BackColor());
    for (int16_t i = 0; i <= 2; ++i)
      for (const auto& [array, prefix] : kFrameLabels)
        newValue(html.get(), indexedKey(prefix, i), (f.*array)(i).ForeColor());
  }
  {
    ComPtr<ITessaryXml> wells = newChild(r, "PaintWells", "");
    for (int16_t k = 0; k <= 9; ++k)
      newValue(wells.get(), indexedKey("picture33(", k), f.Picture33(k).BackColor());
  }
  {
    ComPtr<ITessaryXml> palette = newChild(r, "Palette", "");
    for (int32_t i = 0; i <= paletteLastIndex; ++i) { // a full palette's last index is 32767
      const auto k = static_cast<int16_t>(i);
      const std::string name =
          static_cast<size_t>(k) < paletteNames.size() ? paletteNames[static_cast<size_t>(k)] : "";
      const int32_t colour = f.Label1000.exists(k) ? f.Label1000(k).BackColor() : 0;
      newValue(palette.get(), sessionElementName(name), colour);
    }
  }
  {
    ComPtr<ITessaryXml> list = newChild(r, "Exportlist", "");
    for (int16_t k = 0; k < exportCount && static_cast<size_t>(k) < exportColors.size(); ++k)
      newValue(list.get(), sessionElementName(exportNames[static_cast<size_t>(k)]),
               exportColors[static_cast<size_t>(k)]);
  }
  // A room outside 1..8 is written as it is, with no facets.
  writeDecorateElement(r, decoratorRoom, facetColors);

  // Written beside the old file and renamed over it only when whole.
  return saveReplacing(r, fileName, error);
}

bool loadSession(const std::string& fileName, Form3* dialog, std::string& error) {
  ComPtr<ITessaryXml> root = createXmlObject(error);
  if (!root) return false;
  if (!loadFile(root.get(), fileName) || tagOf(root.get()) != "Settings") {
    error = "it is not a session file";
    return false;
  }
  ITessaryXml* r = root.get();
  Form1& f = mainWindow();
  const ColorConverter cc;

  f.closePaletteChooser();
  f.Timer1.setEnabled(false);

  // The palette: its name and its colours come from the session (a session
  // without a Palette element keeps the palette's colours).
  f.Picture16.setVisible(false);
  size_t paletteHeld = 0, exportHeld = 0;
  paletteFileName = childText(r, "palettename").value_or("visibone2.pal");
  f.Label15.setCaption(paletteCaption(paletteFileName));
  if (ComPtr<ITessaryXml> palette = findChild(r, "Palette")) {
    std::vector<RGBLong> colours;
    std::vector<std::string> names;
    paletteHeld = forEachChild(palette.get(), kMaxPaletteColours, [&](ITessaryXml* node) {
      colours.push_back(textToInt32(contentOf(node), 0));
      names.push_back(colourNameOfElement(tagOf(node)));
    });
    f.showPalette(colours, std::move(names));
  }

  if (auto shown = childText(r, "paintwellsonoff"))
    f.showPaintWells(textToFlag(*shown, paintWellsShown));
  if (ComPtr<ITessaryXml> wells = findChild(r, "PaintWells"))
    for (int16_t k = 0; k <= 9; ++k)
      if (auto c = childText(wells.get(), indexedKey("picture33(", k)))
        f.Picture33(k).setBackColor(textToInt32(*c, f.Picture33(k).BackColor()));
  if (ComPtr<ITessaryXml> html = findChild(r, "Html")) {
    for (int16_t k = 0; k <= 2; ++k)
      if (auto c = childText(html.get(), indexedKey("picture47(", k)))
        f.Picture47(k).setBackColor(textToInt32(*c, f.Picture47(k).BackColor()));
    for (int16_t i = 0; i <= 2; ++i)
      for (const auto& [array, prefix] : kFrameLabels)
        if (auto c = childText(html.get(), indexedKey(prefix, i)))
          (f.*array)(i).setForeColor(textToInt32(*c, (f.*array)(i).ForeColor()));
  }
  frameLayout = 0;
  if (auto layout = childText(r, "framemode")) frameLayout = textToInt16(*layout, frameLayout);
  f.clickLayoutButton(frameLayout);

  // The decorator: a session that names no room (no Decorate element, or a
  // room of -1) keeps the colours and shows no room.
  const std::optional<DecorateElement> decorate = readDecorateElement(r);
  decoratorRoom = decorate ? decorate->room : -1;
  if (decoratorRoom != -1) {
    facetColors = decorate->colours;
    f.Picture91.setVisible(false);
  }
  f.showDecoratorScene();

  // The export list (a session without an Exportlist element keeps it).
  exportFormat = 0;
  if (auto format = childText(r, "exportype")) exportFormat = textToInt16(*format, 0);
  if (ComPtr<ITessaryXml> list = findChild(r, "Exportlist")) {
    f.unloadExportRows();
    f.Label12(0).setVisible(false);
    f.Label200(0).setVisible(false);
    f.Line1(0).setVisible(false);
    exportColors.resize(1);
    exportNames.resize(1);
    int16_t count = 0;
    exportHeld = forEachChild(list.get(), kMaxExportEntries, [&](ITessaryXml* node) {
      const size_t k = static_cast<size_t>(count);
      exportColors[k] = textToInt32(contentOf(node), 0);
      exportNames[k] = colourNameOfElement(tagOf(node));
      f.layoutExportRow(count);
      f.formatExports(count);
      ++count;
      exportColors.resize(k + 2, 0);
      exportNames.resize(k + 2);
    });
    exportCount = count;
    f.updateExportScroll();
  } else {
    // The rows the session leaves are written again in its format.
    for (int16_t k = 0; k < exportCount; ++k)
      f.formatExports(k);
  }

  // Header and depth are staged in the dialog, which applies them as it
  // closes; a session without them keeps the present ones.
  sliderColorModel = 1;
  if (auto header = childText(r, "exportHeader")) exportHeaderText = *header;
  if (auto depth = childText(r, "undolevels")) undoDepth = textToInt16(*depth, undoDepth);
  if (dialog) {
    dialog->Text1.setText(exportHeaderText);
    dialog->Text2.setText(vbrt::CStr(static_cast<int32_t>(undoDepth)));
  }

  if (auto model = childText(r, "slidermode")) sliderColorModel = textToInt16(*model, 1);
  staticSliders = 1;
  if (auto fixed = childText(r, "sliderstatic")) staticSliders = textToInt16(*fixed, 1);
  if (staticSliders == 0) {
    f.paintSliders();
  } else if (staticSliders == 1) {
    f.drawFixedGradients();
    f.findSliderPositions();
  }
  if (dialog && (staticSliders == 0 || staticSliders == 1)) {
    dialog->Picture3(0).setVisible(staticSliders == 1);
    dialog->Picture3(1).setVisible(staticSliders == 0);
  }

  bool backdrop = false;
  int32_t backdropColour = 0;
  if (auto on = childText(r, "harmonyBackOn")) backdrop = textToFlag(*on, false);
  if (auto colour = childText(r, "harmonyBackCol")) backdropColour = textToInt32(*colour, 0);
  f.showHarmonyBackground(backdrop);
  harmonyBackgroundColor = backdropColour;
  f.Picture25.setBackColor(backdropColour);

  if (auto colour = childText(r, "myRGBcol")) {
    const int32_t c = textToInt32(*colour, currentRGB);
    if (isValidDropColor(c)) currentRGB = c;
  }
  currentHSB = cc.RGBToHSB(currentRGB);

  activeMixMode = 0;
  if (auto mode = childText(r, "mixmode")) activeMixMode = textToInt16(*mode, 0);
  f.clickTab(activeMixMode);
  f.closingRedraw();
  reportKept(paletteHeld, "palette", kMaxPaletteColours);
  reportKept(exportHeld, "export list", kMaxExportEntries);
  return true;
}

void chooseSessionToSave(Form3& dialog) {
  std::string reason;
  if (!xmlComponentAvailable(reason)) return reportMissingComponent(reason);
  dialog.cd1.FileName.clear();
  dialog.cd1.InitDir = dialogFolder(FileKind::Sessions);
  dialog.cd1.Filter = "Dat (*.dat)|*.dat";
  dialog.cd1.ShowSave();
  const std::string file = dialog.cd1.FileName;
  rememberDialogChoice(FileKind::Sessions, file);
  if (file.empty()) return;
  if (sys::fileExists(file) &&
      MsgBox("Overwrite Existing file?", vbOKCancel, AppTitle()) == vbCancel)
    return;
  std::string error;
  if (!saveSession(file, error))
    MsgBox("The session could not be saved: " + error + ". Any earlier file is kept.",
           vbExclamation);
}

void chooseSessionToLoad(Form3& dialog) {
  std::string reason;
  if (!xmlComponentAvailable(reason)) return reportMissingComponent(reason);
  dialog.cd1.FileName.clear();
  dialog.cd1.InitDir = dialogFolder(FileKind::Sessions);
  dialog.cd1.Filter = "Dat (*.dat)|*.dat";
  dialog.cd1.ShowOpen();
  rememberDialogChoice(FileKind::Sessions, dialog.cd1.FileName);
  if (dialog.cd1.FileName.empty()) return;
  dialog.sessionFileName = dialog.cd1.FileName;
  std::string error;
  if (!loadSession(dialog.sessionFileName, &dialog, error))
    MsgBox("The session " + dialog.sessionFileName + " could not be read: " + error +
               ". Nothing was changed.",
           vbExclamation);
}

} // namespace huewright
