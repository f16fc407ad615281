// Colour names as session element names: whatever the name, its element name
// holds none of the characters the component's reader stops at, and reads
// back as the name with every "_" a blank; any element name read from a file
// decodes without reading past its end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "huewright/shell/session_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string element = huewright::sessionElementName(name);
  if (element.find_first_of("<>/\t\r\n") != std::string::npos) std::abort();
  std::string expected = name;
  for (char& c : expected)
    if (c == '_') c = ' ';
  if (huewright::colourNameOfElement(element) != expected) std::abort();
  if (huewright::colourNameOfElement(name).size() > name.size()) std::abort();
  return 0;
}
