/*
 * Checks rounding, range limits and integer division at the values where they change, then the
 * error object itself. Expected errors are compared by number through errorNumberOf, which turns a
 * raised RuntimeError into a plain value.
 */
#include "platform/vbrt/conversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/vbrt/runtime_error.h"

namespace vbrt {
namespace {

// Gives 0 when nothing was raised, which is no number in ErrorNumber. An exception of another type
// is not caught and fails the test.
int errorNumberOf(auto&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

TEST(Conversions, RoundHalfToEven) {
  struct Case {
    double in;
    double out;
  };
  // The halves come in even and odd pairs on both sides of zero. 1e15 + 0.5 is still exact in a
  // double, so it is a true half and goes to the even 1e15.
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},     {76.5, 76},   {127.5, 128}, {-0.5, 0},
      {-1.5, -2}, {-2.5, -2}, {0.49999, 0}, {2.50001, 3}, {-2.6, -3},   {1e15 + 0.5, 1e15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(roundHalfEven(c.in), c.out);
  }
}

TEST(Conversions, CIntAndCLngRoundAndCheckRange) {
  // The range is checked after rounding: 32767.4 becomes 32767 and fits, while 32767.5 goes to the
  // even 32768 and does not.
  EXPECT_EQ(CInt(32767.4), 32767);
  EXPECT_EQ(CInt(-32768.5), -32768); // the half goes to the even -32768
  EXPECT_EQ(CInt(-1.5), -2);
  EXPECT_EQ(errorNumberOf([] { CInt(32767.5); }), kOverflow);
  EXPECT_EQ(errorNumberOf([] { CInt(-32769.0); }), kOverflow);
  EXPECT_EQ(errorNumberOf([] { CInt(std::nan("")); }), kOverflow);
  EXPECT_EQ(CLng(2147483647.0), 2147483647);
  EXPECT_EQ(CLng(-2147483648.5), -2147483648LL);
  EXPECT_EQ(CLng(11907201.5), 11907202);
  EXPECT_EQ(errorNumberOf([] { CLng(2147483647.5); }), kOverflow);
}

TEST(Conversions, SingleStorageRoundsToFloat) {
  EXPECT_EQ(CSng(0.3), 0.3f);
  // Compared as doubles, the stored Single shows the precision it lost.
  EXPECT_NE(static_cast<double>(CSng(0.3)), 0.3);
  EXPECT_EQ(errorNumberOf([] { CSng(1e39); }), kOverflow);
}

TEST(Conversions, IntFloorsAndFixTruncates) {
  EXPECT_EQ(Int(2.7), 2);
  EXPECT_EQ(Int(-2.5), -3);
  EXPECT_EQ(Fix(-2.5), -2);
  EXPECT_EQ(Fix(2.9), 2);
}

TEST(Conversions, IntegerDivisionAndModRoundOperandsFirst) {
  struct Case {
    double a, b;
    int32_t quotient, remainder;
  };
  // Quotient and remainder belong together: a = quotient * b + remainder on the rounded operands,
  // so -7 = -3 * 2 - 1.
  const Case cases[] = {
      {7, 2, 3, 1},     {-7, 2, -3, -1}, {7, -2, -3, 1},
      {-7, -2, 3, -1},  {7.5, 2, 4, 0}, // 7.5 rounds to 8
      {6.5, 2.5, 3, 0},                 // 6.5 -> 6, 2.5 -> 2
      {5, 1.5, 2, 1},                   // 1.5 -> 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(IntDiv(c.a, c.b), c.quotient);
    EXPECT_EQ(Mod(c.a, c.b), c.remainder);
  }
  // 0.4 is not zero itself but rounds to it before the division.
  EXPECT_EQ(errorNumberOf([] { IntDiv(1, 0.4); }), kDivisionByZero);
  EXPECT_EQ(errorNumberOf([] { Mod(1, 0); }), kDivisionByZero);
  EXPECT_EQ(errorNumberOf([] { IntDiv(-2147483648.0, -1); }), kOverflow);
}

TEST(RuntimeErrors, CarryNumberAndStandardText) {
  try {
    raiseError(kSubscriptOutOfRange);
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_EQ(e.description(), "Subscript out of range");
  }
  try {
    // A number outside the table keeps the text it was raised with.
    raiseError(26010, "Region data is corrupt");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 26010);
    EXPECT_STREQ(e.what(), "Region data is corrupt");
  }
  EXPECT_EQ(standardErrorText(6), "Overflow");
  EXPECT_EQ(standardErrorText(13), "Type mismatch");
}

} // namespace
} // namespace vbrt
