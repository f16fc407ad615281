#pragma once
// Numeric conversions with the form runtime's semantics: conversions to whole
// numbers round to the nearest, a half to the even neighbour, and raise
// Overflow (6) when the result does not fit; integer division and Mod round
// their operands first.

#include <cstdint>

namespace vbrt {

// Round to the nearest whole number, a half to the even neighbour (0.5 -> 0,
// 1.5 -> 2, -2.5 -> -2). NaN and infinities are returned unchanged.
double roundHalfEven(double x);

int16_t CInt(double x); // 16-bit "Integer"; Overflow outside -32768..32767
int32_t CLng(double x); // 32-bit "Long"; Overflow outside the 32-bit range
float CSng(double x);   // "Single" storage; Overflow beyond the float range

double Int(double x); // rounds down: Int(-2.5) = -3
double Fix(double x); // rounds toward zero: Fix(-2.5) = -2

// a \ b: both operands rounded half to even to 32 bits, quotient truncated
// toward zero. Division by zero (11) when b rounds to 0.
int32_t IntDiv(double a, double b);
// a Mod b on rounded operands; the result keeps the dividend's sign.
int32_t Mod(double a, double b);

// The runtime's flag values: True is -1.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;
constexpr int16_t flag(bool b) {
  return b ? kTrue : kFalse;
}

} // namespace vbrt
