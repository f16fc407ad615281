// The layouts: which frames each shows and places, and the entries the
// preview's colours give the export list.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "huewright/web/frame_layout.h"

namespace huewright {
namespace {

TEST(FrameLayout, EachLayoutPlacesEveryElementOfItsShownFramesOnce) {
  struct Case {
    int16_t layout;
    std::set<PageFrame> shown;
  };
  // The values -1 and 4 lie just outside the range on either side and must behave as layouts
  // without frames.
  const Case cases[] = {
      {layoutMainOnly, {frameMain}},
      {layoutTopMain, {frameMain, frameTop}},
      {layoutLeftMain, {frameMain, frameLeft}},
      {layoutTopLeftMain, {frameMain, frameTop, frameLeft}},
      {-1, {}},
      {4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(isFramesetLayout(c.layout), !c.shown.empty());
    std::set<std::pair<PageFrame, FrameRole>> placed;
    for (const ElementPlace& p : elementPlaces(c.layout)) {
      // A set ignores a second insert of the same pair, so the flag it returns is what reveals a
      // duplicate row.
      EXPECT_TRUE(placed.insert({p.frame, p.role}).second) << "placed twice";
      EXPECT_GT(p.width, 0);
      EXPECT_GT(p.height, 0);
    }
    // The total catches rows of a frame the layout doesn't show, and the loop below finds which
    // element is absent: layout 1 needs 7 * 2 = 14 rows.
    EXPECT_EQ(placed.size(), 7 * c.shown.size());
    for (PageFrame frame : {frameMain, frameTop, frameLeft}) {
      EXPECT_EQ(frameShown(c.layout, frame), c.shown.count(frame) == 1) << frame;
      for (int r = 0; r < kFrameRoles; ++r)
        EXPECT_EQ(placed.count({frame, static_cast<FrameRole>(r)}), c.shown.count(frame));
    }
  }
}

TEST(FrameLayout, FramesAreLaidOutBeforeTheirTexts) {
  // A frame is moved before its texts, so a text never lies outside a frame
  // that has not been placed yet.
  for (int16_t layout = layoutMainOnly; layout <= layoutTopLeftMain; ++layout) {
    std::set<PageFrame> placedFrames;
    // Walks the rows in table order. A text needs its own frame's panel before it, while panels of
    // other frames may come in between.
    for (const ElementPlace& p : elementPlaces(layout)) {
      if (p.role == roleBackground)
        placedFrames.insert(p.frame);
      else
        EXPECT_EQ(placedFrames.count(p.frame), 1u) << layout << " " << p.frame;
    }
  }
}

TEST(FrameLayout, PlacesOfTheSharedEdgeAndTheLeftFramesActiveLink) {
  auto placeOf = [](int16_t layout, PageFrame frame, FrameRole role) {
    for (const ElementPlace& p : elementPlaces(layout))
      if (p.frame == frame && p.role == role) return p;
    // A row that isn't found comes back as all zeros, which can't pass the overlap checks below,
    // because 0 + 0 is not 0 + 2.
    return ElementPlace{};
  };
  // The frames overlap by two pixels where they meet.
  const ElementPlace top = placeOf(layoutTopLeftMain, frameTop, roleBackground);
  const ElementPlace left = placeOf(layoutTopLeftMain, frameLeft, roleBackground);
  const ElementPlace main = placeOf(layoutTopLeftMain, frameMain, roleBackground);
  // With the table's numbers: 3 + 69 = 70 + 2 down the page, and 5 + 81 = 84 + 2 across it.
  EXPECT_EQ(top.top + top.height, main.top + 2);
  EXPECT_EQ(left.left + left.width, main.left + 2);
  EXPECT_EQ(left.top, main.top);
  // The left frame's active link stands one pixel further left in layout 3.
  EXPECT_EQ(placeOf(layoutLeftMain, frameLeft, roleActiveLink).left, 5);
  EXPECT_EQ(placeOf(layoutTopLeftMain, frameLeft, roleActiveLink).left, 4);
}

TEST(PreviewExportEntries, SevenPerShownFrameMainFirstLeftBeforeTop) {
  FrameColors colours;
  // Each colour encodes where it came from, the frame above the low 16 bits and the role in them:
  // the left frame's active link is 0x20005. A mixed-up frame or role therefore shows in the
  // value.
  for (int k = 0; k < kPageFrames; ++k)
    for (int r = 0; r < kFrameRoles; ++r)
      colours[k][static_cast<FrameRole>(r)] = 0x10000 * k + r;
  const std::vector<PreviewEntry> all = previewExportEntries(layoutTopLeftMain, colours);
  ASSERT_EQ(all.size(), 21u);
  const char* const roles[7] = {"Background", "Header1",     "Header2",     "Paragraph",
                                "Link",       "Active Link", "Visited Link"};
  // The blocks are in export order while the numbers come from the frame index, so LeftFrame with
  // 0x20000 stands before TopFrame with 0x10000.
  const std::pair<const char*, int32_t> blocks[3] = {
      {"MainFrame", 0}, {"LeftFrame", 0x20000}, {"TopFrame", 0x10000}};
  for (int b = 0; b < 3; ++b)
    for (int j = 0; j < 7; ++j) {
      // Entry 7 * b + j is role j of block b; index 16, for example, is the top frame's Header2,
      // with colour 0x10002.
      const PreviewEntry& e = all[7 * static_cast<size_t>(b) + static_cast<size_t>(j)];
      EXPECT_EQ(e.name, std::string(blocks[b].first) + " " + roles[j]);
      EXPECT_EQ(e.colour, blocks[b].second + j);
    }

  struct Case {
    int16_t layout;
    std::vector<std::string> firstOfBlocks;
  };
  // The value 5 is no layout and must give an empty list, not the entries of some default layout.
  const Case cases[] = {
      {layoutMainOnly, {"MainFrame Background"}},
      {layoutTopMain, {"MainFrame Background", "TopFrame Background"}},
      {layoutLeftMain, {"MainFrame Background", "LeftFrame Background"}},
      {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const std::vector<PreviewEntry> entries = previewExportEntries(c.layout, colours);
    // An assertion rather than an expectation, because the loop below indexes entries by block and
    // would run past the end of a shorter list.
    ASSERT_EQ(entries.size(), 7 * c.firstOfBlocks.size());
    for (size_t b = 0; b < c.firstOfBlocks.size(); ++b)
      EXPECT_EQ(entries[7 * b].name, c.firstOfBlocks[b]);
  }
}

} // namespace
} // namespace huewright
