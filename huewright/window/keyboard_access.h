#pragma once
// What every window says of its controls to the keyboard and to assistive
// tools (platform/forms/access.h), in the words the windows use: buttons by
// their pictures' captions, colours as "#RRGGBB", and the steps the arrows
// drag a slider's thumb by.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/access.h"
#include "platform/forms/control_array.h"

namespace huewright {

// Every element of a picture button array: the pictures of one button.
template <class T> std::vector<forms::Control*> pictures(forms::ControlArray<T>& button) {
  std::vector<forms::Control*> out;
  for (int16_t i : button.indexes())
    out.push_back(&button(i));
  return out;
}

// An RGBLong as the user reads a colour, "#RRGGBB"; "no colour" outside 0..&HFFFFFF.
std::string colourName(int32_t colour);

// Where a key drags a thumb that stands at `from` (in its control's pixels):
// along (dx, dy) a pixel at a time, to the first point whose value differs
// from the value at `from`; none where the control's edge comes first.
// Home and End (dx, dy of 0) go to `first` and `last`.
std::optional<forms::AccessPoint>
nextValuePoint(forms::AccessPoint from, int dx, int dy, double width, double height,
               const std::function<int64_t(double x, double y)>& valueAt);

// The direction of a key on a horizontal slider: +1 right (and up), -1 left
// (and down), 0 for Home, End and others.
int keyStep(int16_t keyCode);

} // namespace huewright
