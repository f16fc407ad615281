/*
 * Checks how MbStringUtf8 cuts bytes into characters by the lead byte alone, well-formed or not,
 * and how ranges of them are copied out. It also checks the six-byte limit of MbChar and its
 * escapes.
 */
#include "tessaryxml/charset/charset_mbstring.h"

#include <gtest/gtest.h>

#include "tessaryxml/charset/tests/charset_test_support.h"
#include <string>
#include <vector>

namespace tessaryxml {
namespace {

std::vector<std::string> charsOf(const std::string& in) {
  MbStringUtf8 s;
  EXPECT_TRUE(
      s.load(reinterpret_cast<const uint8_t*>(in.data()), static_cast<uint32_t>(in.size())));
  std::vector<std::string> chars;
  MbChar c;
  // The walk ends when charAt refuses an index, and the count is then compared with the number of
  // characters seen.
  for (int32_t i = 0; s.charAt(i, c); ++i)
    chars.emplace_back(reinterpret_cast<const char*>(c.bytes()), static_cast<size_t>(c.count()));
  EXPECT_EQ(static_cast<size_t>(s.charCount()), chars.size());
  return chars;
}

TEST(MbStringUtf8, IndexesByTheLeadByte) {
  using Chars = std::vector<std::string>;
  EXPECT_EQ(charsOf("\xEF\xBB\xBF"
                    "A"),
            Chars{"A"});
  EXPECT_EQ(charsOf("\xEF\xBB"), Chars{"\xEF\xBB"}); // one character, cut to what is there
  // FE can lead no character, so it is skipped and the B after it stands alone.
  EXPECT_EQ(charsOf("A\xFE"
                    "B"),
            (Chars{"A", "B"}));
  EXPECT_EQ(charsOf("\x80"
                    "ab"),
            (Chars{"\x80"
                   "a",
                   "b"})); // a stray byte leads a pair
  EXPECT_EQ(charsOf("\xE2\x82\xAC\xF0\x9F\x98\x80"), (Chars{"\xE2\x82\xAC", "\xF0\x9F\x98\x80"}));
  // The lead byte FC still claims six bytes, the longest form a character can hold here.
  EXPECT_EQ(charsOf("\xFC\x80\x80\x80\x80\x80z"), (Chars{"\xFC\x80\x80\x80\x80\x80", "z"}));
  EXPECT_EQ(charsOf(""), Chars{});

  // A long text is indexed the same.
  std::string many;
  for (int i = 0; i < 1000; ++i)
    many += "\xC3\xA9";
  EXPECT_EQ(charsOf(many).size(), 1000u);
}

TEST(MbStringUtf8, CopiesWholeCharacters) {
  MbStringUtf8 s;
  const std::string in = "a\xC3\xA9\xE2\x82\xAC";
  s.load(reinterpret_cast<const uint8_t*>(in.data()), static_cast<uint32_t>(in.size()));
  ASSERT_EQ(s.charCount(), 3);
  DataBuffer out;
  // With three characters the last index is 2, so both ranges start past the end and copy nothing.
  s.copyChars(3, 1, out);
  s.copyChars(3, 9, out);
  EXPECT_EQ(out.getSize(), 0u);
  // A last index that is too large is cut back to the final character.
  s.copyChars(1, 99, out);
  EXPECT_EQ(text(out), "\xC3\xA9\xE2\x82\xAC");

  MbStringUtf8 cut;
  // E2 announces three bytes but only two are there, so the copy has to stop at the end of the
  // text.
  cut.load(reinterpret_cast<const uint8_t*>("a\xE2\x82"), 3);
  DataBuffer tail;
  cut.copyChars(0, 1, tail);
  EXPECT_EQ(text(tail), "a\xE2\x82"); // nothing past the kept bytes
}

TEST(MbChar, KeepsSixBytesAndWritesEscapes) {
  MbChar c;
  DataBuffer out;
  // A character without bytes writes nothing, not even an empty escape.
  c.appendEscape(out);
  EXPECT_EQ(out.getSize(), 0u);
  const uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  c.set(eight, 8, 9);
  EXPECT_EQ(c.count(), 6);
  EXPECT_EQ(c.tag(), 9);
  c.set(reinterpret_cast<const uint8_t*>("\xE2\x82\xAC"), 3, 0);
  c.appendEscape(out);
  // The escape holds the UTF-8 bytes in hex, not the code point, so U+20AC gives E282AC.
  EXPECT_EQ(text(out), "&#E282AC;");
  c.appendHex(out);
  EXPECT_EQ(text(out), "&#E282AC;E282AC");
}

} // namespace
} // namespace tessaryxml
