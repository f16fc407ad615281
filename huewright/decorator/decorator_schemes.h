#pragma once
// The decorator's scheme files (".dcr"): the save and load buttons of the
// decorator page. A scheme is written through the XML component to a
// temporary file and renamed over the old one; a file that cannot be read
// as a scheme, or that names no room, is reported and changes nothing.

#include <string>

namespace huewright {

// false with the reason in error; nothing changed then.
bool saveScheme(const std::string& fileName, std::string& error);
bool loadScheme(const std::string& fileName, std::string& error);

} // namespace huewright
