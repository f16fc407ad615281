/*
 * Checks the preview's arithmetic without a window: fitting a page into the view, placing a zoomed
 * page with its scroll bar on one axis, and the size at which zooming has to stop.
 */
#include "huewright/output/preview_view.h"

#include <gtest/gtest.h>

namespace huewright {
namespace {

TEST(PreviewView, LetterPageIsFittedAndCentred) {
  // The height limits here: 437/1056 is less than 363/816. The top is then 217 - 437/2, which is
  // -1.5.
  const PreviewImage fit = fittedPage(816, 1056);
  EXPECT_NEAR(fit.height, 437, 1e-9);
  EXPECT_NEAR(fit.width, 816 * 437.0 / 1056, 1e-9);
  EXPECT_NEAR(fit.left, 181 - fit.width / 2, 1e-9);
  EXPECT_NEAR(fit.top, -1.5, 1e-9);
  const PreviewImage wide = fittedPage(1056, 816);
  EXPECT_NEAR(wide.width, 363, 1e-9) << "the width limits a landscape page";
}

TEST(PreviewView, ZoomedAxisShowsABarOnlyBeyondTheView) {
  struct Case {
    double size, view, centre, ratio;
    bool bar;
    int32_t max, value;
    double position;
  };
  const double h = kPreviewViewHeight, cy = kPreviewCentreY;
  // 524.4 exceeds 437 by 87.4, which gives max 87 and, at ratio 0.5, value 44 and position -44. An
  // excess of only 0.6 or 1 still gets max 2.
  const Case cases[] = {
      {524.4, h, cy, 0.5, true, 87, 44, -44},
      {405.2, kPreviewViewWidth, kPreviewCentreX, 0.5, true, 42, 21, -21},
      {437.6, h, cy, 0.5, true, 2, 1, -1},
      {438.0, h, cy, 0.25, true, 2, 0, 0},
      {437.0, h, cy, 0.5, false, 0, 0, 217 - 437.0 / 2},
      {300.0, h, cy, 0.5, false, 0, 0, 217 - 150.0},
      {600.0, h, cy, 1.0, true, 163, 163, -163},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const ZoomedAxis a = zoomAxis(c.size, c.view, c.centre, c.ratio);
    EXPECT_EQ(a.barShown, c.bar);
    if (c.bar) {
      EXPECT_EQ(a.max, c.max);
      EXPECT_EQ(a.value, c.value);
    }
    EXPECT_NEAR(a.position, c.position, 1e-9);
  }
}

TEST(PreviewView, ZoomStopsWhereTheBarsEnd) {
  EXPECT_TRUE(zoomFits(363 + 32767, 437));
  EXPECT_FALSE(zoomFits(363 + 32768, 437));
  // One axis beyond the limit is enough, however small the other is.
  EXPECT_FALSE(zoomFits(100, 437 + 40000));
}

} // namespace
} // namespace huewright
