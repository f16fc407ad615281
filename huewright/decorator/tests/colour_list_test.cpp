/*
 * Checks the colour list's layout arithmetic and value texts on plain numbers, without a window or
 * a printer. The two-column places are compared with kFacetSlots, whose own numbers the last test
 * fixes.
 */
#include "huewright/decorator/colour_list_page.h"

#include <gtest/gtest.h>

namespace huewright {
namespace {

TEST(ColourList, MarginCentresTheLayoutOnThePage) {
  // The margins are half of what the width has beyond 518: 816 gives 298 / 2 = 149. A half is
  // dropped in these cases (1123 gives 302), and narrower pages give 0, not a negative margin.
  const std::pair<float, int16_t> cases[] = {{816, 149}, {520, 1}, {519, 0},    {518, 0},
                                             {500, 0},   {0, 0},   {1123, 302}, {523, 2}};
  for (const auto& [width, margin] : cases)
    EXPECT_EQ(colourListMargin(width), margin) << width;
}

TEST(ColourList, BlocksBreakToANewPageWhereTheyWouldReachTheRule) {
  // On a page 700 high the seventh block (top 542) still fits, the eighth
  // (top 624) does not.
  EXPECT_TRUE(blockFitsOnPage(542, 700));
  EXPECT_FALSE(blockFitsOnPage(624, 700));
  // 597 and 598 fix the exact edge: a block fits while its top is more than 102 above the page's
  // end.
  EXPECT_FALSE(blockFitsOnPage(598, 700));
  EXPECT_TRUE(blockFitsOnPage(597, 700));
}

TEST(ColourList, BlockPlacesInTwoColumnsOrOneColumnOverPages) {
  const std::vector<BlockPlace> two = colourListPlaces(12, 149, 1056, false);
  ASSERT_EQ(two.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(two[i].left, kFacetSlots[i].left + 149);
    EXPECT_EQ(two[i].top, kFacetSlots[i].top);
    EXPECT_EQ(two[i].page, 0);
  }
  // A page 700 high takes seven blocks (tops 50 .. 542); the eighth starts
  // the second page at 50.
  const std::vector<BlockPlace> one = colourListPlaces(12, 0, 700, true);
  ASSERT_EQ(one.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(one[i].left, 278);
    EXPECT_EQ(one[i].page, i < 7 ? 0 : 1);
    EXPECT_EQ(one[i].top, 50 + 82 * static_cast<float>(i < 7 ? i : i - 7));
  }
  // At height 300 the tops 50 and 132 fit but 214 does not, so the third block opens page 1.
  EXPECT_EQ(colourListPlaces(3, 10, 300, true).back().page, 1);
  EXPECT_TRUE(colourListPlaces(0, 0, 700, true).empty());
}

TEST(ColourList, ValuesOfAColour) {
  struct Case {
    int32_t colour;
    std::array<const char*, 10> texts;
  };
  // Red is the low byte, so 0x80B0C0 is 192, 176, 128. The inks are fractions of 255 and are not
  // rescaled by black: magenta is (192 - 176) / 255 = 6%.
  const Case cases[] = {
      {0xFFFFFF, {"255", "255", "255", "0", "0", "100", "0%", "0%", "0%", "0%"}},
      {0x0000FF, {"255", "0", "0", "0", "100", "100", "0%", "100%", "100%", "0%"}},
      {0x000000, {"0", "0", "0", "0", "0", "0", "0%", "0%", "0%", "100%"}},
      {0x80B0C0, {"192", "176", "128", "45", "33", "75", "0%", "6%", "25%", "25%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    const std::array<std::string, 10> texts = colourValueTexts(c.colour);
    for (size_t k = 0; k < texts.size(); ++k)
      EXPECT_EQ(texts[k], c.texts[k]) << k;
  }
}

TEST(ColourList, TwelveSlotsInTwoColumns) {
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(kFacetSlots[i].left, 278);
    EXPECT_EQ(kFacetSlots[i].top, 50 + 82 * static_cast<float>(i));
  }
  // The left column runs upwards: slot 8 is the lowest and slot 11 the highest.
  const float leftTops[4] = {624, 542, 460, 378};
  for (size_t i = 8; i < 12; ++i) {
    EXPECT_EQ(kFacetSlots[i].left, 5);
    EXPECT_EQ(kFacetSlots[i].top, leftTops[i - 8]);
  }
}

} // namespace
} // namespace huewright
