/*
 * Turns a mixer box's text into a 16-bit number, when the box is left or its spinner steps. Both
 * paths read an empty text as "0" and fall back to the caller's previous number, but clamp
 * differently.
 */
#include "huewright/colour/value_boxes.h"

#include <cmath>

#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

std::optional<int16_t> readBoxNumber(const std::string& text, BoxRounding rounding) {
  const std::optional<double> n = vbrt::parseNumber(text);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  const double v = rounding == BoxRounding::Down ? std::floor(*n) : vbrt::roundHalfEven(*n);
  // Tested after rounding: 32767.9 passes as 32767 under Down but rounds to 32768 under HalfEven
  // and is refused.
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<int16_t>(v);
}

ValidatedBox validateBox(const std::string& text, int16_t bound, BoxRounding rounding,
                         int16_t previous) {
  const std::string t = text.empty() ? "0" : text;
  int16_t v = readBoxNumber(t, rounding).value_or(previous);
  if (v < 0) v = 0;
  if (v > bound) v = bound;
  return {vbrt::CStr(static_cast<int32_t>(v)), v};
}

int16_t stepBox(const std::string& text, int direction, int16_t bound, int16_t previous) {
  const std::string t = text.empty() ? "0" : text;
  int32_t n = readBoxNumber(t, BoxRounding::Down).value_or(previous);
  // Added in 32 bits, so 32767 + 1 cannot wrap before the clamps. With bound 255, 300 stepped down
  // gives 299, since the upper bound is not applied on the way down.
  n += direction;
  if (direction > 0 && n > bound) n = bound;
  if (direction < 0 && n < 0) n = 0;
  return static_cast<int16_t>(n < -32768 ? -32768 : n > 32767 ? 32767 : n);
}

} // namespace huewright
