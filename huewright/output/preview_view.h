#pragma once
// The print preview's view arithmetic: the page fitted into the 363 x 437
// view, and each axis after a zoom (a scroll bar when the page is larger
// than the view, centred when it fits).

#include <cstdint>

namespace huewright {

inline constexpr double kPreviewViewWidth = 363, kPreviewViewHeight = 437;
inline constexpr double kPreviewCentreX = 181, kPreviewCentreY = 217;
inline constexpr double kZoomFactor = 1.2;

struct PreviewImage {
  double left, top, width, height;
};

// A page of w x h pixels fitted and centred in the view.
PreviewImage fittedPage(double w, double h);

struct ZoomedAxis {
  bool barShown = false;
  int32_t max = 0;     // the bar's maximum (minimum 1)
  int32_t value = 0;   // the bar's value: the page's edge lies value pixels beyond the view's
  double position = 0; // the page's left (top)
};
// One axis of the page after a zoom: size along it, the view's size and
// centre, and the ratio the bar keeps (value / maximum).
ZoomedAxis zoomAxis(double size, double view, double centre, double ratio);
// Whether zooming to that size still fits the bars' 16-bit range.
bool zoomFits(double width, double height);

} // namespace huewright
