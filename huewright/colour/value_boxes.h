#pragma once
// Reading and validating the mixer's value boxes. The RGB and CMYK boxes
// read a decimal number rounded down, the HSB boxes round half to even; a
// text that is no number, or leaves the 16-bit range, keeps the value the box
// stood for before, so typing never raises an error.

#include <cstdint>
#include <optional>
#include <string>

namespace huewright {

enum class BoxRounding { Down, HalfEven };

// The box's number, or nothing for text that is not one (or does not fit
// 16 bits).
std::optional<int16_t> readBoxNumber(const std::string& text, BoxRounding rounding);

struct ValidatedBox {
  std::string text; // what the box shows afterwards
  int16_t value;    // within 0..bound
};

// The loss-of-focus validation: empty becomes 0, the number written back
// plainly, below 0 becomes 0, above the bound the bound.
ValidatedBox validateBox(const std::string& text, int16_t bound, BoxRounding rounding,
                         int16_t previous);

// A spinner's step on the box's text as it stands: only the bound on the
// step's side is applied; text that is not a number steps from previous.
int16_t stepBox(const std::string& text, int direction, int16_t bound, int16_t previous);

} // namespace huewright
