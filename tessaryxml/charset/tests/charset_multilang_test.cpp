/*
 * Runs MultiLangImpl through its conversion, in-place and detection calls and compares both the
 * resulting bytes and the exact log lines. Input travels as a byte pointer plus an explicit byte
 * count, and results are read back from a DataBuffer or StringBuffer. TestLog keeps its lines in
 * call order across calls, so a test that compares the whole list again clears it in between. The
 * failure tests also look at the output buffer, because a failed conversion must leave earlier
 * contents alone.
 */
#include "tessaryxml/charset/charset_multilang.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tessaryxml/charset/tests/charset_test_support.h"

namespace tessaryxml {
namespace {

using Entries = std::vector<std::string>;

// The bytes 81 and FF come back unchanged, so equal code pages involve no check of whether the
// bytes are defined in that page.
TEST(MultiLangImpl, EqualCodePagesCopyTheInput) {
  MultiLangImpl converter;
  DataBuffer out;
  EXPECT_TRUE(converter.convert(1252, 1252, bytesOf("\x81\xFF"), 2, out, nullptr));
  EXPECT_EQ(text(out), "\x81\xFF");
}

TEST(MultiLangImpl, LargeInputsTakeTheTwoStepPathWithTheSameResult) {
  std::string in;
  // The literal is split because a hex escape swallows the hex digits that follow it, and "abc"
  // would otherwise join \xFA. Five bytes a round reach exactly 400000 after 80000 rounds.
  while (in.size() < 400000)
    in += "\x93\xFA"
          "abc"; // Shift-JIS
  std::string expected;
  // Five input bytes become six, since the two-byte character takes three bytes in UTF-8: 400000 /
  // 5 * 6 = 480000, again 80000 rounds.
  while (expected.size() < in.size() / 5 * 6)
    expected += "\xE6\x97\xA5"
                "abc";
  MultiLangImpl converter;
  DataBuffer viaConvert;
  DataBuffer viaAppend;
  ASSERT_TRUE(converter.convert(932, 65001, bytesOf(in), static_cast<uint32_t>(in.size()),
                                viaConvert, nullptr));
  ASSERT_TRUE(converter.convertAppend(932, 65001, bytesOf(in), static_cast<uint32_t>(in.size()),
                                      viaAppend, nullptr));
  EXPECT_EQ(text(viaConvert), expected);
  EXPECT_EQ(text(viaAppend), expected);
}

TEST(MultiLangImpl, FromUnicodeSkipsALeadingMarkForOtherTargets) {
  MultiLangImpl converter;
  // The length is given because the last byte is zero and would end a plain C string early. FF FE
  // is the little-endian byte order mark and 41 00 is "A".
  const std::string units("\xFF\xFE\x41\x00", 4);
  DataBuffer shiftJis;
  DataBuffer utf8;
  ASSERT_TRUE(converter.fromUnicode(932, bytesOf(units), 4, shiftJis, nullptr));
  ASSERT_TRUE(converter.fromUnicode(65001, bytesOf(units), 4, utf8, nullptr));
  EXPECT_EQ(text(shiftJis), "A");
  // For UTF-8 the mark is converted along with the text and becomes EF BB BF, whereas the
  // Shift-JIS result above holds the letter alone.
  EXPECT_EQ(text(utf8), "\xEF\xBB\xBF"
                        "A");
}

TEST(MultiLangImpl, CodePagesWithoutConverterFailWithTheirMessages) {
  MultiLangImpl converter;
  TestLog log;
  DataBuffer out;
  EXPECT_FALSE(converter.toUnicode(50000, bytesOf("abc"), 3, out, &log));
  EXPECT_EQ(log.entries, (Entries{"E:Failed to create Unicode charset converter",
                                  "D:fromCodePage=50000", "E:Failed to create Unicode coverter"}));
  // The log only grows, so without this the next comparison would still see the three lines of the
  // previous call.
  log.entries.clear();
  EXPECT_FALSE(converter.getConverter(1252, 29001, &log));
  EXPECT_EQ(log.entries, (Entries{"E:Failed to create charset converter", "D:fromCodePage=1252",
                                  "D:toCodePage=29001"}));
  log.entries.clear();
  // The temporary string lives until the end of this full expression, which is long enough for the
  // call to read through the pointer taken from it.
  EXPECT_FALSE(converter.utf16ToCodePage(21027, bytesOf(std::string("a\0", 2)), 2, out, &log));
  EXPECT_EQ(log.entries, (Entries{"E:Failed to convert from Unicode to code page 21027"}));
  // The same buffer went to both failing conversions above, so size zero shows that neither wrote
  // to it.
  EXPECT_EQ(out.getSize(), 0u);
}

TEST(MultiLangImpl, FailedConversionsLogTheirStepAndAppendNothing) {
  std::string large(400000, 'a');
  // Three bytes replace three, so the size stays 400000. The character, which Windows-1252 lacks,
  // sits in the middle, so plenty of convertible text comes before the failure.
  large.replace(200000, 3, "\xE6\x97\xA5");
  const std::string units = utf16(u"caf\u00E9");
  struct Case {
    const char* name;
    // Wrapping the call lets one loop check different entry points, with the converter, buffer and
    // log supplied fresh by that loop.
    std::function<bool(MultiLangImpl&, DataBuffer&, TestLog&)> run;
    Entries logged;
  };
  const Case cases[] = {
      {"source without converter, two steps",
       [](MultiLangImpl& m, DataBuffer& out, TestLog& log) {
         return m.convertAppend(50000, 1252, bytesOf("abc"), 3, out, &log);
       },
       {"E:Failed to create Unicode charset converter", "D:fromCodePage=50000",
        "E:Failed to create Unicode coverter #1"}},
      {"target without converter, two steps",
       [](MultiLangImpl& m, DataBuffer& out, TestLog& log) {
         return m.convertAppend(1252, 29001, bytesOf("abc"), 3, out, &log);
       },
       {"E:Failed to create Unicode charset converter", "D:toCodePage=29001",
        "E:Failed to create Unicode coverter #2"}},
      {"large input fails in the second step",
       [&large](MultiLangImpl& m, DataBuffer& out, TestLog& log) {
         return m.convertAppend(65001, 1252, bytesOf(large), static_cast<uint32_t>(large.size()),
                                out, &log);
       },
       {"E:Failed to convert from Unicode (2nd step in 2-step conversion)", "D:toCodePage=1252"}},
      {"one step cannot encode",
       [](MultiLangImpl& m, DataBuffer& out, TestLog& log) {
         return m.convert(65001, 1251, bytesOf("\xE6\x97\xA5"), 3, out, &log);
       },
       {"E:1-Step charset conversion failed", "D:fromCodePage=65001", "D:toCodePage=1251"}},
      {"from Unicode cannot encode",
       [&units](MultiLangImpl& m, DataBuffer& out, TestLog& log) {
         // The size is in bytes, not units: four UTF-16 units make 8. The final U+00E9 is what the
         // target cannot hold.
         return m.fromUnicode(932, bytesOf(units), static_cast<uint32_t>(units.size()), out, &log);
       },
       {"E:Failed to convert from Unicode", "D:toCodePage=932"}},
      {"national-language encoding cannot encode",
       [&units](MultiLangImpl& m, DataBuffer& out, TestLog& log) {
         return m.utf16ToCodePage(20127, bytesOf(units), static_cast<uint32_t>(units.size()), out,
                                  &log);
       },
       {"E:Failed to convert from Unicode (ucs-2) to code page 20127"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiLangImpl converter;
    TestLog log;
    DataBuffer out;
    // Earlier content makes both kinds of damage visible: a buffer cleared on failure would be
    // empty, and partial output would follow "kept".
    out.append("kept", 4);
    EXPECT_FALSE(c.run(converter, out, log));
    EXPECT_EQ(log.entries, c.logged);
    EXPECT_EQ(text(out), "kept");
  }
}

TEST(MultiLangImpl, LargeInputsToShiftJisStillWriteNoBreakSpacesAsBlanks) {
  // convertAppend takes the two-step path for this size, which keeps the no-break-space rule.
  std::string in;
  // Three bytes a round pass the limit after 133334 rounds, at 400002 bytes. The expected text has
  // two bytes a round, and 400002 / 3 * 2 = 266668 gives the same number of rounds.
  while (in.size() < 400000)
    in += "a\xC2\xA0";
  std::string expected;
  while (expected.size() < in.size() / 3 * 2)
    expected += "a ";
  MultiLangImpl converter;
  DataBuffer out;
  ASSERT_TRUE(converter.convertAppend(65001, 932, bytesOf(in), static_cast<uint32_t>(in.size()),
                                      out, nullptr));
  EXPECT_EQ(text(out), expected);
}

TEST(MultiLangImpl, ConvertInPlaceKeepsTheTextWhenItFails) {
  MultiLangImpl converter;
  TestLog log;
  StringBuffer text("caf\xC3\xA9");
  EXPECT_TRUE(converter.convertInPlace(65001, 1252, text, &log));
  EXPECT_STREQ(text.getString(), "caf\xE9");
  StringBuffer cjk("\xE6\x97\xA5");
  EXPECT_FALSE(converter.convertInPlace(65001, 1252, cjk, &log));
  EXPECT_STREQ(cjk.getString(), "\xE6\x97\xA5");
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // logged.
  ASSERT_FALSE(log.entries.empty());
  EXPECT_EQ(log.entries.back(), "I:charset convert NOT successful");
}

TEST(MultiLangImpl, DetectionChoosesTheFirstOfTheHighestConfidence) {
  const DetectedCodePage entries[] = {{1252, 40}, {65001, 70}, {28591, 70}};
  TestLog log;
  // 65001 and 28591 tie at 70, and the earlier entry wins. Reordering the candidates would
  // therefore change the answer.
  EXPECT_EQ(chooseDetectedCodePage(entries, 3, &log), 65001u);
  EXPECT_EQ(log.entries, (Entries{"D:num_scores=3", "D:score=40", "D:code_page=1252", "D:score=70",
                                  "D:code_page=65001", "D:score=70", "D:code_page=28591",
                                  "D:returning_codepage=65001"}));

  MultiLangImpl converter;
  uint32_t codePage = 0;
  EXPECT_TRUE(converter.detectCodePage(bytesOf("caf\xC3\xA9"), 5, codePage, nullptr));
  EXPECT_EQ(codePage, 65001u);
  log.entries.clear();
  // In UTF-8, E9 opens a three-byte sequence, and here nothing follows it. No candidate remains,
  // so detection reports failure instead of falling back to a default page.
  EXPECT_FALSE(converter.detectCodePage(bytesOf("caf\xE9"), 4, codePage, &log));
  EXPECT_EQ(log.entries, (Entries{"E:Number of detected code pages is zero"}));
}

} // namespace
} // namespace tessaryxml
