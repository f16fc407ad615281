#pragma once
// The decorator's scheme files (".dcr"): the save and load buttons of the
// decorator page. A scheme is written through the XML component to a
// temporary file and renamed over the old one; a file that cannot be read
// as a scheme, or that names no room, is reported and changes nothing.

#include <string>

#include "platform/atomic_file/atomic_file.h"

namespace huewright {

// false with the reason in error; nothing changed then. With `expected` the
// file is replaced only while it is as that stamp says (stage Changed
// otherwise). A scheme read is remembered as this copy read it.
atomicfile::Result saveScheme(const std::string& fileName, std::string& error,
                              const atomicfile::Stamp* expected = nullptr);
bool loadScheme(const std::string& fileName, std::string& error);

} // namespace huewright
