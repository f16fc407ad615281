#pragma once
// The user's files as this copy of the program last read or wrote them
// (palettes and their name files, sessions, schemes), so that a save can
// tell whether another program, or another copy of this one, changed a file
// meanwhile. A file is known by the file its path finally names.

#include <string>

#include "platform/atomic_file/atomic_file.h"

namespace huewright {

void rememberFile(const std::string& path, const atomicfile::Stamp& stamp);
// Remembers the file as it is now: read now, or agreed to be replaced as it is.
void rememberFileAsItIs(const std::string& path);
bool isKnownFile(const std::string& path);
// The stamp remembered; that of a missing file when this copy never read
// nor wrote the file (so one that appeared meanwhile is not the one known).
atomicfile::Stamp knownStamp(const std::string& path);

} // namespace huewright
