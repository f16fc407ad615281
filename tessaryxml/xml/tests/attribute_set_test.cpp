/*
 * Checks AttributeSet through its public calls: adding, lookup by name and by index, wildcard
 * matching, removal, serializing and swapping. Each test builds its own sets, so nothing passes
 * from one test to another. Where the text form matters, serialized() writes the set through both
 * buffer kinds and requires equal results, so one expected string covers both. The last test
 * depends on the order of its steps: it lends a set some memory, then overwrites that memory to
 * show that the contents have moved out.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/base/out_buffer.h"
#include "tessaryxml/xml/attribute_set.h"

namespace tessaryxml {
namespace {

std::string text(const StringBuffer& sb) {
  // The size is passed along so that a 0 byte and whatever follows it would show up in a
  // comparison.
  return std::string(sb.getString(), static_cast<size_t>(sb.getSize()));
}

// The set as text, checked to be the same through the writer's buffer, which takes a set
// with nothing to escape in one piece.
std::string serialized(const AttributeSet& set) {
  StringBuffer out;
  set.serialize(out);
  OutBuffer written;
  set.serialize(written);
  EXPECT_EQ(std::string(written.data(), written.size()), text(out));
  return text(out);
}

TEST(AttributeSet, DuplicatesStayFirstWinsAndRemoveTakesAll) {
  AttributeSet set;
  set.add("a", "1");
  set.add("b", "2");
  set.add("a", "3");
  ASSERT_EQ(set.count(), 3);
  StringBuffer v;
  EXPECT_TRUE(set.valueOf("a", v));
  EXPECT_EQ(text(v), "1");
  set.remove("a");
  ASSERT_EQ(set.count(), 1);
  EXPECT_EQ(set.name(0), "b");
  EXPECT_EQ(set.value(0), "2");
  // v still holds "1" from the lookup above, so the empty text checked next shows that a failed
  // lookup clears its output.
  EXPECT_FALSE(set.valueOf("a", v));
  EXPECT_EQ(text(v), "");
}

TEST(AttributeSet, EmptyNamesAreIgnoredAndNullValuesEmpty) {
  AttributeSet set;
  set.add("", "x");
  set.add(nullptr, "x");
  EXPECT_EQ(set.count(), 0);
  set.add("n", nullptr);
  ASSERT_EQ(set.count(), 1);
  EXPECT_TRUE(set.hasName("n"));
  EXPECT_TRUE(set.hasValue("n", ""));
  EXPECT_TRUE(set.hasValue("n", nullptr));
  EXPECT_FALSE(set.hasName(""));
}

TEST(AttributeSet, IndexAccessOutOfRange) {
  AttributeSet set;
  set.add("k", "v");
  // The old text proves that an index out of range empties the output instead of leaving it alone.
  StringBuffer out("stale");
  set.nameAt(1, out);
  EXPECT_EQ(text(out), "");
  EXPECT_FALSE(set.valueAt(1, out));
  EXPECT_FALSE(set.valueAt(-1, out));
  EXPECT_TRUE(set.valueAt(0, out));
  EXPECT_EQ(text(out), "v");
  set.nameAt(0, out);
  EXPECT_EQ(text(out), "k");
}

TEST(AttributeSet, ValuesCompareExactly) {
  AttributeSet set;
  set.add("x", "ab");
  set.add("e", "");
  EXPECT_TRUE(set.hasValue("x", "ab"));
  EXPECT_FALSE(set.hasValue("x", "abc"));
  EXPECT_FALSE(set.hasValue("x", "a"));
  EXPECT_TRUE(set.hasValue("e", ""));
  EXPECT_FALSE(set.hasValue("e", "a"));
  EXPECT_FALSE(set.hasValue("X", "ab"));
}

TEST(AttributeSet, MatchesValueWithWildcards) {
  const std::string longValue = std::string(600, 'x') + "end";
  AttributeSet set;
  set.add("e", "");
  set.add("h", "hello");
  set.add("long", longValue.c_str());
  set.add("h", "world");
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // A pattern must cover the whole value, so "end" fails on the long one. "w*" matches h through
  // its second entry, "world", although valueOf would answer the first. A null pattern acts as an
  // empty one.
  const Case cases[] = {
      {"e", "*", true},        {"e", "", true},         {"e", nullptr, true},   {"e", "x", false},
      {"h", "h*o", true},      {"h", "H*", false},      {"h", "w*", true},      {"h", "*z*", false},
      {"long", "x*end", true}, {"long", "*xend", true}, {"long", "end", false}, {"", "*", false},
      {"missing", "*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + (c.pattern ? c.pattern : "(null)"));
    EXPECT_EQ(set.matchesValue(c.name, c.pattern), c.match);
  }
}

TEST(AttributeSet, RemoveKeepsTheOthersInOrder) {
  AttributeSet set;
  set.add("a", "1");
  set.add("drop", "xx");
  set.add("b", "22");
  set.add("drop", "");
  set.add("c", "333");
  set.remove("drop");
  ASSERT_EQ(set.count(), 3);
  EXPECT_EQ(serialized(set), " a=\"1\" b=\"22\" c=\"333\"");
  // Adding after a removal shows that the closed-up set still appends at its end, here at index 3.
  set.add("d", "4");
  EXPECT_EQ(set.value(3), "4");
}

// Names and values of every length from 1 to 20 bytes, through each size of short copy.
TEST(AttributeSet, SerializeWritesNamesAndValuesOfEveryLength) {
  AttributeSet set;
  std::string expected;
  for (size_t n = 1; n <= 20; ++n) {
    // The lengths run against each other: n = 1 gives the name "b" with twenty "1" bytes, n = 20 a
    // name of twenty bytes with a value of one.
    const std::string name(n, static_cast<char>('a' + n % 26)), value(21 - n, '0' + n % 10);
    set.add(name, value);
    expected += " " + name + "=\"" + value + "\"";
  }
  EXPECT_EQ(serialized(set), expected);
}

TEST(AttributeSet, SerializeEscapesWhatWouldNotReadBack) {
  AttributeSet set;
  set.add("q", "say \"hi\" & <go> 'x'");
  // Inside double quotes, > and the single quote read back unchanged, so they are not escaped.
  EXPECT_EQ(serialized(set), " q=\"say &quot;hi&quot; &amp; &lt;go> 'x'\"");
  AttributeSet empty;
  EXPECT_EQ(serialized(empty), "");
}

TEST(AttributeSet, SerializedValueEndsAtAZeroByte) {
  AttributeSet set;
  set.add(std::string_view("z"), std::string_view("ab\0cd", 5));
  EXPECT_EQ(set.value(0).size(), 5u);
  EXPECT_EQ(serialized(set), " z=\"ab\"");
}

TEST(AttributeSet, ManyAttributesKeepTheirValues) {
  AttributeSet set;
  for (int i = 0; i < 5000; ++i)
    set.add(("n" + std::to_string(i)).c_str(), std::to_string(i * 7).c_str());
  ASSERT_EQ(set.count(), 5000);
  for (int i = 0; i < 5000; i += 499) {
    EXPECT_EQ(set.name(i), "n" + std::to_string(i));
    EXPECT_EQ(set.value(i), std::to_string(i * 7));
  }
  AttributeSet other;
  other.swap(set);
  EXPECT_EQ(set.count(), 0);
  EXPECT_EQ(other.count(), 5000);
}

// A block built in memory the set does not own, over names and values left in a text the
// caller keeps: changed in place, moved out before it grows or changes hands, never freed
// (the sanitizer reports a free of this memory).
TEST(AttributeSet, EmbeddedBlockStaysWithItsOwner) {
  alignas(8) char memory[64];
  char text[] = "a1b22a333";
  // An entry gives where the name starts, the name's length and the value's length, with the value
  // right behind the name: {2, 1, 2} is "b" at byte 2 and "22" after it.
  const AttributeSet::Entry entries[] = {{0, 1, 1}, {2, 1, 2}, {5, 1, 3}};
  ASSERT_LE(AttributeSet::embeddedSize(3, 0), sizeof memory);
  AttributeSet set;
  set.assignInPlace(memory, text, entries, 3);
  EXPECT_EQ(serialized(set), " a=\"1\" b=\"22\" a=\"333\"");
  set.remove("a");
  EXPECT_EQ(serialized(set), " b=\"22\"");
  AttributeSet other;
  other.add("c", "4");
  // The swap has to move b out of the lent memory, since other would otherwise read the bytes
  // overwritten below.
  set.swap(other);
  EXPECT_EQ(serialized(set), " c=\"4\"");
  // What moved out no longer depends on the memory or the text.
  std::memset(memory, 'x', sizeof memory);
  std::memset(text, 'x', sizeof text - 1);
  EXPECT_EQ(serialized(other), " b=\"22\"");

  char text2[] = "a1b22";
  AttributeSet growing;
  growing.assignInPlace(memory, text2, entries, 1);
  growing.add("d", "5");
  std::memset(memory, 'y', sizeof memory);
  std::memset(text2, 'y', sizeof text2 - 1);
  EXPECT_EQ(serialized(growing), " a=\"1\" d=\"5\"");
  AttributeSet cleared;
  // text2 holds only filler by now; this part looks at nothing but the count after clear.
  cleared.assignInPlace(memory, text2, entries, 2);
  cleared.clear();
  EXPECT_EQ(cleared.count(), 0);
}

} // namespace
} // namespace tessaryxml
