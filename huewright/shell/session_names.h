#pragma once
// Colour names as element names of a session file: blanks become "_" (and
// every "_" comes back as a blank, as session files have always had it), and
// the characters that would break the file for the component's reader ("<",
// ">", "/", tab, carriage return, line feed) are written as %XX, as is a "%"
// that would otherwise read as such an escape.

#include <string>

namespace huewright {

std::string sessionElementName(const std::string& colourName);
std::string colourNameOfElement(const std::string& elementName);

} // namespace huewright
