/*
 * Pushes numbered changes onto the facet undo stack and pops them back, checking order, capacity
 * and the emptied state. The change number goes into all three fields of an entry, so a popped
 * entry tells which push it came from.
 */
#include "huewright/decorator/facet_undo.h"

#include <gtest/gtest.h>

namespace huewright {
namespace {

int box[16];

FacetUndoEntry change(int16_t facet) {
  return FacetUndoEntry{&box[facet], 0x010101 * facet, facet};
}

TEST(FacetUndo, EveryRecordedChangeIsUndoneOnceNewestFirst) {
  // Depth 10: eleven entries hold the eleven newest changes; a twelfth push
  // drops the oldest.
  for (int pushes : {3, 11, 12}) {
    SCOPED_TRACE(pushes);
    std::vector<FacetUndoEntry> stack(11);
    for (int16_t i = 0; i < pushes; ++i)
      pushFacetEntry(stack, change(i));
    const int kept = std::min(pushes, 11);
    for (int n = 0; n < kept; ++n) {
      const auto entry = popFacetEntry(stack);
      ASSERT_TRUE(entry.has_value());
      // With 12 pushes the first pop expects change 11 and the eleventh (n = 10) expects change 1,
      // change 0 having been dropped.
      const int16_t facet = static_cast<int16_t>(pushes - 1 - n);
      EXPECT_EQ(entry->control, &box[facet]);
      EXPECT_EQ(entry->colour, 0x010101 * facet);
      EXPECT_EQ(entry->index, facet);
    }
    EXPECT_FALSE(popFacetEntry(stack).has_value());
    // Popping must not shorten the vector: its length is the stack's capacity.
    EXPECT_EQ(stack.size(), 11u);
  }
}

TEST(FacetUndo, EmptiedStackHasNothingToUndo) {
  std::vector<FacetUndoEntry> stack(26);
  pushFacetEntry(stack, change(4));
  pushFacetEntry(stack, change(5));
  emptyFacetUndo(stack);
  for (const FacetUndoEntry& e : stack) {
    EXPECT_EQ(e.control, nullptr);
    EXPECT_EQ(e.colour, -1);
    EXPECT_EQ(e.index, 0);
  }
  EXPECT_FALSE(popFacetEntry(stack).has_value());
}

} // namespace
} // namespace huewright
