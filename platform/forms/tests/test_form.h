#pragma once
// A small form for the runtime's tests: 200 x 150 pixels, borderless; and a
// recorder of mouse events.

#include <QWidget>
#include <string>
#include <vector>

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

// Writes down the mouse events of the controls it hooks, in a line each.
struct Recorder {
  std::vector<std::string> log;
  void hook(Control& c) {
    const std::string n = c.Name();
    c.MouseDown = [this, n](int16_t b, int16_t s, float x, float y) {
      log.push_back(n + " down " + std::to_string(b) + " " + std::to_string(s) + " " +
                    std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    c.MouseMove = [this, n](int16_t b, int16_t, float x, float y) {
      if (b == 0) return; // the pointer arriving, before any press
      log.push_back(n + " move " + std::to_string(b) + " " + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    };
    c.MouseUp = [this, n](int16_t b, int16_t, float x, float y) {
      log.push_back(n + " up " + std::to_string(b) + " " + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    };
    c.Click = [this, n] { log.push_back(n + " click"); };
    c.DblClick = [this, n] { log.push_back(n + " dblclick"); };
  }
};

} // namespace forms::testing
