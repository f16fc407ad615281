#pragma once
// The file dialogs for the user's files, each opened where files of its kind are kept.

#include <string>

#include "huewright/core/program_state.h"
#include "platform/forms/common_dialog.h"

namespace huewright {

// Shows `dialog` to save or to open a file of this kind: in the kind's folder (dialogFolder),
// with no file named and only `filter`'s files listed. A chosen file's folder is where the next
// dialog of the kind opens. Answers the chosen file, "" when the dialog was cancelled; the
// dialog keeps its FileName and FileTitle.
std::string chooseUserFile(forms::CommonDialog& dialog, FileKind kind, const char* filter,
                           bool save);

} // namespace huewright
