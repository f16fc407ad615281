/*
 * Converts doubles to the runtime's narrower types, rounding first and checking the range
 * afterwards. CInt and CLng share one checked template, and IntDiv and Mod take their operands
 * through CLng, so they also raise its Overflow.
 */
#include "platform/vbrt/conversions.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/vbrt/runtime_error.h"

namespace vbrt {

double roundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double floorX = std::floor(x);
  const double diff = x - floorX;
  if (diff < 0.5) return floorX;
  if (diff > 0.5) return floorX + 1.0;
  // An exact half: -2.5 has floor -3, which is odd, so the result is -2.
  return std::fmod(floorX, 2.0) == 0.0 ? floorX : floorX + 1.0;
}

namespace {

template <typename T> T roundChecked(double x) {
  const double r = roundHalfEven(x);
  // Written as a negation so that NaN, which fails both comparisons, also overflows.
  if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
        r <= static_cast<double>(std::numeric_limits<T>::max()))) {
    raiseError(kOverflow);
  }
  return static_cast<T>(r);
}

} // namespace

int16_t CInt(double x) {
  return roundChecked<int16_t>(x);
}

int32_t CLng(double x) {
  return roundChecked<int32_t>(x);
}

float CSng(double x) {
  // NaN passes through, while an infinity fails the next test and overflows.
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(x) > static_cast<double>(FLT_MAX)) raiseError(kOverflow);
  return static_cast<float>(x);
}

double Int(double x) {
  return std::floor(x);
}

double Fix(double x) {
  return std::trunc(x);
}

int32_t IntDiv(double a, double b) {
  const int64_t n = CLng(a);
  const int64_t d = CLng(b);
  if (d == 0) raiseError(kDivisionByZero);
  const int64_t q = n / d;
  if (q > std::numeric_limits<int32_t>::max()) raiseError(kOverflow);
  return static_cast<int32_t>(q);
}

int32_t Mod(double a, double b) {
  const int64_t n = CLng(a);
  const int64_t d = CLng(b);
  if (d == 0) raiseError(kDivisionByZero);
  return static_cast<int32_t>(n % d);
}

} // namespace vbrt
