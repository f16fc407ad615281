/*
 * Checks StringBuffer as growable text that may also hold zero bytes, with a terminator kept after
 * the last one. One group of tests fixes capacity and growth step after construction and after the
 * adding calls, since those numbers differ from call to call. The others run editing, escaping,
 * comparing and splitting over small tables of input and expected output. Null and empty
 * arguments, and text that points into the buffer itself, are covered as ordinary input.
 */
#include "tessaryxml/base/string_buffer.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

std::string text(const StringBuffer& sb) {
  // Built from the stored length, so zero bytes inside the text are compared too.
  return std::string(sb.getString(), sb.getSize());
}

TEST(StringBuffer, ConstructorsSetCapacityAndStep) {
  struct Case {
    const char* name;
    StringBuffer sb;
    int32_t capacity, step, length;
  };
  const char16_t wide[] = u"h\u00e9";
  // Three bytes of text take capacity 4, one being for the terminator; the wide text is also 3
  // bytes, as its second character needs two in UTF-8. A step of 0 falls back to 200.
  Case cases[] = {
      {"default", StringBuffer(), 200, 200, 0},
      {"step", StringBuffer(2000), 2000, 2000, 0},
      {"step 0", StringBuffer(0), 200, 200, 0},
      {"text", StringBuffer("abc"), 4, 200, 3},
      {"null text", StringBuffer(static_cast<const char*>(nullptr)), 4, 200, 0},
      {"wide", StringBuffer(wide), 4, 200, 3},
      {"bytes", StringBuffer("a\0b", 3, 120), 4, 120, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sb.capacity(), c.capacity);
    EXPECT_EQ(c.sb.growthStep(), c.step);
    EXPECT_EQ(c.sb.getSize(), c.length);
    // The terminator must be there even for binary content, where the length decides and not the
    // first zero.
    EXPECT_EQ(c.sb.getString()[c.length], 0);
  }
  EXPECT_EQ(text(StringBuffer(wide)), "h\xC3\xA9");
}

TEST(StringBuffer, GrowsByHalvedCapacityStep) {
  StringBuffer sb;
  struct Step {
    int32_t length, capacity, step;
  };
  // Growth happens when the 200th, 400th and 600th byte arrive.
  const Step expected[] = {{199, 200, 200}, {200, 400, 200}, {399, 400, 200},
                           {400, 600, 300}, {599, 600, 300}, {600, 900, 450}};
  int32_t n = 0;
  // n carries on from row to row, so the buffer is filled further and not started afresh.
  for (const Step& s : expected) {
    while (n < s.length) {
      sb.appendChar('x');
      ++n;
    }
    SCOPED_TRACE(s.length);
    // At 199 bytes the terminator takes the last place, so one more byte forces growth. The new
    // step is half the new capacity: 600 gives 300, and the next growth reaches 900.
    EXPECT_EQ(sb.capacity(), s.capacity);
    EXPECT_EQ(sb.growthStep(), s.step);
  }
}

// Adding "xy" with append gives 3 + 2 + 1 + 200 = 206, while appendBytes gives 205. The three
// append calls then set the step to half the new capacity, rounded down, so 205 gives 102;
// prependText and ensureCapacity leave it at 200.
TEST(StringBuffer, EachAddingOperationGrowsByItsOwnRule) {
  // From "abc": length 3, capacity 4, step 200.
  struct Case {
    const char* name;
    void (*add)(StringBuffer&);
    int32_t capacity, step;
  };
  const Case cases[] = {
      {"appendChar", [](StringBuffer& sb) { sb.appendChar('x'); }, 204, 102},
      {"append", [](StringBuffer& sb) { sb.append("xy"); }, 206, 103},
      {"appendBytes", [](StringBuffer& sb) { sb.appendBytes("xy", 2); }, 205, 102},
      {"prependText", [](StringBuffer& sb) { sb.prependText("xy"); }, 206, 200},
      {"ensureCapacity", [](StringBuffer& sb) { sb.ensureCapacity(5); }, 209, 200},
      {"ensureCapacity fits", [](StringBuffer& sb) { sb.ensureCapacity(0); }, 4, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringBuffer sb("abc");
    c.add(sb);
    EXPECT_EQ(sb.capacity(), c.capacity);
    EXPECT_EQ(sb.growthStep(), c.step);
    EXPECT_EQ(sb.getString()[sb.getSize()], 0);
  }
}

TEST(StringBuffer, LargeBuffersGrowGeometrically) {
  StringBuffer sb;
  int reallocations = 0;
  int32_t capacity = sb.capacity();
  for (int i = 0; i < 20 * 1000 * 1000; ++i) {
    sb.appendChar(static_cast<char>(i));
    if (sb.capacity() != capacity) {
      capacity = sb.capacity();
      ++reallocations;
    }
  }
  // A fixed 500000-byte step would need about 40 growths past 1 MB alone.
  EXPECT_LT(reallocations, 40);
  // The step stops at 500000, so for large buffers the capacity must rise by more than the step to
  // stay under 40 growths.
  EXPECT_EQ(sb.growthStep(), 500000);
  EXPECT_LT(sb.getSize(), sb.capacity());
}

TEST(StringBuffer, AppendKeepsTerminatorAndBinaryBytes) {
  StringBuffer sb;
  sb.append(nullptr);
  sb.append("");
  EXPECT_EQ(sb.getSize(), 0);
  sb.appendBytes("a\0b", 3);
  // A null source is ignored whatever the length, and so is a length of 0.
  sb.appendBytes(nullptr, 5);
  sb.appendBytes("zz", 0);
  sb.appendInt(-42);
  EXPECT_EQ(text(sb), std::string("a\0b-42", 6));
  EXPECT_EQ(sb.getString()[sb.getSize()], 0);
  StringBuffer other("!");
  sb.appendBuffer(other);
  sb.appendWide(u"\u20ac");
  sb.appendWide(nullptr);
  // Six bytes, then "!", then the euro sign, which is three bytes in UTF-8: 10 in total.
  EXPECT_EQ(text(sb), std::string("a\0b-42!\xE2\x82\xAC", 10));
}

TEST(StringBuffer, PrependAndSetStringAcceptTheirOwnText) {
  StringBuffer sb("world");
  sb.prependText("hello ");
  EXPECT_EQ(text(sb), "hello world");
  // The argument points into the text that has to be shifted to make room, so it must be saved or
  // adjusted before the move.
  sb.prependText(sb.getString() + 6);
  EXPECT_EQ(text(sb), "worldhello world");
  // The source is the tail of the same buffer; clearing the text before copying would lose it.
  sb.setString(sb.getString() + 5);
  EXPECT_EQ(text(sb), "hello world");
  sb.setString(nullptr);
  EXPECT_EQ(text(sb), "");
}

TEST(StringBuffer, HexDumpGroupsAndBreaksLines) {
  StringBuffer sb;
  const unsigned char three[] = {0x00, 0xAB, 0xFF};
  sb.appendHexDump(three, 3);
  // Bytes are grouped in pairs with a space after each pair, so the odd third byte stands alone.
  EXPECT_EQ(text(sb), "00AB FF");
  unsigned char sixteen[17];
  for (int i = 0; i < 17; ++i)
    sixteen[i] = static_cast<unsigned char>(i);
  sb.clear();
  sb.appendHexDump(sixteen, 17);
  // The line break comes after 16 bytes and follows the space of the last pair, hence " \n".
  EXPECT_EQ(text(sb), "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F \n10");
}

TEST(StringBuffer, SystemMessageTrimsTheWholeBuffer) {
  StringBuffer sb("  Error: ");
  sb.appendSystemMessage(ENOENT);
  // The trim covers text that was there before: the two leading spaces go, while the one after the
  // colon is now inside the text and stays.
  EXPECT_EQ(text(sb), std::string("Error: ") + std::strerror(ENOENT));
}

TEST(StringBuffer, DetachHandsOverTheBlock) {
  StringBuffer sb(50);
  sb.append("payload");
  int32_t length = 0;
  // The block passes to the caller. The buffer goes back to an empty one with its starting
  // capacity of 50 and can be used again.
  CharBlock block = sb.detachData(&length);
  EXPECT_EQ(length, 7);
  EXPECT_STREQ(block.get(), "payload");
  EXPECT_EQ(sb.getSize(), 0);
  EXPECT_EQ(sb.capacity(), 50);
  sb.append("again");
  EXPECT_EQ(text(sb), "again");
}

TEST(StringBuffer, ReplaceAllAndFirst) {
  struct Case {
    const char* input;
    const char* find;
    const char* replacement;
    int32_t count;
    const char* output;
  };
  // Matches are found from left to right and do not overlap: "aaa" has one "aa", which leaves
  // "ba". Inserted text is not searched again, or "&" would match inside its own "&amp;". A null
  // replacement deletes, and an empty or null search text matches nothing.
  const Case cases[] = {
      {"aaa", "aa", "b", 1, "ba"},     {"a-b-c", "-", nullptr, 2, "abc"},
      {"abc", "x", "y", 0, "abc"},     {"abc", "", "y", 0, "abc"},
      {"abc", nullptr, "y", 0, "abc"}, {"<a&b>", "&", "&amp;", 1, "<a&amp;b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    StringBuffer sb(c.input);
    EXPECT_EQ(sb.replaceAll(c.find, c.replacement), c.count);
    EXPECT_EQ(text(sb), c.output);
  }
  StringBuffer sb("one two two");
  EXPECT_TRUE(sb.replaceFirst("two", "three"));
  EXPECT_EQ(text(sb), "one three two");
  EXPECT_TRUE(sb.replaceFirst("three ", nullptr));
  EXPECT_EQ(text(sb), "one two");
  EXPECT_FALSE(sb.replaceFirst("four", "x"));
  EXPECT_FALSE(sb.replaceFirst("", "x"));
}

TEST(StringBuffer, ReplaceAllOnLargeTextIsOnePass) {
  std::string big(2000000, 'a');
  StringBuffer sb(big.c_str());
  // The text doubles while being replaced. Moving the tail for each of the 2000000 matches would
  // take time that grows with the square of the length.
  EXPECT_EQ(sb.replaceAll("a", "bc"), 2000000);
  EXPECT_EQ(sb.getSize(), 4000000);
  EXPECT_EQ(sb.charAt(3999999), 'c');
}

TEST(StringBuffer, RemovalOperations) {
  StringBuffer sb("a,b,,c");
  // Starts at index 3, so the commas at 3 and 4 go and the one at index 1 stays.
  sb.removeCharFrom(',', 3);
  EXPECT_EQ(text(sb), "a,bc");
  sb.removeCharFrom(',', 99);
  sb.removeChar(',');
  EXPECT_EQ(text(sb), "abc");
  sb.removeRange(1, 1);
  EXPECT_EQ(text(sb), "ac");
  // A range that does not fit is refused whole rather than shortened, unlike chopEnd below, which
  // empties the text when asked for too much.
  sb.removeRange(1, 2); // past the end: nothing
  sb.removeRange(2, 0); // start at the length: nothing
  EXPECT_EQ(text(sb), "ac");
  sb.chopEnd(1);
  EXPECT_EQ(text(sb), "a");
  sb.chopEnd(5);
  EXPECT_EQ(text(sb), "");
  // The text is empty by now, so there is nothing to replace.
  sb.replaceChar('x', 'y');
  StringBuffer r("x.x");
  r.replaceChar('x', 'y');
  EXPECT_EQ(text(r), "y.y");
}

TEST(StringBuffer, TrimStripAndCase) {
  struct Case {
    const char* input;
    const char* trimmed;
  };
  const Case cases[] = {{" \t\r\n \n", ""}, {" a b ", "a b"}, {"x", "x"}, {"", ""}};
  for (const Case& c : cases) {
    StringBuffer sb(c.input);
    sb.trim();
    EXPECT_EQ(text(sb), c.trimmed) << c.input;
  }
  // The literal is split before the b, which would otherwise be read as part of the hex escape.
  StringBuffer sb(std::string("a\x01\t\n\r\x7f\x80\x1f"
                              "b")
                      .c_str());
  sb.stripControlChars();
  // Bytes 01 and 1F are removed; tab, line feed and carriage return stay, and so do 7F and 80.
  EXPECT_EQ(text(sb), "a\t\n\r\x7f\x80"
                      "b");
  StringBuffer mixed("AbC\xC9z");
  mixed.toLower();
  // Only ASCII letters change case; byte C9 is left alone, so UTF-8 sequences are not damaged.
  EXPECT_EQ(text(mixed), "abc\xC9z");
}

TEST(StringBuffer, XmlEscapes) {
  StringBuffer a("<a href=\"x\">&amp;</a>");
  a.xmlEscape();
  // An existing "&amp;" is escaped again to "&amp;amp;", so calling this twice on one text changes
  // it twice.
  EXPECT_EQ(text(a), "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;");
  StringBuffer b("\"a<b\"");
  b.xmlEscapeText();
  // The form for element text leaves quotes as they are and still escapes "<".
  EXPECT_EQ(text(b), "\"a&lt;b\"");
}

TEST(StringBuffer, StripDirectoryKeepsTheFileName) {
  struct Case {
    const char* input;
    const char* output;
  };
  // Must outlive the table, which holds a pointer into this string.
  const std::string longPath = std::string(300, 'd') + "/file.txt";
  const Case cases[] = {{"C:\\a\\b.xml", "b.xml"},
                        {"/home/u/x.dat", "x.dat"},
                        {"a/b\\c", "c"},
                        {"plain.txt", "plain.txt"},
                        {"dir/", ""},
                        {longPath.c_str(), "file.txt"}};
  for (const Case& c : cases) {
    StringBuffer sb(c.input);
    sb.stripDirectory();
    // The cut is after the last separator of either kind, so "a/b\\c" gives "c" and "dir/" gives
    // an empty name.
    EXPECT_EQ(text(sb), c.output) << c.input;
  }
}

TEST(StringBuffer, Comparisons) {
  StringBuffer empty;
  StringBuffer abc("abc");
  // Null compares equal to an empty buffer, and to no other.
  EXPECT_TRUE(empty.equals(nullptr));
  EXPECT_FALSE(abc.equals(nullptr));
  EXPECT_TRUE(abc.equals("abc"));
  EXPECT_FALSE(abc.equals("ab"));
  EXPECT_TRUE(abc.equalsNoCase("ABC"));
  EXPECT_TRUE(empty.equalsNoCase(nullptr));
  EXPECT_EQ(abc.compare("abd"), -1);
  EXPECT_EQ(abc.compare("abc"), 0);
  EXPECT_EQ(abc.compare("ab"), 1);
  // 'c' is 63 hex and below E9. As signed chars E9 would be negative and the result would turn to
  // 1.
  EXPECT_EQ(abc.compare("ab\xE9"), -1); // bytes compare unsigned
  EXPECT_TRUE(abc.contains("bc"));
  EXPECT_FALSE(abc.contains(nullptr));
  EXPECT_TRUE(abc.containsNoCase("BC"));
  EXPECT_FALSE(abc.containsNoCase(nullptr));
  // An index outside the text gives 0 instead of reading memory, also at the length itself.
  EXPECT_EQ(abc.charAt(-1), 0);
  EXPECT_EQ(abc.charAt(3), 0);
  EXPECT_EQ(abc.charAt(2), 'c');
  EXPECT_EQ(abc.lastChar(), 'c');
  EXPECT_EQ(empty.lastChar(), 0);
}

TEST(StringBuffer, SplitHonoursQuotesAndEscapes) {
  struct Case {
    const char* input;
    const char* delimiters;
    bool quotes, escapes;
    std::vector<std::string> pieces;
  };
  // Each character of the delimiter text splits by itself, so "\r\n" leaves an empty piece between
  // its two. Quotes and backslashes protect a delimiter when enabled but stay in the piece, and an
  // escaped backslash does not protect the comma after it. Empty input gives no pieces at all.
  const Case cases[] = {
      {"a\r\nb", "\r\n", false, false, {"a", "", "b"}},
      {",a,", ",", false, false, {"", "a", ""}},
      {"a,\"b,c\",d", ",", true, false, {"a", "\"b,c\"", "d"}},
      {"a\\,b,c", ",", false, true, {"a\\,b", "c"}},
      {"a\\\\,b", ",", false, true, {"a\\\\", "b"}},
      {"\"x,y\"", ",", false, false, {"\"x", "y\""}},
      {"", ",", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ExtPtrArray<StringBuffer> out;
    StringBuffer(c.input).split(out, c.delimiters, c.quotes, c.escapes);
    // Fatal, because the loop below indexes both lists by this count.
    ASSERT_EQ(out.getSize(), static_cast<int32_t>(c.pieces.size()));
    for (int32_t i = 0; i < out.getSize(); ++i)
      EXPECT_EQ(text(*out[i]), c.pieces[i]);
    // The pieces are separate heap objects that belong to the caller, so the array has to delete
    // them.
    out.deleteAll();
  }
}

TEST(StringBuffer, IntToTextReusesOneBuffer) {
  const char* a = intToText(12);
  EXPECT_STREQ(a, "12");
  const char* b = intToText(-2147483647 - 1);
  // Both calls return the same address, so the second overwrites the first; a result must be used
  // or copied before the next call.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(b, "-2147483648");
}

TEST(StringBuffer, CopiesAreIndependent) {
  StringBuffer a("one");
  StringBuffer b(a);
  b.append("two");
  // After the assignment a has its own copy, so appending to it leaves b at "onetwo".
  a = b;
  a.append("three");
  EXPECT_EQ(text(b), "onetwo");
  EXPECT_EQ(text(a), "onetwothree");
  // The serial number belongs to the object and is not taken over by copying.
  EXPECT_NE(a.serialNumber(), b.serialNumber());
}

} // namespace
} // namespace tessaryxml
