/*
 * Checks CharsetConvert from choosing charsets by name to the bytes each conversion yields. Most
 * tests set a source and a target, convert a short literal and compare the output byte for byte,
 * often together with the result flag and the log. The recurring rules are that a failed
 * conversion appends nothing, that table conversions drop what they cannot encode while the system
 * converter fails, and that output already in the buffer is kept.
 */
#include "tessaryxml/charset/charset_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaryxml/charset/charset_help.h"
#include "tessaryxml/charset/tests/charset_test_support.h"

namespace tessaryxml {
namespace {

using Entries = std::vector<std::string>;

// Converts with a fresh converter between two named charsets; ok receives the result.
std::string convert(const char* from, const char* to, const std::string& in, bool* ok = nullptr,
                    TestLog* log = nullptr) {
  CharsetConvert converter;
  EXPECT_TRUE(converter.setFromCharset(from, nullptr)) << from;
  EXPECT_TRUE(converter.setToCharset(to, nullptr)) << to;
  DataBuffer out;
  // The output is returned even after a failure, so that a test can see that nothing was appended.
  const bool converted = converter.convert(bytesOf(in), static_cast<uint32_t>(in.size()), out, log);
  if (ok) *ok = converted;
  return text(out);
}

TEST(CharsetConvert, ChoosesCharsetsByName) {
  CharsetConvert converter;
  // A new converter targets iso-8859-1, while a blank or null name selects utf-8.
  EXPECT_EQ(converter.toCodePage(), 28591u);
  EXPECT_TRUE(converter.setToCharset("  ", nullptr));
  EXPECT_EQ(converter.toCodePage(), 65001u);
  EXPECT_TRUE(converter.setToCharset(nullptr, nullptr));
  EXPECT_STREQ(converter.toCharsetName().getString(), "utf-8");
  EXPECT_TRUE(converter.setFromCharset("ISO_8859-1", nullptr));
  EXPECT_EQ(converter.fromCodePage(), 28591u);
  // The name is kept as the caller spelled it, although the code page was found from it.
  EXPECT_STREQ(converter.fromCharsetName().getString(), "ISO_8859-1");

  TestLog log;
  EXPECT_FALSE(converter.setToCharset("klingon", &log));
  EXPECT_FALSE(converter.setFromCharset(" ucs-4", &log));
  EXPECT_EQ(log.entries, (Entries{"E:TO Charset not recognized", "D:charset=klingon",
                                  "E:FROM Charset not recognized", "D:charset= ucs-4"}));
  // A name that is not recognized leaves the earlier choice in force on both sides.
  EXPECT_EQ(converter.toCodePage(), 65001u);
  EXPECT_EQ(converter.fromCodePage(), 28591u);
}

TEST(CharsetConvert, ConvertsByTheCheapestMechanism) {
  struct Case {
    const char* from;
    const char* to;
    std::string in, out;
  };
  // In windows-1252 the byte 8E gives C5 BD, and the undefined 8F gives a blank. The undefined DF
  // of windows-1255 gives nothing at all. Some literals are split because a hex escape would
  // otherwise swallow a following letter such as b as one more digit. The last row shows that
  // equal charsets pass even ill-formed bytes through.
  const Case cases[] = {
      {"windows-1252", "utf-8", "\x80", "\xE2\x82\xAC"},
      {"windows-1252", "utf-8", "\x8E\x8F", "\xC5\xBD "},
      {"windows-1255", "utf-8",
       "a\xDF"
       "b",
       "ab"},
      {"utf-8", "windows-1252", "A\xE2\x82\xAC", "A\x80"},
      {"utf-8", "windows-1252", "A\xE4\xB8\x80\xE2\x82\xAC", "A\x80"}, // the table drops
      {"utf-8", "unicode",
       "\xEF\xBB\xBF"
       "A",
       utf16(u"A")},
      {"utf-8", "x-mac-cyrillic", "\xE2\x88\x82", "\xB6"},
      {"x-mac-arabic", "unicode", "\xA5\x80", utf16(u"%\u00C4")},
      {"x-mac-arabic", "utf-8", "\xA5\xC0", "%\xD9\xAD"},
      {"x-mac-arabic", "windows-1252", "\x80", "\xC4"},
      {"shift-jis", "utf-8", "\x93\xFA", "\xE6\x97\xA5"},
      {"utf-8", "shift-jis",
       "a\xC2\xA0"
       "b",
       "a b"}, // Shift-JIS has no no-break space
      {"utf-8", "iso-2022-jp", "\xE6\x97\xA5", "\x1B$BF|\x1B(B"},
      {"unicodefffe", "utf-8", std::string("\0A\x20\xAC", 4), "A\xE2\x82\xAC"},
      {"utf-8", "utf-8", "\xFF\xFE", "\xFF\xFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    bool ok = false;
    EXPECT_EQ(convert(c.from, c.to, c.in, &ok), c.out);
    // Success is expected in every row, including the one where a character was dropped.
    EXPECT_TRUE(ok);
  }
}

TEST(CharsetConvert, SystemConversionsThatFailAppendNothing) {
  TestLog log;
  bool ok = true;
  // No encoding table covers iso-8859-1, so the strict system conversion meets U+4E00 and fails as
  // a whole. Even the A before it must not appear.
  EXPECT_EQ(convert("utf-8", "iso-8859-1", "A\xE4\xB8\x80", &ok, &log), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(log.entries, (Entries{"E:1-Step charset conversion failed", "D:fromCodePage=65001",
                                  "D:toCodePage=28591"}));

  // The log accumulates, so it is emptied to make the entries below speak for the second
  // conversion alone.
  log.entries.clear();
  EXPECT_EQ(convert("x-user-defined", "windows-1251", "abc", &ok, &log), "");
  EXPECT_FALSE(ok);
  ASSERT_FALSE(log.entries.empty());
  EXPECT_EQ(log.entries.back(), "E:Failed to get converter for converting from 50000 to utf-8");
}

TEST(CharsetConvert, AConversionTheBufferCannotTakeWholeFailsAndAppendsNothing) {
  // A buffer 64 bytes short of the 4 GiB limit; its pages are never written, so they cost
  // no memory.
  constexpr uint32_t kNearlyFull = 0xFFFFFFFFu - 64;
  DataBuffer out;
  ASSERT_TRUE(out.ensureCapacity(kNearlyFull));
  ASSERT_TRUE(out.setLength(kNearlyFull));
  std::string cp1250, utf8, cyrillic;
  std::u16string units;
  // Twenty rounds make the results far larger than the 64 bytes left. One round of the UTF-8 text
  // has 16 characters, so in windows-1250 the whole text needs 320 bytes.
  for (int i = 0; i < 20; ++i) {
    cp1250 += "P\xF8\xEDli\x9A \x9Elu\x9Do\xE8k\xFD k\xF9\xF2";
    utf8 += "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD";
    cyrillic += "\xCF\xF0\xE8\xE2\xE5\xF2";
    units += u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD";
  }
  struct Case {
    const char* from;
    const char* to;
    std::string in;
  };
  const Case cases[] = {
      {"windows-1250", "utf-8", cp1250},
      {"windows-1251", "utf-8", cyrillic},
      {"windows-1250", "utf-16", cp1250},
      {"utf-8", "windows-1250", utf8},
      {"utf-8", "utf-16", utf8},
      {"utf-16", "utf-8", utf16(units)},
      {"utf-16", "windows-1250", utf16(units)},
      {"utf-8", "utf-8", utf8},
      {"utf-8", "koi8-r", utf8 + "\xD0\x9F"},
      {"koi8-r", "utf-8", cyrillic},
  };
  for (const Case& c : cases) {
    CharsetConvert converter;
    ASSERT_TRUE(converter.setFromCharset(c.from, nullptr));
    ASSERT_TRUE(converter.setToCharset(c.to, nullptr));
    const auto count = static_cast<uint32_t>(c.in.size());
    EXPECT_FALSE(converter.convert(bytesOf(c.in), count, out, nullptr)) << c.from << " " << c.to;
    EXPECT_EQ(out.getSize(), kNearlyFull) << c.from << " " << c.to;
    // The buffer is shared by all the cases. Resetting its length after a failed expectation lets
    // the next case start from the same 64 free bytes.
    out.setLength(kNearlyFull);
    // Pairs with UTF-16 on one side are also run through the one-way calls, which must keep the
    // same rule.
    if (std::string(c.from) == "utf-16") {
      EXPECT_FALSE(converter.fromUnicode(bytesOf(c.in), count, out, nullptr)) << c.to;
      EXPECT_EQ(out.getSize(), kNearlyFull) << c.to;
      out.setLength(kNearlyFull);
    }
    if (std::string(c.to) == "utf-16") {
      EXPECT_FALSE(converter.toUnicode(bytesOf(c.in), count, out, nullptr)) << c.from;
      EXPECT_EQ(out.getSize(), kNearlyFull) << c.from;
      out.setLength(kNearlyFull);
    }
  }
}

TEST(CharsetConvert, MacCyrillicReadsAsTheComponentsOwnTableWritesIt) {
  // The system converter reads the page's first form, the form the encoding table writes.
  const std::string text = "\xC2\xA2\xE2\x88\x82\xC2\xA4\xD0\x90"; // cent, partial, currency, A
  bool ok = false;
  const std::string bytes = convert("utf-8", "x-mac-cyrillic", text, &ok);
  EXPECT_EQ(bytes, "\xA2\xB6\xFF\x80");
  // Reading back the bytes just written shows that both mechanisms agree, also on FF as the
  // currency sign.
  EXPECT_EQ(convert("x-mac-cyrillic", "utf-8", bytes, &ok), text);
  EXPECT_TRUE(ok);
}

// The bytes EA F2 must come out as the single character U+1EC7, which is E1 BB 87 in UTF-8.
TEST(CharsetConvert, ComposingPagesReadComposedByTheTablesToo) {
  // windows-1258: e with circumflex, then the dot below; windows-1255: shin and shin dot,
  // which stay apart in normalization form C.
  EXPECT_EQ(convert("windows-1258", "utf-8", "Vi\xEA\xF2t"), "Vi\xE1\xBB\x87t");
  EXPECT_EQ(convert("windows-1255", "utf-8", "\xF9\xD1"), "\xD7\xA9\xD7\x81");
  CharsetConvert converter;
  converter.setFromCharset("windows-1258", nullptr);
  DataBuffer units;
  units.append("x", 1); // what was there before stays as it was
  // The tilde byte DE joins the A before it into U+00C3. The one byte already in the buffer puts
  // the new units at an odd offset, so composing may not rely on alignment.
  EXPECT_TRUE(converter.toUnicode(bytesOf("A\xDE"), 2, units, nullptr));
  EXPECT_EQ(text(units), "x" + utf16(u"\u00C3"));
}

TEST(CharsetConvert, FromUnicodeByTableDropsWhatTheTableLacks) {
  CharsetConvert converter;
  ASSERT_TRUE(converter.setToCharset("windows-1252", nullptr));
  const std::string units = utf16(u"A\u4E00\u20AC");
  DataBuffer out;
  // The call reports success although U+4E00 is missing from the output.
  EXPECT_TRUE(
      converter.fromUnicode(bytesOf(units), static_cast<uint32_t>(units.size()), out, nullptr));
  EXPECT_EQ(text(out), "A\x80");

  // The system converter is strict where the table is not.
  MultiLangImpl system;
  DataBuffer strict;
  // Earlier content makes both a partial append and a cleared buffer visible after the failure.
  strict.append("kept", 4);
  EXPECT_FALSE(system.fromUnicode(1252, bytesOf(units), static_cast<uint32_t>(units.size()), strict,
                                  nullptr));
  EXPECT_EQ(text(strict), "kept");
}

TEST(CharsetConvert, DropsTheUtf8MarkEverywhere) {
  CharsetConvert converter;
  converter.setFromCharset("utf-8", nullptr);
  converter.setToCharset("unicode", nullptr);
  const std::string in = "\xEF\xBB\xBFhi";
  DataBuffer viaConvert, viaDirect, viaToUnicode;
  // The count of five is the three bytes of the mark and two letters. Each entry point gets its
  // own buffer, since each has to drop the mark by itself.
  converter.convert(bytesOf(in), 5, viaConvert, nullptr);
  converter.convertDirect(bytesOf(in), 5, viaDirect, nullptr);
  converter.toUnicode(bytesOf(in), 5, viaToUnicode, nullptr);
  EXPECT_EQ(text(viaConvert), utf16(u"hi"));
  EXPECT_EQ(text(viaDirect), utf16(u"hi"));
  EXPECT_EQ(text(viaToUnicode), utf16(u"hi"));
}

TEST(CharsetConvert, TheUtf8MarkAloneConvertsToNothing) {
  // Once the mark is dropped no input is left. That must count as success without a log entry,
  // whether the target has an encoding table, as windows-1252 does, or not, as with koi8-r.
  for (const char* target : {"shift-jis", "iso-8859-1", "unicode", "windows-1252", "koi8-r"}) {
    SCOPED_TRACE(target);
    CharsetConvert converter;
    converter.setFromCharset("utf-8", nullptr);
    converter.setToCharset(target, nullptr);
    TestLog log;
    DataBuffer viaConvert, viaDirect;
    EXPECT_TRUE(converter.convert(bytesOf("\xEF\xBB\xBF"), 3, viaConvert, &log));
    EXPECT_TRUE(converter.convertDirect(bytesOf("\xEF\xBB\xBF"), 3, viaDirect, &log));
    EXPECT_EQ(viaConvert.getSize(), 0u);
    EXPECT_EQ(viaDirect.getSize(), 0u);
    EXPECT_TRUE(log.entries.empty());
  }
}

TEST(CharsetConvert, BytesThatStandForNoCharacterWriteNothingInUtf16) {
  CharsetConvert converter;
  converter.setFromCharset("windows-1255", nullptr);
  DataBuffer out;
  // DF has no character in windows-1255, and it must not come out as a U+0000 unit either.
  converter.toUnicode(bytesOf("a\xDF"), 2, out, nullptr);
  EXPECT_EQ(text(out), utf16(u"a"));
}

TEST(CharsetConvert, Big5InFullWidth) {
  CharsetConvert converter;
  converter.setFullWidthBig5(true);
  converter.setFromCharset("utf-8", nullptr);
  converter.setToCharset("big5", nullptr);
  DataBuffer out;
  out.append("\xA4\x40", 2); // earlier output stays as it is
  // The letter a becomes A2 E9 and the digit 1 becomes A2 B0, while the full stop is dropped.
  ASSERT_TRUE(converter.convert(bytesOf("a1."), 3, out, nullptr));
  EXPECT_EQ(text(out), "\xA4\x40\xA2\xE9\xA2\xB0");

  DataBuffer mixed;
  // Letters, digits, the space, @ and ~ each become two bytes, for example Z becomes A2 E8. The
  // line break and the pair A4 40 stay. The full stop goes, and so does the final B0, a lead byte
  // with no second byte.
  const std::string in = "Zz9 @~\r\n\xA4\x40.\xB0";
  mixed.append(in.data(), static_cast<uint32_t>(in.size()));
  converter.big5FullWidth(mixed);
  EXPECT_EQ(text(mixed), "\xA2\xE8\xA3\x43\xA2\xB8\xA1\x40\xA2\x49\xA1\xE3\r\n\xA4\x40");
}

TEST(SanitizeForCodePage, BlanksACopyOfBorrowedBytes) {
  const std::string original = "a\x81\x8E\x8F";
  DataBuffer borrowed;
  borrowed.borrow(original.data(), static_cast<uint32_t>(original.size()));
  // Bytes 81 and 8F are undefined in windows-1252 and become blanks, while 8E is a character and
  // stays. The buffer only borrows its memory, so it needs a copy of its own before the first
  // write.
  EXPECT_TRUE(sanitizeForCodePage(borrowed, "Windows-1252"));
  EXPECT_EQ(text(borrowed), "a \x8E ");
  EXPECT_EQ(original, "a\x81\x8E\x8F"); // the lender's memory is untouched
  // The result is false when nothing was replaced, as here, where no remaining byte is undefined
  // in windows-1256, and for the empty buffer below.
  EXPECT_FALSE(sanitizeForCodePage(borrowed, "windows-1256"));
  DataBuffer empty;
  EXPECT_FALSE(sanitizeForCodePage(empty, "iso-8859-1"));
}

} // namespace
} // namespace tessaryxml
