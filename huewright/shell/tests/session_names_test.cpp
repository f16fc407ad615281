// Colour names as session element names: blanks and "_", the characters the
// reader would stop at, and "%" round-trip.

#include "huewright/shell/session_names.h"

#include <gtest/gtest.h>

namespace huewright {
namespace {

TEST(SessionNames, EncodeAndDecodeTable) {
  struct Case {
    const char* name;
    const char* element;
    const char* readBack;
  };
  const Case cases[] = {
      {"Light Blue", "Light_Blue", "Light Blue"},
      {"Light_Blue", "Light_Blue", "Light Blue"}, // "_" has always come back as a blank
      {"a/b", "a%2Fb", "a/b"},
      {"<x>", "%3Cx%3E", "<x>"},
      {"tab\there", "tab%09here", "tab\there"},
      {"two\r\nlines", "two%0D%0Alines", "two\r\nlines"},
      {"50%", "50%", "50%"},
      {"100%AB", "100%25AB", "100%AB"},
      {"picture47(0)", "picture47(0)", "picture47(0)"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sessionElementName(c.name), c.element);
    EXPECT_EQ(colourNameOfElement(sessionElementName(c.name)), c.readBack);
  }
  EXPECT_EQ(colourNameOfElement("%4"), "%4"); // not an escape
  EXPECT_EQ(colourNameOfElement("%zz"), "%zz");
}

} // namespace
} // namespace huewright
