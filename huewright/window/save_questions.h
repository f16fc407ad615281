#pragma once
// The questions a save asks when it cannot simply go ahead: after it failed,
// what next; before it replaces a file that changed since this copy of the
// program read or wrote it, whether to.

#include <functional>
#include <string>

#include "platform/atomic_file/atomic_file.h"

namespace huewright {

// Runs `save` (which answers "" when it saved, else what could not be saved
// and the system's reason) until it saves or the user says otherwise: each
// failure is told and asks whether to try again (Yes), to go on without the
// save (No: `goingOn` says what that does) or to stay (Cancel, the default,
// so that nothing is lost by a key pressed in haste: `staying` says where).
// True to go on, saved or not; false to stay.
bool saveOrAsk(const std::function<std::string()>& save, const std::string& goingOn,
               const std::string& staying);

// Whether to replace the file at path, which was changed since this copy
// read or saved it (by another copy of the program, or another program).
// No is the default.
bool askToReplaceChangedFile(const std::string& path);

// Saves a file the user chose in a save dialog (and agreed to overwrite when
// it exists) through `save`, which replaces the file only while it is as the
// stamp it is given says. A file this copy read or wrote before and that
// changed since is replaced only when the user says so; a failure is told as
// `failure` followed by the reason, and may be tried again.
void saveChosenFile(
    const std::string& file, const std::string& failure,
    const std::function<atomicfile::Result(const atomicfile::Stamp&, std::string&)>& save);

} // namespace huewright
