#pragma once
// Where the file dialogs open. The user's files live under the user's data
// folder ($XDG_DATA_HOME/huewright), never in the program folder, which an
// install may keep read-only: palettes in "Palettes", sessions and the
// decorator's schemes in "Sessions", and what was saved beside the program
// (web pages, documents, pictures) in the data folder itself. A dialog opens
// there the first time; after that, a dialog of the same kind opens in the
// folder of the file last chosen in one (shellState.dialogFolders), for as
// long as the program runs.

#include <string>
#include <string_view>

#include "huewright/core/program_state.h"

namespace huewright {

// The folder a dialog of this kind opens in; its first folder is made when
// missing, and a remembered folder that is gone gives way to it.
std::string dialogFolder(FileKind kind);
// A file was chosen in a dialog of this kind: the next one opens in its
// folder. An empty choice (a cancelled dialog) changes nothing.
void rememberDialogChoice(FileKind kind, const std::string& chosenFile);

// A name chosen in a save dialog, with `extension` (".dat") added when it
// does not end in it in any case: the open dialog of the kind lists only
// such files, and a file without it would look lost.
std::string withExtension(const std::string& name, std::string_view extension);

} // namespace huewright
