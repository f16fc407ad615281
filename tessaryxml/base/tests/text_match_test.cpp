/*
 * Checks both wildcard matchers against one shared table, so the two must agree on every row, and
 * checks findNoCase by the exact pointer it returns, so a hit at the wrong position fails as well.
 */
#include "tessaryxml/base/text_match.h"

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

TEST(TextMatch, WildcardTable) {
  struct Case {
    const char* text;
    const char* pattern;
    bool caseSensitive;
    bool match;
  };
  // In the "aXb" row with "*X*X*" the first X of the pattern uses up the only X of the text, so
  // just "b" is left for the second and the match fails.
  const Case cases[] = {
      {"abc", "a*c", true, true},      {"abc", "*b*", true, true},
      {"abc", "*d", true, false},      {"abc", "abc*", true, true},
      {"", "*", true, true},           {"", "", true, true},
      {nullptr, nullptr, true, true},  {"", "**", true, true},
      {"", "a", true, false},          {"abc", "", true, false},
      {"abc", nullptr, true, false},   {"ab", "*abc", true, false},
      {"ABC", "a*c", false, true},     {"ABC", "a*c", true, false},
      {"abc", "abc", true, true},      {"abc", "ab", true, false},
      {"a?c", "a?c", true, true},      {"abc", "a?c", true, false},
      {"abcabc", "a*c*c", true, true}, {"abcbd", "a*b*d", true, true},
      {"aXbXc", "*X*X*", true, true},  {"aXb", "*X*X*", true, false},
      {"abab", "*ab", true, true},     {"abc", "a**c", true, true},
      {"abc", "*", false, true},       {"Tag", "t*G", false, true},
  };
  for (const Case& c : cases) {
    // Null texts and patterns are replaced here because a std::string must not be built from a
    // null pointer.
    SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " ~ " +
                 (c.pattern ? c.pattern : "(null)"));
    EXPECT_EQ(matchWildcard(c.text, c.pattern, c.caseSensitive), c.match);
    EXPECT_EQ(matchWildcardSafe(c.text, c.pattern, c.caseSensitive), c.match);
  }
}

TEST(TextMatch, FindNoCase) {
  const char* text = "<?xml version";
  EXPECT_EQ(findNoCase(text, "XML"), text + 2);
  EXPECT_EQ(findNoCase(text, "VERSION"), text + 6);
  EXPECT_EQ(findNoCase(text, "xmlz"), nullptr);
  EXPECT_EQ(findNoCase(text, ""), nullptr);
  EXPECT_EQ(findNoCase(text, nullptr), nullptr);
  EXPECT_EQ(findNoCase("", "a"), nullptr);
  EXPECT_EQ(findNoCase(nullptr, "a"), nullptr);
  // Bytes from 0x80 compare exactly: no case folding outside ASCII.
  const char* accented = "\xC9t\xE9";
  // 0xC9 and 0xE9 differ by 0x20, as "A" and "a" do, so folding high bytes would give a hit at
  // offset 0.
  EXPECT_EQ(findNoCase(accented, "\xE9"), accented + 2);
  EXPECT_EQ(findNoCase("x\xC9", "\xE9"), nullptr);
  const char* overlap = "aab";
  // The "a" at offset 0 fails on its second byte, and the search must start again at offset 1.
  EXPECT_EQ(findNoCase(overlap, "AB"), overlap + 1);
}

} // namespace
} // namespace tessaryxml
