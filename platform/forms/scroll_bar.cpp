/*
 * Turns a few stored numbers into a thumb position and back: thumb() is worked out afresh from the
 * value, range and page whenever it is needed, so no geometry is cached. The program's setters,
 * reached directly, by dispatch id or by name, store what they are given. The gestures work out a
 * target value and hand it to userSet, which raises ValueChanged on a real change. A drag needs a
 * userPress on the thumb first, which records where it was grabbed.
 */
#include "platform/forms/scroll_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/forms/internal.h"
#include "platform/vbrt/runtime_error.h"

namespace forms {

using detail::is;

namespace {
// The skin's greys: a dark track with a lighter, rounded thumb.
const QColor kTrack(0x2E, 0x2E, 0x2E);
const QColor kTrackEdge(0x1C, 0x1C, 0x1C);
const QColor kThumb(0x7B, 0x7B, 0x7B);
const QColor kThumbLight(0xAB, 0xAB, 0xAB);
// Pixels. Keeps the thumb large enough to grab when the content is far longer than the page.
constexpr double kMinThumb = 12;
} // namespace

ScrollBar::ScrollBar(Container& container, std::string name) : Control(container, std::move(name)) {
  widget()->setFocusPolicy(Qt::ClickFocus);
}

void ScrollBar::setValue(int32_t v) {
  value_ = v;
  update();
}
void ScrollBar::setMax(int32_t v) {
  max_ = v;
  update();
}
void ScrollBar::setMin(int32_t v) {
  min_ = v;
  update();
}
// Below 1 is refused before anything is stored. thumb() and the track click rely on a positive
// page.
void ScrollBar::setLargeChange(int32_t v) {
  if (v < 1) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  largeChange_ = v;
  update();
}
// Needs no repaint, as the small change plays no part in the thumb's size or place.
void ScrollBar::setSmallChange(int32_t v) {
  if (v < 1) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  smallChange_ = v;
}

// A square bar counts as vertical.
bool ScrollBar::vertical() const {
  return pixelHeight() >= pixelWidth();
}

double ScrollBar::trackLength() const {
  return vertical() ? pixelHeight() : pixelWidth();
}

// Takes 64 bits so that callers can add a step to a value near the 32-bit limits and clamp
// afterwards. Min may exceed Max, so the bounds are sorted first: with Min 100 and Max 0, 150
// gives 100.
int32_t ScrollBar::clampToRange(int64_t v) const {
  const int64_t lo = std::min(min_, max_), hi = std::max(min_, max_);
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

// On a track of 200 pixels with Min 0, Max 300 and a large change of 100, the length is 200 * 100
// / 400 = 50. A value of 150 is half the range, so the thumb starts at (200 - 50) * 0.5 = 75.
ScrollBar::Thumb ScrollBar::thumb() const {
  const double track = trackLength();
  const double range = std::abs(double(max_) - double(min_));
  // The thumb shows the page (large change) against the whole content.
  double length = range <= 0 ? track : track * largeChange_ / (range + largeChange_);
  // On a track shorter than kMinThumb the lower bound drops to the track, since std::clamp needs
  // its bounds in order.
  length = std::clamp(length, std::min(kMinThumb, track), track);
  const double shown = std::clamp<double>(value_, std::min(min_, max_), std::max(min_, max_));
  // Measured from Min, not from the smaller bound, so the thumb rests at the track's start for Min
  // even where Min exceeds Max.
  const double f = range <= 0 ? 0 : std::abs(shown - min_) / range;
  return Thumb{(track - length) * f, length};
}

// Compares with the raw value, so a gesture on a value the program left outside the range pulls it
// in and raises the event: 150 with Max 100 becomes 100. The new value is stored before the
// handler runs, so the handler reads it.
void ScrollBar::userSet(int32_t v) {
  const int32_t c = clampToRange(v);
  if (c == value_) return;
  value_ = c;
  update();
  detail::guarded([&] {
    if (ValueChanged) ValueChanged();
  });
}

void ScrollBar::userPress(float along) {
  const Thumb t = thumb();
  if (along >= t.start && along < t.start + t.length) {
    draggingThumb_ = true;
    grabOffset_ = along - t.start;
    return;
  }
  // A press before the thumb goes a page towards Min, one after it a page towards Max; the sign
  // flips when Min exceeds Max. The step starts from the clamped value, so from 95 in 0..100 a
  // page of 10 ends at 100.
  const int64_t step = along < t.start ? -int64_t{largeChange_} : largeChange_;
  userSet(clampToRange(int64_t{clampToRange(value_)} + (max_ >= min_ ? step : -step)));
}

// The inverse of thumb(): with 150 free pixels, a grab offset of 10 and the pointer at 85, f is 75
// / 150 = 0.5, which in 0..300 gives 150. A thumb that fills the track leaves nothing free and
// yields Min.
void ScrollBar::userDrag(float along) {
  if (!draggingThumb_) return;
  const Thumb t = thumb();
  const double free = trackLength() - t.length;
  const double f = free <= 0 ? 0 : std::clamp((along - grabOffset_) / free, 0.0, 1.0);
  userSet(static_cast<int32_t>(std::lround(min_ + f * (double(max_) - double(min_)))));
}

void ScrollBar::userRelease() {
  draggingThumb_ = false;
  detail::guarded([&] {
    if (ValueChangeDone) ValueChangeDone();
  });
}

// Each notch is three small changes: with a small change of 16, one positive notch takes 100 to
// 52. ValueChangeDone follows even when the value was already at its end.
void ScrollBar::userWheel(int notches) {
  const int64_t step = int64_t{3} * smallChange_ * notches;
  userSet(clampToRange(int64_t{clampToRange(value_)} - (max_ >= min_ ? step : -step)));
  detail::guarded([&] {
    if (ValueChangeDone) ValueChangeDone();
  });
}

void ScrollBar::userKey(int16_t keyCode) {
  const int64_t v = clampToRange(value_);
  int64_t next = v;
  switch (keyCode) {
  case vbKeyUp:
  case vbKeyLeft:
    next = v - smallChange_;
    break;
  case vbKeyDown:
  case vbKeyRight:
    next = v + smallChange_;
    break;
  case vbKeyPageUp:
    next = v - largeChange_;
    break;
  case vbKeyPageDown:
    next = v + largeChange_;
    break;
  case vbKeyHome:
    next = min_;
    break;
  case vbKeyEnd:
    next = max_;
    break;
  // Other keys leave before userSet, so they raise neither event.
  default:
    return;
  }
  userSet(clampToRange(next));
  detail::guarded([&] {
    if (ValueChangeDone) ValueChangeDone();
  });
}

void ScrollBar::render(QPainter& painter, bool) {
  if (!widget()) return;
  const QRectF r(QPointF(0, 0), QSizeF(widget()->size()));
  painter.fillRect(r, kTrack);
  painter.setPen(kTrackEdge);
  // The outline's pen paints one pixel past the rectangle's width and height, hence the reduction.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  const Thumb t = thumb();
  // Inset by a pixel all round so that the track's edge stays visible beside the thumb.
  const QRectF thumbRect = vertical() ? QRectF(1, t.start + 1, r.width() - 2, t.length - 2)
                                      : QRectF(t.start + 1, 1, t.length - 2, r.height() - 2);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = std::min(thumbRect.width(), thumbRect.height()) / 2;
  QPainterPath path;
  path.addRoundedRect(thumbRect, radius, radius);
  painter.fillPath(path, kThumb);
  painter.setPen(QPen(kThumbLight, 1));
  painter.drawPath(path);
}

namespace {} // namespace

void ScrollBar::setByDispId(int32_t dispId, double value) {
  // Rounds by the current rounding mode, by default halves to even: 2.5 becomes 2.
  const auto whole = static_cast<int32_t>(std::lrint(value));
  switch (dispId) {
  case kDispValue:
    return setValue(whole);
  case kDispMax:
    return setMax(whole);
  case kDispMin:
    return setMin(whole);
  case kDispLargeChange:
    return setLargeChange(whole);
  case kDispSmallChange:
    return setSmallChange(whole);
  case kDispContainerVisible:
    return setVisible(value != 0);
  default:
    vbrt::raiseError(438, "Object doesn't support this property or method");
  }
}

double ScrollBar::getByDispId(int32_t dispId) const {
  switch (dispId) {
  case kDispValue:
    return value_;
  case kDispMax:
    return max_;
  case kDispMin:
    return min_;
  case kDispLargeChange:
    return largeChange_;
  case kDispSmallChange:
    return smallChange_;
  case kDispContainerVisible:
    // -1 is Basic's True.
    return Visible() ? -1 : 0;
  default:
    vbrt::raiseError(438, "Object doesn't support this property or method");
  }
}

Variant ScrollBar::getProperty(std::string_view name) const {
  if (is(name, "Value")) return value_;
  if (is(name, "Max")) return max_;
  if (is(name, "Min")) return min_;
  if (is(name, "LargeChange")) return largeChange_;
  if (is(name, "SmallChange")) return smallChange_;
  return Control::getProperty(name);
}

// Goes through the same setters, so a LargeChange of 0 is refused here too.
void ScrollBar::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "Value")) return setValue(variantToLong(value));
  if (is(name, "Max")) return setMax(variantToLong(value));
  if (is(name, "Min")) return setMin(variantToLong(value));
  if (is(name, "LargeChange")) return setLargeChange(variantToLong(value));
  if (is(name, "SmallChange")) return setSmallChange(variantToLong(value));
  Control::setProperty(name, value);
}

} // namespace forms
