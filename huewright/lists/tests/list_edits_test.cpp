// The edits the export list and the palette share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "huewright/lists/list_edits.h"

namespace huewright {
namespace {

// Runs the list edits on plain vectors, with no window. Each case starts from the same digits,
// makes one edit and compares the whole vector, so a digit's value tells where its entry came
// from. The trailing x lies past the count passed in and has to come through unchanged.
TEST(ListEdits, MoveShiftsTheEntriesBetween) {
  struct Case {
    int from, to;
    std::string order;
  };
  const Case cases[] = {
      {5, 2, "0152346"}, {2, 5, "0134526"}, {3, 3, "0123456"},  {0, 6, "1234560"},
      {6, 0, "6012345"}, {7, 0, "0123456"}, {0, -1, "0123456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    std::string s = "0123456x"; // the slot past the entries stays
    std::vector<char> v(s.begin(), s.end());
    moveListEntry(v, c.from, c.to, 7);
    EXPECT_EQ(std::string(v.begin(), v.end()), c.order + "x");
  }
}

TEST(ListEdits, RemoveMovesTheLaterEntriesUpAndKeepsTheLength) {
  struct Case {
    int at;
    std::string after;
  };
  // Removing at 2 moves 3 and 4 up and leaves the old last value behind, giving 01344. Both 5 and
  // -1 lie outside the count and change nothing.
  const Case cases[] = {{0, "12344x"}, {2, "01344x"}, {4, "01234x"}, {5, "01234x"}, {-1, "01234x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string s = "01234x";
    std::vector<char> v(s.begin(), s.end());
    removeListEntry(v, c.at, 5);
    EXPECT_EQ(std::string(v.begin(), v.end()), c.after);
  }
}

TEST(ListEdits, AnEmptyNameStandsForTheIndex) {
  EXPECT_EQ(nameOrIndex("", 7), "7");
  EXPECT_EQ(nameOrIndex("Sky", 7), "Sky");
  EXPECT_EQ(nameOrIndex(" ", 0), " ");
}

} // namespace
} // namespace huewright
