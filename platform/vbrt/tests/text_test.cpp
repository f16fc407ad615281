/*
 * Checks reading and writing of numbers and flags as text, mostly by tables of input and expected
 * result. The lenient Val and the strict parseNumber are given similar inputs to show where they
 * part, and the conversions that raise are set beside their try forms, which return nullopt.
 */
#include "platform/vbrt/text.h"

#include <gtest/gtest.h>

#include "platform/vbrt/runtime_error.h"

namespace vbrt {
namespace {

TEST(Val, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Blanks, tabs and line feeds vanish even inside a number, but a carriage return ends it, so
  // "3\r4" is 3. An exponent without digits is left unread. &HFFFF is a 16-bit value and so -1,
  // while &H10000 needs 32 bits and stays positive.
  const Case cases[] = {
      {"12", 12},        {"1 2", 12},        {" \t-3.5abc", -3.5},
      {"+5", 5},         {"- 5", -5},        {".5", 0.5},
      {"-.25", -0.25},   {"1e3", 1000},      {"1D2", 100},
      {"2.5E-1x", 0.25}, {"1e", 1},          {"1e+", 1},
      {"1,000", 1},      {"abc", 0},         {"", 0},
      {"-", 0},          {"&HFF", 255},      {"&hff", 255},
      {"&HFFFF", -1},    {"&H10000", 65536}, {"&HFFFFFFFF", -1},
      {"&O17", 15},      {"&O", 0},          {"&H", 0},
      {"&HFGx", 15},     {"1\n2", 12},       {"3\r4", 3},
      {"12.5.6", 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Val(c.text), c.value);
  }
}

TEST(Val, HugeExponentIsOverflow) {
  // Too large raises, too small quietly becomes zero.
  EXPECT_THROW(Val("1e400"), RuntimeError);
  EXPECT_EQ(Val("1e-400"), 0.0);
}

TEST(ParseNumber, AcceptsOnlyAWholeNumber) {
  EXPECT_EQ(parseNumber(" 42 "), 42.0);
  EXPECT_EQ(parseNumber("&H10"), 16.0);
  EXPECT_EQ(parseNumber("1e2"), 100.0);
  EXPECT_EQ(parseNumber("-0.5"), -0.5);
  EXPECT_FALSE(parseNumber(""));
  EXPECT_FALSE(parseNumber("  "));
  EXPECT_FALSE(parseNumber("12abc"));
  // Val would read 12 here; this reading drops blanks only at the ends.
  EXPECT_FALSE(parseNumber("1 2"));
  EXPECT_FALSE(parseNumber("abc"));
  // More than 32 bits: the scan's Overflow comes out as no number.
  EXPECT_FALSE(parseNumber("&H1FFFFFFFF"));
}

TEST(TextConversions, CIntOfTextRaisesTheRuntimeErrors) {
  EXPECT_EQ(CInt("2.5"), 2);
  EXPECT_EQ(CLng("11907201"), 11907201);
  // Text that is no number is a type mismatch; a number that does not fit is an overflow.
  try {
    CInt("abc");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kTypeMismatch);
  }
  try {
    CInt("40000");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kOverflow);
  }
  EXPECT_EQ(tryCInt("40000"), std::nullopt);
  EXPECT_EQ(tryCInt("x"), std::nullopt);
  // Goes to the even neighbour, as CInt does.
  EXPECT_EQ(tryCInt("-3.5"), -4);
  EXPECT_EQ(tryCLng("4294967296"), std::nullopt);
  EXPECT_EQ(tryCLng("-2147483648"), -2147483648LL);
}

TEST(CStr, WritesNumbersWithoutLeadingBlank) {
  struct Case {
    double value;
    const char* text;
  };
  // Fifteen significant digits, so a sixteenth is rounded away. The exponent form starts at 1E+15
  // upwards and below 0.0001 downwards.
  const Case cases[] = {
      {0, "0"},
      {-3, "-3"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {11907201, "11907201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CStr(c.value), c.text);
  }
  EXPECT_EQ(CStr(0.1f), "0.1");
  EXPECT_EQ(CStr(0.3f), "0.3");
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(CStr(static_cast<int32_t>(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(CStr(true), "True");
  EXPECT_EQ(CStr(false), "False");
}

TEST(Hex, UpperCaseUnpaddedTwosComplement) {
  EXPECT_EQ(Hex(0), "0");
  EXPECT_EQ(Hex(10), "A");
  EXPECT_EQ(Hex(255), "FF");
  EXPECT_EQ(Hex(0xB5B081), "B5B081");
  EXPECT_EQ(Hex(-1), "FFFFFFFF");
  // The width of the argument's type decides the digits: -1 gives four here and eight as an
  // int32_t.
  EXPECT_EQ(Hex(static_cast<int16_t>(-1)), "FFFF");
  EXPECT_EQ(Hex(static_cast<int16_t>(-32768)), "8000");
}

TEST(Format, NumberMasks) {
  struct Case {
    double value;
    const char* mask;
    const char* text;
  };
  // Halves go away from zero here, so 2.5 gives 3 where CInt gives 2. 1.0005 is stored slightly
  // below its written value and must still round up. A result that rounds to zero loses its minus,
  // the mask's point stays even with no digits after it, and "%" is plain text that multiplies
  // nothing.
  const Case cases[] = {
      {12, "0.0000", "12.0000"},
      {12, "0.000", "12.000"},
      {12, "000.000", "012.000"},
      {0, "0.0000", "0.0000"},
      {100, "000.000", "100.000"},
      {0, "###0", "0"},
      {1234, "###0", "1234"},
      {12345, "###0", "12345"},
      {2.5, "###0", "3"},
      {-2.5, "0", "-3"},
      {0.125, "0.00", "0.13"},
      {1.0005, "0.000", "1.001"},
      {0.9996, "0.000", "1.000"},
      {-0.0001, "0.00", "0.00"},
      {99.96, "0.0", "100.0"},
      {5, "#.##", "5."},
      {0.5, "#.00", ".50"},
      {7, "C:0.0", "C:7.0"},
      {3, "0%", "3%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.mask);
    EXPECT_EQ(Format(c.value, c.mask), c.text);
  }
}

TEST(Flags, WrittenAsWordsReadFromWordsOrNumbers) {
  EXPECT_STREQ(boolText(true), "True");
  EXPECT_STREQ(boolText(false), "False");
  struct Case {
    const char* text;
    bool value;
  };
  // Case does not matter for the words, and any number but zero is true.
  const Case cases[] = {{"True", true}, {"false", false}, {"TRUE", true}, {"-1", true},
                        {"0", false},   {"2", true},      {" 0 ", false}, {"0.0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CBool(c.text), c.value);
  }
  EXPECT_EQ(tryCBool("yes"), std::nullopt);
  EXPECT_EQ(tryCBool(""), std::nullopt);
  // The same kind of text gives nullopt from tryCBool and an error from CBool.
  EXPECT_THROW(CBool("maybe"), RuntimeError);
}

} // namespace
} // namespace vbrt
