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
#include "huewright/core/known_files.h"
#include "huewright/core/program_state.h"
#include "huewright/core/settings_model.h"
#include "huewright/core/xml_client.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/decorator/scheme_file.h"
#include "huewright/lists/dialog_folders.h"
#include "huewright/lists/file_dialog.h"
#include "huewright/lists/palette_file.h"
#include "huewright/lists/palette_folders.h"
#include "huewright/lists/palette_page.h"
#include "huewright/shell/options_window.h"
#include "huewright/shell/session_names.h"
#include "huewright/web/web_page.h"
#include "huewright/window/main_window.h"
#include "huewright/window/save_questions.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"
#include "platform/vbrt/text.h"

namespace huewright {

using com::ComPtr;
using tessaryxml::ITessaryXml;
using namespace forms;

namespace {

using namespace xml;

constexpr const char* kSessionFilter = "Dat (*.dat)|*.dat";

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

const std::pair<ControlArray<Label> WebPage::*, const char*> kFrameLabels[6] = {
    {&WebPage::Label1, "label1("}, {&WebPage::Label5, "label5("}, {&WebPage::Label6, "label6("},
    {&WebPage::label7, "label7("}, {&WebPage::Label8, "label8("}, {&WebPage::Label9, "label9("}};

} // namespace

bool xmlComponentAvailable(std::string& reason) {
  return static_cast<bool>(createXmlObject(reason));
}

atomicfile::Result saveSession(const std::string& fileName, std::string& error,
                               const atomicfile::Stamp* expected) {
  ComPtr<ITessaryXml> root = createXmlObject(error);
  if (!root) return {atomicfile::Result::NotStarted, 0};
  Form1& f = mainWindow();
  root->put_Tag(bstr("Settings").get());
  ITessaryXml* r = root.get();
  newChild(r, "paintwellsonoff", vbrt::boolText(mixerState.paintWellsShown));
  newValue(r, "slidermode", mixerState.sliderColorModel);
  newValue(r, "sliderstatic", mixerState.staticSliders);
  newValue(r, "mixmode", mixerState.activeMixMode);
  newValue(r, "myRGBcol", colourState.currentRGB);
  newValue(r, "exportype", exportListState.exportFormat);
  newValue(r, "colexportsnum", exportListState.exportCount);
  newChild(r, "palettename", paletteState.paletteFileName);
  newValue(r, "slidermode", mixerState.sliderColorModel);
  newValue(r, "framemode", webState.frameLayout);
  newChild(r, "harmonyBackOn", vbrt::boolText(mixerState.harmonyBackgroundOn));
  newValue(r, "harmonyBackCol", mixerState.harmonyBackgroundColor);
  newChild(r, "exportHeader", exportListState.exportHeaderText);
  newValue(r, "undolevels", shellState.undoDepth);
  {
    ComPtr<ITessaryXml> html = newChild(r, "Html", "");
    for (int16_t k = 0; k <= 2; ++k)
      newValue(html.get(), indexedKey("picture47(", k), f.webPage.Picture47(k).BackColor());
    for (int16_t i = 0; i <= 2; ++i)
      for (const auto& [array, prefix] : kFrameLabels)
        newValue(html.get(), indexedKey(prefix, i), (f.webPage.*array)(i).ForeColor());
  }
  {
    ComPtr<ITessaryXml> wells = newChild(r, "PaintWells", "");
    for (int16_t k = 0; k <= 9; ++k)
      newValue(wells.get(), indexedKey("picture33(", k), f.Picture33(k).BackColor());
  }
  {
    ComPtr<ITessaryXml> palette = newChild(r, "Palette", "");
    for (int32_t i = 0; i <= paletteState.paletteLastIndex;
         ++i) { // a full palette's last index is 32767
      const auto k = static_cast<int16_t>(i);
      const std::string name = static_cast<size_t>(k) < paletteState.paletteNames.size()
                                   ? paletteState.paletteNames[static_cast<size_t>(k)]
                                   : "";
      const int32_t colour =
          f.palettePage.Label1000.exists(k) ? f.palettePage.Label1000(k).BackColor() : 0;
      newValue(palette.get(), sessionElementName(name), colour);
    }
  }
  {
    ComPtr<ITessaryXml> list = newChild(r, "Exportlist", "");
    for (int16_t k = 0; k < exportListState.exportCount &&
                        static_cast<size_t>(k) < exportListState.exportColors.size();
         ++k)
      newValue(list.get(), sessionElementName(exportListState.exportNames[static_cast<size_t>(k)]),
               exportListState.exportColors[static_cast<size_t>(k)]);
  }
  // A room outside 1..8 is written as it is, with no facets.
  writeDecorateElement(r, decoratorState.decoratorRoom, decoratorState.facetColors);

  // Written beside the old file and renamed over it only when whole.
  return saveReplacing(r, fileName, expected, error);
}

bool loadSession(const std::string& fileName, Form3* dialog, std::string& error) {
  ComPtr<ITessaryXml> root = createXmlObject(error);
  if (!root) return false;
  // Taken before the read: a file changed while it is read is not the one read.
  const atomicfile::Stamp read = atomicfile::stampOf(sys::resolvePath(fileName));
  if (!loadFile(root.get(), fileName) || tagOf(root.get()) != "Settings") {
    error = "it is not a session file";
    return false;
  }
  rememberFile(fileName, read);
  ITessaryXml* r = root.get();
  Form1& f = mainWindow();
  const ColorConverter cc;

  f.closePaletteChooser();
  f.Timer1.setEnabled(false);

  // The palette: its name and its colours come from the session (a session
  // without a Palette element keeps the palette's colours).
  f.palettePage.Picture16.setVisible(false);
  size_t paletteHeld = 0, exportHeld = 0;
  paletteState.paletteFileName = childText(r, "palettename").value_or("visibone2.pal");
  f.palettePage.Label15.setCaption(paletteCaption(paletteState.paletteFileName));
  // The palette's files are taken as they are now: a later save replaces
  // them, unless another program changes them meanwhile.
  const std::string palettePath = paletteFolders().pathToWrite(paletteState.paletteFileName);
  for (const std::string& file : {palettePath, paletteNameFile(sys::resolvePath(palettePath))})
    if (!isKnownFile(file)) rememberFileAsItIs(file);
  if (ComPtr<ITessaryXml> palette = findChild(r, "Palette")) {
    std::vector<RGBLong> colours;
    std::vector<std::string> names;
    paletteHeld = forEachChild(palette.get(), kMaxPaletteColours, [&](ITessaryXml* node) {
      colours.push_back(textToInt32(contentOf(node), 0));
      names.push_back(colourNameOfElement(tagOf(node)));
    });
    f.palettePage.showPalette(colours, std::move(names));
  }

  if (auto shown = childText(r, "paintwellsonoff"))
    f.showPaintWells(textToFlag(*shown, mixerState.paintWellsShown));
  if (ComPtr<ITessaryXml> wells = findChild(r, "PaintWells"))
    for (int16_t k = 0; k <= 9; ++k)
      if (auto c = childText(wells.get(), indexedKey("picture33(", k)))
        f.Picture33(k).setBackColor(textToInt32(*c, f.Picture33(k).BackColor()));
  if (ComPtr<ITessaryXml> html = findChild(r, "Html")) {
    for (int16_t k = 0; k <= 2; ++k)
      if (auto c = childText(html.get(), indexedKey("picture47(", k)))
        f.webPage.Picture47(k).setBackColor(textToInt32(*c, f.webPage.Picture47(k).BackColor()));
    for (int16_t i = 0; i <= 2; ++i)
      for (const auto& [array, prefix] : kFrameLabels)
        if (auto c = childText(html.get(), indexedKey(prefix, i)))
          (f.webPage.*array)(i).setForeColor(textToInt32(*c, (f.webPage.*array)(i).ForeColor()));
  }
  webState.frameLayout = 0;
  if (auto layout = childText(r, "framemode"))
    webState.frameLayout = textToInt16(*layout, webState.frameLayout);
  f.webPage.clickLayoutButton(webState.frameLayout);

  // The decorator: a session that names no room (no Decorate element, or a
  // room of -1) keeps the colours and shows no room.
  const std::optional<DecorateElement> decorate = readDecorateElement(r);
  decoratorState.decoratorRoom = decorate ? decorate->room : -1;
  if (decoratorState.decoratorRoom != -1) {
    decoratorState.facetColors = decorate->colours;
    f.decoratorPage.Picture91.setVisible(false);
  }
  f.decoratorPage.showDecoratorScene();

  // The export list (a session without an Exportlist element keeps it).
  exportListState.exportFormat = 0;
  if (auto format = childText(r, "exportype"))
    exportListState.exportFormat = textToInt16(*format, 0);
  if (ComPtr<ITessaryXml> list = findChild(r, "Exportlist")) {
    f.unloadExportRows();
    f.Label12(0).setVisible(false);
    f.Label200(0).setVisible(false);
    f.Line1(0).setVisible(false);
    exportListState.exportColors.resize(1);
    exportListState.exportNames.resize(1);
    int16_t count = 0;
    exportHeld = forEachChild(list.get(), kMaxExportEntries, [&](ITessaryXml* node) {
      const size_t k = static_cast<size_t>(count);
      exportListState.exportColors[k] = textToInt32(contentOf(node), 0);
      exportListState.exportNames[k] = colourNameOfElement(tagOf(node));
      f.layoutExportRow(count);
      f.formatExports(count);
      ++count;
      exportListState.exportColors.resize(k + 2, 0);
      exportListState.exportNames.resize(k + 2);
    });
    exportListState.exportCount = count;
    f.updateExportScroll();
  } else {
    // The rows the session leaves are written again in its format.
    for (int16_t k = 0; k < exportListState.exportCount; ++k)
      f.formatExports(k);
  }

  // Header and depth are staged in the dialog, which applies them as it
  // closes; a session without them keeps the present ones.
  mixerState.sliderColorModel = 1;
  if (auto header = childText(r, "exportHeader")) exportListState.exportHeaderText = *header;
  if (auto depth = childText(r, "undolevels"))
    shellState.undoDepth = textToInt16(*depth, shellState.undoDepth);
  if (dialog) {
    dialog->Text1.setText(exportListState.exportHeaderText);
    dialog->Text2.setText(vbrt::CStr(static_cast<int32_t>(shellState.undoDepth)));
  }

  if (auto model = childText(r, "slidermode")) mixerState.sliderColorModel = textToInt16(*model, 1);
  mixerState.staticSliders = 1;
  if (auto fixed = childText(r, "sliderstatic")) mixerState.staticSliders = textToInt16(*fixed, 1);
  if (mixerState.staticSliders == 0) {
    f.paintSliders();
  } else if (mixerState.staticSliders == 1) {
    f.drawFixedGradients();
    f.findSliderPositions();
  }
  if (dialog && (mixerState.staticSliders == 0 || mixerState.staticSliders == 1)) {
    dialog->Picture3(0).setVisible(mixerState.staticSliders == 1);
    dialog->Picture3(1).setVisible(mixerState.staticSliders == 0);
  }

  bool backdrop = false;
  int32_t backdropColour = 0;
  if (auto on = childText(r, "harmonyBackOn")) backdrop = textToFlag(*on, false);
  if (auto colour = childText(r, "harmonyBackCol")) backdropColour = textToInt32(*colour, 0);
  f.showHarmonyBackground(backdrop);
  mixerState.harmonyBackgroundColor = backdropColour;
  f.Picture25.setBackColor(backdropColour);

  if (auto colour = childText(r, "myRGBcol")) {
    const int32_t c = textToInt32(*colour, colourState.currentRGB);
    if (isValidDropColor(c)) colourState.currentRGB = c;
  }
  colourState.currentHSB = cc.RGBToHSB(colourState.currentRGB);

  mixerState.activeMixMode = 0;
  if (auto mode = childText(r, "mixmode")) mixerState.activeMixMode = textToInt16(*mode, 0);
  f.clickTab(mixerState.activeMixMode);
  f.closingRedraw();
  reportKept(paletteHeld, "palette", kMaxPaletteColours);
  reportKept(exportHeld, "export list", kMaxExportEntries);
  return true;
}

void chooseSessionToSave(Form3& dialog) {
  std::string reason;
  if (!xmlComponentAvailable(reason)) return reportMissingComponent(reason);
  std::string file = chooseUserFile(dialog.cd1, FileKind::Sessions, kSessionFilter, true);
  if (file.empty()) return;
  file = withExtension(file, ".dat");
  if (sys::fileExists(file) &&
      MsgBox("Overwrite Existing file?", vbOKCancel, AppTitle()) == vbCancel)
    return;
  saveChosenFile(file, "The session could not be saved: ",
                 [&](const atomicfile::Stamp& expected, std::string& error) {
                   return saveSession(file, error, &expected);
                 });
}

void chooseSessionToLoad(Form3& dialog) {
  std::string reason;
  if (!xmlComponentAvailable(reason)) return reportMissingComponent(reason);
  const std::string file = chooseUserFile(dialog.cd1, FileKind::Sessions, kSessionFilter, false);
  if (file.empty()) return;
  dialog.sessionFileName = file;
  std::string error;
  if (!loadSession(dialog.sessionFileName, &dialog, error))
    MsgBox("The session " + dialog.sessionFileName + " could not be read: " + error +
               ". Nothing was changed.",
           vbExclamation);
}

} // namespace huewright
