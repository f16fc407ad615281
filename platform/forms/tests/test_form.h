#pragma once

#include <QWidget>
// A small form for the runtime's tests: 200 x 150 pixels, borderless.

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"

namespace forms::testing {

class TestForm : public Form {
public:
  TestForm() {
    setBorderStyle(0);
    setScaleMode(vbPixels);
    setClientSizePixels(200, 150);
    setBackColor(0x404040);
  }
};

inline uint32_t rgbOf(OLE_COLOR c) {
  return displayRgb(c);
}

} // namespace forms::testing
