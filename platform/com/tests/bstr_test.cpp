/*
 * Checks the counted-string functions at three levels: raw BSTR allocation, the com::Bstr wrapper,
 * and the converters between UTF-8 and UTF-16. The raw tests free what they allocate themselves
 * and look at the memory layout directly, while the wrapper test follows a single string as it is
 * copied, detached and attached.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Bstr, KeepsByteLengthPrefixAndTerminator) {
  BSTR s = SysAllocString(u"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  uint32_t prefix = 0;
  // The four bytes just before the text hold its size in bytes without the terminator: 3 units of
  // 2 bytes give 6.
  std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(s[3], u'\0');
  SysFreeString(s);
}

TEST(Bstr, NullAndEmptyStayDistinct) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  SysFreeString(empty);

  com::Bstr none;
  // A default view has a null data pointer, yet it must still give an allocated empty string.
  com::Bstr blank{std::u16string_view()};
  EXPECT_TRUE(none.isNull());
  EXPECT_FALSE(blank.isNull());
  EXPECT_EQ(blank.length(), 0u);
}

TEST(Bstr, LengthCountsEmbeddedNulsAndOddBytes) {
  BSTR s = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[1], u'\0');
  SysFreeString(s);
  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(zeroed), 4u);
  // Index 4 is read too, because a terminator follows the four requested units.
  for (int i = 0; i <= 4; ++i)
    EXPECT_EQ(zeroed[i], u'\0');
  SysFreeString(zeroed);
  BSTR bytes = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  // Three bytes hold only one whole 16-bit unit, so 3 / 2 rounds down to 1.
  EXPECT_EQ(SysStringLen(bytes), 1u);
  EXPECT_EQ(std::memcmp(bytes, "xyz\0\0", 5), 0);
  SysFreeString(bytes);
  EXPECT_EQ(SysAllocStringLen(u"", 0x80000000u), nullptr); // beyond the 32-bit prefix
}

TEST(Bstr, WrapperOwnsCopiesAndHandsOver) {
  com::Bstr a(u"text");
  com::Bstr b = a;
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(b.view(), u"text");
  // Until attach takes it, raw is the only handle on the string.
  BSTR raw = b.detach();
  EXPECT_TRUE(b.isNull());
  com::Bstr c = com::Bstr::attach(raw);
  EXPECT_EQ(c.view(), u"text");
  *c.out() = SysAllocString(u"new");
  EXPECT_EQ(c.view(), u"new");
}

TEST(Bstr, ConvertsUtf8BothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x8E\xA8", u"\U0001F3A8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(com::toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(com::toUtf8(c.utf16), c.utf8);
  }
  // The literal is split because "b" is a hex digit and would otherwise join the \xFF escape.
  EXPECT_EQ(com::toUtf16("a\xFF"
                         "b"),
            u"a\uFFFDb");
  EXPECT_EQ(com::toUtf16("\xE2\x82"), u"\uFFFD");
  EXPECT_EQ(com::toUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
  // A lone surrogate has no UTF-8 form, so U+FFFD is written in its place.
  EXPECT_EQ(com::toUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

} // namespace
