#include "platform/charset/converter.h"

#include <gtest/gtest.h>

#include <string>

namespace charset {
namespace {

std::string utf16(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

std::string convert(uint32_t from, uint32_t to, const std::string& in, bool* ok = nullptr) {
  const auto converter = Converter::create(from, to);
  EXPECT_TRUE(converter) << from << " -> " << to;
  std::string out;
  const bool converted = converter && converter->convert(in.data(), in.size(), out);
  if (ok) *ok = converted;
  return out;
}

TEST(Converter, ConvertsBetweenCodePages) {
  struct Case {
    uint32_t from, to;
    std::string in, out;
  };
  const Case cases[] = {
      {1252, 65001, "\x80", "\xE2\x82\xAC"},
      {1252, 1200, "A\x80", utf16(u"A\u20AC")},
      {1200, 1252, utf16(u"\u017D"), "\x8E"},
      {1200, 1201, utf16(u"A\u20AC"), std::string("\0A\x20\xAC", 4)},
      {1201, 65001, std::string("\x20\xAC", 2), "\xE2\x82\xAC"},
      {65001, 932, "\xE6\x97\xA5", "\x93\xFA"},
      {932, 65001, "\x93\xFA", "\xE6\x97\xA5"},
      {1251, 866, "\xC6", "\x86"}, // Cyrillic capital Zhe
      {65001, 65000, "a+\xE2\x82\xAC", "a+-+IKw-"},
      {1200, 50220, utf16(u"a\u65E5"), "a\x1B$BF|\x1B(B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    bool ok = false;
    EXPECT_EQ(convert(c.from, c.to, c.in, &ok), c.out);
    EXPECT_TRUE(ok);
  }
}

TEST(Converter, EqualCodePagesCopyTheBytesUnchanged) {
  const std::string invalid = "\xFF\xFE\x80";
  EXPECT_EQ(convert(65001, 65001, invalid), invalid);
  EXPECT_EQ(convert(932, 932, invalid), invalid);
}

TEST(Converter, EncodingIsStrictAndAppendsNothingOnFailure) {
  struct Case {
    uint32_t from, to;
    std::string in;
  };
  const Case cases[] = {
      {1200, 1252, utf16(u"A\u4E00\u20AC")},
      {65001, 1252, "A\xE4\xB8\x80"},
      {1252, 1251, "caf\xE9"},
      {1200, 28591, utf16(u"\xD800")}, // unpaired surrogate
      {1200, 50220, utf16(u"a\u00E9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const auto converter = Converter::create(c.from, c.to);
    ASSERT_TRUE(converter);
    std::string out = "kept";
    EXPECT_FALSE(converter->convert(c.in.data(), c.in.size(), out));
    EXPECT_EQ(out, "kept");
  }
}

TEST(Converter, DecodingIsLenient) {
  struct Case {
    uint32_t from;
    std::string in;
    std::u16string units;
  };
  const Case cases[] = {
      {932,
       "a\x80"
       "b",
       u"a\uFFFDb"},                // 0x80 is no Shift-JIS lead byte
      {51932, "a\xA4", u"a\uFFFD"}, // cut off by the end
      {1252,
       "\x81"
       "A",
       u"\uFFFDA"},                 // undefined in windows-1252
      {65001, "\xC3(", u"\uFFFD("}, // our own codec
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    bool ok = false;
    EXPECT_EQ(convert(c.from, 1200, c.in, &ok), utf16(c.units));
    EXPECT_TRUE(ok);
  }
}

TEST(Converter, StatefulConvertersAreResetAndFlushed) {
  const auto converter = Converter::create(1200, 50220);
  ASSERT_TRUE(converter);
  const std::string in = utf16(u"\u65E5");
  std::string first;
  std::string second;
  ASSERT_TRUE(converter->convert(in.data(), in.size(), first));
  ASSERT_TRUE(converter->convert(in.data(), in.size(), second));
  EXPECT_EQ(first, "\x1B$BF|\x1B(B"); // ends back in ASCII
  EXPECT_EQ(second, first);

  // windows-1255 holds a letter back to see whether a point follows; the flush writes it.
  EXPECT_EQ(convert(1255, 1200, "\xE0"), utf16(u"\u05D0"));
}

TEST(Converter, OutputGrowsAsNeeded) {
  std::u16string text;
  for (int i = 0; i < 50000; ++i)
    text.push_back(static_cast<char16_t>(0x4E00 + i % 2000));
  const std::string units = utf16(text);
  bool ok = false;
  const std::string utf7 = convert(1200, 65000, units, &ok);
  ASSERT_TRUE(ok);
  EXPECT_GT(utf7.size(), units.size());
  EXPECT_EQ(convert(65000, 1200, utf7), units);
  const std::string gb = convert(1200, 54936, units, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(convert(54936, 1200, gb), units);
}

TEST(Converter, CodePagesWithoutConverterAreRefused) {
  EXPECT_FALSE(Converter::create(57002, 65001));
  EXPECT_FALSE(Converter::create(1200, 10004));
  EXPECT_FALSE(Converter::create(0, 1200));
  std::string out = "kept";
  EXPECT_FALSE(toUtf16(57002, "a", 1, out));
  EXPECT_FALSE(fromUtf16(720, "a\0", 2, out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(toUtf16(28591, "\xE9", 1, out));
  EXPECT_EQ(out, "kept" + utf16(u"\u00E9"));
}

} // namespace
} // namespace charset
