// The decorator page's scheme buttons: Image56 saves the room and its facet
// colours, Image55 loads them back (from a session file too, which holds the
// same Decorate element).

#include "huewright/decorator/decorator_schemes.h"

#include "huewright/core/known_files.h"
#include "huewright/core/program_state.h"
#include "huewright/core/rooms.h"
#include "huewright/core/xml_client.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/decorator/scheme_file.h"
#include "huewright/lists/dialog_folders.h"
#include "huewright/lists/file_dialog.h"
#include "huewright/window/main_window.h"
#include "huewright/window/save_questions.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"

namespace huewright {

using namespace forms;
using namespace xml;

namespace {

// Shows the scheme dialog; the chosen file, "" when cancelled. A scheme saved
// under a name without ".dcr" gets it, or the load dialog would not list it.
std::string chooseSchemeFile(CommonDialog& dialog, const char* title, bool save) {
  dialog.DialogTitle = title;
  const std::string file = chooseUserFile(dialog, FileKind::Schemes, "Dcr (*.dcr)|*.dcr", save);
  // Only a save adds the extension: a name chosen for loading must stay as picked, or another file
  // would be opened. An empty name stays empty, which both buttons take as a cancel.
  return save && !file.empty() ? withExtension(file, ".dcr") : file;
}

} // namespace

// Writes the room and facet colours as decoratorState holds them at the call. Without the XML
// component nothing has touched the disk, so the stage is NotStarted and error wraps the reason
// createXmlObject left.
atomicfile::Result saveScheme(const std::string& fileName, std::string& error,
                              const atomicfile::Stamp* expected) {
  ComPtr<ITessaryXml> root = createXmlObject(error);
  if (!root) {
    error = "the XML component could not be created (" + error + ")";
    return {atomicfile::Result::NotStarted, 0};
  }
  buildSchemeDocument(root.get(), decoratorState.decoratorRoom, decoratorState.facetColors);
  return saveReplacing(root.get(), fileName, expected, error);
}

// Makes every check before the first write to decoratorState, so each false return leaves the room
// and colours on screen as they were.
bool loadScheme(const std::string& fileName, std::string& error) {
  if (!sys::fileExists(fileName)) {
    error = "there is no such file";
    return false;
  }
  ComPtr<ITessaryXml> root = createXmlObject(error);
  if (!root) {
    error = "the XML component could not be created (" + error + ")";
    return false;
  }
  // Stamped before parsing: if the file changes in between, the remembered stamp is the older one
  // and a later comparison can notice. Stamped afterwards, that change would pass as already read.
  const atomicfile::Stamp read = atomicfile::stampOf(sys::resolvePath(fileName));
  if (!loadFile(root.get(), fileName)) {
    error = "it is not an XML file";
    return false;
  }
  const std::optional<DecorateElement> scheme = readDecorateElement(root.get());
  if (!scheme) {
    error = "it holds no decorator scheme";
    return false;
  }
  if (!isRoom(scheme->room)) {
    error = "it names none of the eight rooms";
    return false;
  }
  rememberFile(fileName, read);
  Form1& f = mainWindow();
  // Room and colours must both be in place before showDecoratorScene, which builds the page for
  // the room and then recolours its facets. The chooser is hidden because the scheme has settled
  // the room.
  decoratorState.decoratorRoom = scheme->room;
  decoratorState.facetColors = scheme->colours;
  f.decoratorPage.Picture91.setVisible(false);
  f.decoratorPage.showDecoratorScene();
  return true;
}

void DecoratorPage::Image56_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image56, 1);
  const std::string file = chooseSchemeFile(form.CD1, "Save Interior or Exterior", true);
  // The question is asked only for an existing file. The test uses the name with its extension
  // already added, so it looks at the file that would really be replaced.
  if (!file.empty() && (!sys::fileExists(file) ||
                        MsgBox("Overwrite Existing file?", vbOKCancel, AppTitle()) != vbCancel))
    saveChosenFile(file, "The scheme could not be saved: ",
                   [&](const atomicfile::Stamp& expected, std::string& error) {
                     return saveScheme(file, error, &expected);
                   });
  showButton(Image56, 0);
}

void DecoratorPage::Image55_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image55, 1);
  const std::string file = chooseSchemeFile(form.CD1, "Load Interior or Exterior", false);
  if (!file.empty()) {
    std::string error;
    // The message can promise that nothing changed because loadScheme fails only before it touches
    // the state.
    if (!loadScheme(file, error))
      MsgBox("The scheme " + file + " could not be read: " + error + ". Nothing was changed.",
             vbExclamation);
  }
  showButton(Image55, 0);
}

} // namespace huewright
