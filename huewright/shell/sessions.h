#pragma once
// Session files: the options dialog's load and save buttons. Sessions are
// written and read through the XML component, created by its class
// identifier; when it cannot be created the program says so and changes
// nothing.

#include <string>

#include "platform/atomic_file/atomic_file.h"

namespace huewright {

class Form3;

// Whether the XML object can be created; why not in reason.
bool xmlComponentAvailable(std::string& reason);

// The writer and the reader (saveSession, loadSession); false with the
// reason in error when the component cannot be created or the file cannot
// be written or read, and nothing is changed then. With `expected` the file
// is replaced only while it is as that stamp says (stage Changed otherwise).
// A session read is remembered as this copy read it (known_files.h).
atomicfile::Result saveSession(const std::string& fileName, std::string& error,
                               const atomicfile::Stamp* expected = nullptr);
bool loadSession(const std::string& fileName, Form3* dialog, std::string& error);

// The dialog's buttons: the file dialog, the overwrite question, the messages.
void chooseSessionToSave(Form3& dialog);
void chooseSessionToLoad(Form3& dialog);

} // namespace huewright
