#pragma once
// The program's own scroll bar, drawn in the skin's colours: a track and a
// thumb, no arrow buttons; vertical when taller than wide. The value is the
// number of pixels the content is scrolled by.
//
// The user changes the value by dragging the thumb, clicking the track (a
// large change), the wheel (a small change per notch, three notches a line)
// and the arrow, page, home and end keys. Each such change raises
// ValueChanged (the bar's event 9) and, once the gesture is over (mouse
// released, wheel notch, key), ValueChangeDone (event 10). A value set by the
// program raises neither, and is kept as set even outside Min..Max (the thumb
// is then drawn at the nearer end), so that content the program placed itself
// stays where it put it.

#include <cstdint>
#include <functional>

#include "platform/forms/control.h"

namespace forms {

class ScrollBar : public Control {
public:
  ScrollBar(Container& container, std::string name);
  const char* TypeName() const override { return "ScrollBar"; }

  int32_t Value() const { return value_; }
  void setValue(int32_t v);
  int32_t Max() const { return max_; }
  void setMax(int32_t v);
  int32_t Min() const { return min_; }
  void setMin(int32_t v);
  int32_t LargeChange() const { return largeChange_; }
  void setLargeChange(int32_t v);
  int32_t SmallChange() const { return smallChange_; }
  void setSmallChange(int32_t v);
  bool vertical() const;

  std::function<void()> ValueChanged;    // event 9
  std::function<void()> ValueChangeDone; // event 10

  // The properties by the dispatch ids the program knows them by.
  static constexpr int32_t kDispValue = 0x6803000E;
  static constexpr int32_t kDispMax = 0x68030001;
  static constexpr int32_t kDispMin = 0x68030002;
  static constexpr int32_t kDispLargeChange = 0x6803000C;
  static constexpr int32_t kDispSmallChange = 0x6803000D;
  static constexpr int32_t kDispContainerVisible = static_cast<int32_t>(0x80010007);
  void setByDispId(int32_t dispId, double value);
  double getByDispId(int32_t dispId) const;

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void render(QPainter& painter, bool forPrint) override;

  // The user's gestures (the widget calls these; tests may too).
  void userPress(float along); // pixels along the bar
  void userDrag(float along);
  void userRelease();
  void userWheel(int notches); // positive: towards Min
  void userKey(int16_t keyCode);

private:
  struct Thumb {
    double start, length;
  };
  Thumb thumb() const;
  double trackLength() const;
  void userSet(int32_t v);
  int32_t clampToRange(int64_t v) const;

  int32_t value_ = 0, max_ = 32767, min_ = 0, largeChange_ = 1, smallChange_ = 1;
  bool draggingThumb_ = false;
  double grabOffset_ = 0;
};

} // namespace forms
