/*
 * Runs one open or save dialog between reading and updating the remembered folder of its kind.
 */
#include "huewright/lists/file_dialog.h"

#include "huewright/lists/dialog_folders.h"

namespace huewright {

std::string chooseUserFile(forms::CommonDialog& dialog, FileKind kind, const char* filter,
                           bool save) {
  // A name left from an earlier use could otherwise pass for a choice after a cancel.
  dialog.FileName.clear();
  dialog.InitDir = dialogFolder(kind);
  dialog.Filter = filter;
  if (save)
    dialog.ShowSave();
  else
    dialog.ShowOpen();
  rememberDialogChoice(kind, dialog.FileName);
  return dialog.FileName;
}

} // namespace huewright
