// Whatever is typed into a value box: the loss-of-focus validation always
// leaves a whole number within the box's bounds, written plainly, and a
// spinner step keeps the bound on the side it steps toward.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "huewright/colour/value_boxes.h"
#include "platform/vbrt/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int16_t bounds[3] = {100, 255, 360};
  const int16_t bound = bounds[data[0] % 3];
  const huewright::BoxRounding rounding =
      (data[0] & 4) ? huewright::BoxRounding::HalfEven : huewright::BoxRounding::Down;
  const int16_t previous = static_cast<int16_t>(data[0] >> 3); // a value the box stood for
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const huewright::ValidatedBox v = huewright::validateBox(text, bound, rounding, previous);
  if (v.value < 0 || v.value > bound) std::abort();
  if (v.text != vbrt::CStr(static_cast<int32_t>(v.value))) std::abort();

  if (huewright::stepBox(text, 1, bound, previous) > bound) std::abort();
  if (huewright::stepBox(text, -1, bound, previous) < 0) std::abort();
  return 0;
}
