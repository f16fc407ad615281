/*
 * Checks UndoStack through push, pop, resize, clear and indexing. Index 0 is the newest entry, a
 * stack of depth d holds d + 1 entries, and an unused place has a null control. Box takes the
 * place of the control type, and its address tells which one an entry belongs to.
 */
#include "huewright/core/undo_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace huewright {
namespace {

struct Box {
  int32_t colour;
};

TEST(UndoStack, PopsInReverseAndAnEmptyStackDoesNothing) {
  Box a{1}, b{2}, c{3};
  UndoStack<Box> stack(25);
  stack.push(&a, 10);
  stack.push(&b, 20);
  stack.push(&c, 30);
  std::vector<int32_t> restored;
  while (auto e = stack.pop())
    restored.push_back(e->colour);
  EXPECT_EQ(restored, (std::vector<int32_t>{30, 20, 10}));
  EXPECT_FALSE(stack.pop());
}

TEST(UndoStack, AnOverfullStackEndsInNothingNotARepeatingColour) {
  UndoStack<Box> stack(10);
  Box box{0};
  // Sixteen pushes of colours 0..15 into eleven places leave 15 down to 5.
  for (int i = 0; i < 11 + 5; ++i)
    stack.push(&box, i);
  std::vector<int32_t> restored;
  // Twenty pops ask for more than the eleven entries held; the other nine must return nothing.
  for (int i = 0; i < 20; ++i)
    if (auto e = stack.pop()) restored.push_back(e->colour);
  ASSERT_EQ(restored.size(), 11u); // the undoDepth + 1 newest
  EXPECT_EQ(restored.front(), 15);
  EXPECT_EQ(restored.back(), 5);
}

TEST(UndoStack, ResizingKeepsTheNewestEntries) {
  UndoStack<Box> stack(25);
  Box box{0};
  for (int i = 0; i < 20; ++i)
    stack.push(&box, i);
  // Colours 19 down to 9 stay, at indexes 0..10.
  stack.resize(10);
  EXPECT_EQ(stack.depth(), 10);
  EXPECT_EQ(stack[0].colour, 19);
  EXPECT_EQ(stack[10].colour, 9);
  // Growing again brings no dropped entry back: the new place 12 is empty.
  stack.resize(12);
  EXPECT_EQ(stack[12].control, nullptr);
}

// The decorator's stack: each change comes back with its own box and facet.
TEST(UndoStack, EveryFacetChangeIsUndoneOnceNewestFirst) {
  Box boxes[16] = {};
  // Depth 10: eleven entries hold the eleven newest changes; a twelfth push
  // drops the oldest.
  for (int pushes : {3, 11, 12}) {
    SCOPED_TRACE(pushes);
    UndoStack<Box> stack(10);
    // Box, colour and facet index all follow from i, so an entry that mixed the parts of two
    // changes would show.
    for (int i = 0; i < pushes; ++i)
      stack.push(&boxes[i], 0x010101 * i, static_cast<int16_t>(i));
    const int kept = std::min(pushes, 11);
    for (int n = 0; n < kept; ++n) {
      const auto entry = stack.pop();
      ASSERT_TRUE(entry.has_value());
      // After 12 pushes n runs 0..10 and the facet goes from 11 down to 1; change 0 was dropped.
      const int16_t facet = static_cast<int16_t>(pushes - 1 - n);
      EXPECT_EQ(entry->control, &boxes[facet]);
      EXPECT_EQ(entry->colour, 0x010101 * facet);
      EXPECT_EQ(entry->index, facet);
    }
    EXPECT_FALSE(stack.pop().has_value());
    EXPECT_EQ(stack.depth(), 10);
  }
}

// A new room empties the facet stack: nothing of the old room can be undone.
TEST(UndoStack, AClearedStackHasNothingToUndo) {
  Box boxes[2] = {};
  UndoStack<Box> stack(25);
  stack.push(&boxes[0], 0x040404, 4);
  stack.push(&boxes[1], 0x050505, 5);
  stack.clear();
  // The loop includes depth() itself, since depth 25 means 26 places. The index must return to 0
  // too, so that facets 4 and 5 leave no trace.
  for (int16_t i = 0; i <= stack.depth(); ++i) {
    EXPECT_EQ(stack[static_cast<size_t>(i)].control, nullptr);
    EXPECT_EQ(stack[static_cast<size_t>(i)].index, 0);
  }
  EXPECT_FALSE(stack.pop().has_value());
  EXPECT_EQ(stack.depth(), 25);
}

} // namespace
} // namespace huewright
