/*
 * Checks the conversions between UTF-8 and BSTR in both directions, with ill-formed, empty and
 * null input, and the target charset that converting back to UTF-8 leaves behind in the converter.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "tessaryxml/charset/charset_convert.h"

namespace tessaryxml {
namespace {

TEST(CharsetConvert, BstrsAndUtf8) {
  CharsetConvert converter;
  const auto toBstr = [&](const std::string& utf8) {
    StringBuffer buffer(utf8.data(), static_cast<int32_t>(utf8.size()), 0);
    BSTR s = converter.utf8ToBstr(buffer);
    // The stored length is used, not the terminator, and the units are copied before the string is
    // freed.
    std::u16string units(s, SysStringLen(s));
    SysFreeString(s);
    return units;
  };
  EXPECT_EQ(toBstr("caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(toBstr("a\xC3(\xFF"), u"a\uFFFD(\uFFFD");
  EXPECT_EQ(toBstr(""), u"");
  BSTR empty = converter.utf8ToBstr(StringBuffer());
  EXPECT_NE(empty, nullptr);
  SysFreeString(empty);

  converter.setToCharset("windows-1251", nullptr);
  StringBuffer out("untouched");
  converter.bstrToUtf8(nullptr, out);
  // A null string changes neither the output nor the target charset, which was set to windows-1251
  // to show it.
  EXPECT_STREQ(out.getString(), "untouched");
  EXPECT_EQ(converter.toCodePage(), 1251u);

  // The explicit count keeps the inner null. The lone surrogate becomes U+FFFD, so the result has
  // 3 + 1 + 1 + 3 = 8 bytes.
  const std::u16string units(u"\u20AC\0z\xD800", 4);
  BSTR s = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
  converter.bstrToUtf8(s, out);
  EXPECT_EQ(std::string(out.getString(), static_cast<size_t>(out.getSize())),
            std::string("\xE2\x82\xAC\0z\xEF\xBF\xBD", 8));
  EXPECT_EQ(converter.toCodePage(), 65001u);
  DataBuffer data;
  converter.bstrToUtf8Data(s, data);
  EXPECT_EQ(data.getSize(), 8u);
  SysFreeString(s);

  BSTR blank = SysAllocStringLen(nullptr, 0);
  converter.bstrToUtf8(blank, out);
  EXPECT_EQ(out.getSize(), 0);
  SysFreeString(blank);
}

} // namespace
} // namespace tessaryxml
