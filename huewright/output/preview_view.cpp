#include "huewright/output/preview_view.h"

#include <algorithm>
#include <cmath>

namespace huewright {

PreviewImage fittedPage(double w, double h) {
  if (w <= 0 || h <= 0) return {kPreviewCentreX, kPreviewCentreY, 0, 0};
  const double s = std::min(kPreviewViewWidth / w, kPreviewViewHeight / h);
  const double height = h * s, width = w * s;
  return {kPreviewCentreX - width / 2, kPreviewCentreY - height / 2, width, height};
}

ZoomedAxis zoomAxis(double size, double view, double centre, double ratio) {
  // Sizes go through single precision: a page zoomed in and out again lies a
  // hair above its old size, and still fits.
  constexpr double kRoundingSlack = 1e-3;
  ZoomedAxis a;
  if (size > view + kRoundingSlack) {
    a.barShown = true;
    a.max = static_cast<int32_t>(std::nearbyint(size - view));
    if (a.max <= 1) a.max = 2;
    a.value = static_cast<int32_t>(std::nearbyint(a.max * ratio));
    a.position = -a.value;
  } else {
    a.position = centre - size / 2;
  }
  return a;
}

bool zoomFits(double width, double height) {
  constexpr double kLargestBar = 32767;
  return width - kPreviewViewWidth <= kLargestBar && height - kPreviewViewHeight <= kLargestBar;
}

} // namespace huewright
