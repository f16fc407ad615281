/*
 * Converts colour names to session element names and back, one character at a time. Both
 * directions use the same test for an escape, a "%" followed by two hex digits, so a literal "%"
 * in a name survives the round trip.
 */
#include "huewright/shell/session_names.h"

#include <cctype>
#include <cstdio>

namespace huewright {

namespace {

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a hex digit, which escapesAt has checked: "f" gives 'F' - 'A' + 10 = 15.
int hexValue(char c) {
  return std::isdigit(static_cast<unsigned char>(c))
             ? c - '0'
             : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// The length test comes before the two reads, so a "%" near the end is plain text.
bool escapesAt(const std::string& s, size_t i) {
  return s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2]);
}

} // namespace

// "50%25" is written as "50%2525", because its "%" would otherwise read as an escape; "50%" stays
// as it is.
std::string sessionElementName(const std::string& colourName) {
  std::string out;
  for (size_t i = 0; i < colourName.size(); ++i) {
    const char c = colourName[i];
    if (c == ' ') {
      out += '_';
    } else if (c == '<' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n' ||
               (c == '%' && i + 2 < colourName.size() && isHex(colourName[i + 1]) &&
                isHex(colourName[i + 2]))) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string colourNameOfElement(const std::string& elementName) {
  std::string out;
  for (size_t i = 0; i < elementName.size(); ++i) {
    if (escapesAt(elementName, i)) {
      out += static_cast<char>(hexValue(elementName[i + 1]) * 16 + hexValue(elementName[i + 2]));
      // With the loop's own step this passes all three characters, so decoded text is not decoded
      // again: "50%2525" gives "50%25".
      i += 2;
    } else {
      out += elementName[i] == '_' ? ' ' : elementName[i];
    }
  }
  return out;
}

} // namespace huewright
