#include "platform/charset/converter.h"

#include "platform/charset/utf.h"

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
  EXPECT_FALSE(Converter::create(50000, 65001));
  EXPECT_FALSE(Converter::create(1200, 29001));
  EXPECT_FALSE(Converter::create(0, 1200));
  std::string out = "kept";
  EXPECT_FALSE(toUtf16(21027, "a", 1, out));
  EXPECT_FALSE(fromUtf16(20001, "a\0", 2, out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(toUtf16(28591, "\xE9", 1, out));
  EXPECT_EQ(out, "kept" + utf16(u"\u00E9"));
}

// The faults of glibc's tables that made these pages go to ICU or to a generated table.
TEST(Converter, PagesGlibcGotWrongConvertByTheirPublishedTables) {
  struct Case {
    uint32_t codePage;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1361, "C:\\dir\\file", u"C:\\dir\\file"},                // johab keeps the backslash
      {10079, "\xA0\xD0\xD1", u"\u00DD\u2013\u2014"},           // Y acute, en and em dash
      {10007, "\xA2\xB6\xFF\x80", u"\u00A2\u2202\u00A4\u0410"}, // Mac Cyrillic's first form
      {10000, "\xC6\xF0", u"\u2206\uF8FF"},
      {52936, "~{VP~}a", u"\u4E2Da"},               // HZ
      {57002, "\xEF\x42\xB3\xDA", u"\u0915\u093E"}, // ISCII, its script named first
      {10001, "\x82\xA0", u"\u3042"},               // Mac Japanese
      {10004, "\xC7", u"\u0627"},                   // Mac Arabic, both ways now
      {20002, "\xA4\x40", u"\u4E00"},               // Big5 with ETen extensions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    bool ok = false;
    EXPECT_EQ(convert(c.codePage, 1200, c.bytes, &ok), utf16(c.text));
    EXPECT_TRUE(ok);
    EXPECT_EQ(convert(1200, c.codePage, utf16(c.text), &ok), c.bytes);
    EXPECT_TRUE(ok);
  }
  // The later form's characters are not in the first form.
  const auto macCyrillic = Converter::create(1200, 10007);
  std::string out;
  const std::string ghe = utf16(u"\u0490");
  EXPECT_FALSE(macCyrillic->convert(ghe.data(), ghe.size(), out));
}

TEST(Converter, OneStepPathsGrowTheirOutputWhereItStopped) {
  // Every byte a two- or three-byte character in UTF-8: more than any first guess of room.
  struct Case {
    uint32_t codePage;
    std::string unit; // one character of the page, repeated
  };
  const Case cases[] = {{10006, "\xC1"}, {932, "\x82\xA0"}, {10007, "\x80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::string in;
    while (in.size() < 5000)
      in += c.unit;
    bool ok = false;
    const std::string direct = convert(c.codePage, 65001, in, &ok);
    EXPECT_TRUE(ok);
    const std::string viaUnits = convert(1200, 65001, convert(c.codePage, 1200, in));
    EXPECT_EQ(direct, viaUnits);
    EXPECT_GE(direct.size(), in.size() * 3 / 2);
    EXPECT_EQ(convert(65001, c.codePage, direct), in);
  }
}

TEST(Converter, ComposingPagesWriteDecomposedAndReadComposed) {
  struct Case {
    uint32_t codePage;
    std::u16string composed;
    std::string bytes;
  };
  const Case cases[] = {
      {1258, u"Vi\u1EC7t", "Vi\xEA\xF2t"}, // e with circumflex and dot below
      {1258, u"\u1EBF", "\xEA\xEC"},       // e with circumflex and acute
      {1258, u"\u00C3", "A\xDE"},          // A with tilde: not in the page
      {1255, u"\u05E9\u05C1", "\xF9\xD1"}, // shin and shin dot stay apart in NFC
      {1258, u"\u1E4C", "O\xDE\xEC"},      // O, tilde, acute: glibc alone writes the marks swapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.bytes);
    bool ok = false;
    EXPECT_EQ(convert(1200, c.codePage, utf16(c.composed), &ok), c.bytes);
    EXPECT_TRUE(ok);
    EXPECT_EQ(convert(c.codePage, 1200, c.bytes), utf16(c.composed));
    EXPECT_EQ(convert(c.codePage, 65001, c.bytes), convert(1200, 65001, utf16(c.composed)));
  }
}

TEST(Converter, IcuPagesAreStrictEvenForIgnorableCharacters) {
  // A zero-width space has no cell in Mac Greek; ICU's own stopping callback would drop it
  // unsaid.
  for (uint32_t from : {1200u, 65001u}) {
    SCOPED_TRACE(from);
    const auto converter = Converter::create(from, 10006);
    const std::string in = from == 1200 ? utf16(u"a\u200Bb")
                                        : std::string("a\xE2\x80\x8B"
                                                      "b");
    std::string out = "kept";
    EXPECT_FALSE(converter->convert(in.data(), in.size(), out));
    EXPECT_EQ(out, "kept");
  }
}

TEST(Converter, OneStepAndTwoStepPathsAgree) {
  // Ill-formed UTF-8 reads as U+FFFD, which GB 18030 and UTF-7 hold: the one-step conversion
  // fails on it and the two-step one has the last word.
  for (uint32_t page : {54936u, 65000u, 932u, 10006u}) {
    SCOPED_TRACE(page);
    const std::string in = "a\xFF\xE6\x97\xA5";
    bool viaUtf8 = false;
    bool viaUnits = false;
    const std::string direct = convert(65001, page, in, &viaUtf8);
    std::string units;
    appendUtf8AsUtf16le(in.data(), in.size(), units);
    const std::string twoStep = convert(1200, page, units, &viaUnits);
    EXPECT_EQ(viaUtf8, viaUnits);
    EXPECT_EQ(direct, twoStep);
    const std::string page2 = "\x93\xFA\x80";
    std::string decodedUnits;
    EXPECT_EQ(convert(page, 65001, page2), convert(1200, 65001, convert(page, 1200, page2)));
  }
}

} // namespace
} // namespace charset
