/*
 * Converts UTF-8 text with convertWithSubstitutes and checks what happens to characters the target
 * charset lacks: mode 0 drops them, mode 1 writes their bytes in hex, and mode 2 writes the given
 * substitute. The Utf8Cache passed along remembers the outcome for single characters between
 * calls, so tests inspect it afterwards or fill it beforehand. The last test exercises the cache
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/charset/charset_utf8_cache.h"
#include "tessaryxml/charset/tests/charset_test_support.h"

namespace tessaryxml {
namespace {

// The cache is the caller's, so its contents outlast the converter created here and can be
// examined or reused in a second call.
std::string substitute(const char* target, const std::string& utf8, int mode, Utf8Cache& cache) {
  CharsetConvert converter;
  EXPECT_TRUE(converter.setToCharset(target, nullptr));
  EXPECT_TRUE(converter.setFromCharset("utf-8", nullptr));
  DataBuffer source;
  source.append(utf8.data(), static_cast<uint32_t>(utf8.size()));
  DataBuffer out;
  converter.convertWithSubstitutes(source, out, mode, '?', cache);
  return std::string(reinterpret_cast<const char*>(out.data()), out.getSize());
}

// A new cache per call keeps one case's remembered results, which belong to one target charset,
// from answering for another.
std::string substitute(const char* target, const std::string& utf8, int mode) {
  Utf8Cache cache;
  return substitute(target, utf8, mode, cache);
}

TEST(ConvertWithSubstitutes, TreatsUnconvertibleCharactersByMode) {
  struct Case {
    const char* target;
    std::string in;
    int mode;
    std::string out;
  };
  const Case cases[] = {
      {"iso-8859-1",
       "a\xE2\x82\xAC"
       "b",
       1, "a&#E282AC;b"},
      {"iso-8859-1",
       "a\xE2\x82\xAC"
       "b",
       0, "ab"},
      {"iso-8859-1",
       "a\xE2\x82\xAC"
       "b",
       2, "a?b"},
      {"iso-8859-1", "\xE2\x82\xAC", 0, ""},
      {"iso-8859-1", "\xE2\x82\xAC", 1, "&#E282AC;"},
      {"iso-8859-1", "caf\xC3\xA9", 2, "caf\xE9"},
      {"windows-1252", "\xE6\x97\xA5\xE2\x82\xAC", 2, "?\x80"},
      {"iso-2022-jp", "\xE6\x97\xA5\xC3\xA9", 2, "\x1B$BF|\x1B(B?"},
      {"us-ascii", "", 2, ""},
  };
  // Mode 1 shows the UTF-8 bytes, not the code point: U+20AC gives "&#E282AC;". In the iso-2022-jp
  // case the escape back to ASCII comes before the '?', which would otherwise be read as half of a
  // two-byte character.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " mode " << c.mode);
    EXPECT_EQ(substitute(c.target, c.in, c.mode), c.out);
  }
}

TEST(ConvertWithSubstitutes, KeepsTheOrderOfALongText) {
  std::string in;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // This test comes first, so 264, which satisfies both conditions, counts as unconvertible.
    // Input and expectation grow in the same branch and cannot drift apart.
    if (i % 37 == 5) {
      in += "\xE6\x97\xA5";
      expected += '?';
    } else if (i % 11 == 0) {
      in += "\xC3\xA9";
      expected += '\xE9';
    } else {
      in += static_cast<char>('a' + i % 26);
      expected += static_cast<char>('a' + i % 26);
    }
  }
  EXPECT_EQ(substitute("iso-8859-1", in, 2), expected);
}

TEST(ConvertWithSubstitutes, RemembersEachCharacterTried) {
  Utf8Cache cache;
  // Six bytes is enough for a lookup, because longer results are not kept by the cache.
  uint8_t bytes[6];
  int length = 0;
  EXPECT_EQ(substitute("iso-8859-1", "plain", 0, cache), "plain");
  EXPECT_EQ(cache.lookup(bytesOf("p"), 1, bytes, length), 0); // converted in one call

  // The second character cannot be converted, so the text is handled character by character and
  // both outcomes are remembered: -1 for the failure, 1 with the byte E9 for the success.
  EXPECT_EQ(substitute("iso-8859-1", "\xC3\xA9\xE2\x82\xAC", 0, cache), "\xE9");
  EXPECT_EQ(cache.lookup(bytesOf("\xE2\x82\xAC"), 3, bytes, length), -1);
  EXPECT_EQ(cache.lookup(bytesOf("\xC3\xA9"), 2, bytes, length), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(length)), "\xE9");

  // A character already tried is answered from the cache, not converted again.
  cache.store(bytesOf("\xC3\xA8"), 2, bytesOf("X"), 1);
  // The planted "X" is not what the charset would give, so seeing it proves the cache answered.
  // The unconvertible second character is needed, since text that converts in one call bypasses
  // the cache.
  EXPECT_EQ(substitute("iso-8859-1", "\xC3\xA8\xE2\x82\xAC", 0, cache), "X");
}

TEST(Utf8Cache, StoresTheFirstResultPerCharacter) {
  Utf8Cache cache;
  uint8_t bytes[6];
  int length = -1;
  EXPECT_EQ(cache.lookup(bytesOf("\xE2\x82\xAC"), 3, bytes, length), 0);
  cache.store(bytesOf("\xE2\x82\xAC"), 3, bytesOf("\x80"), 1);
  cache.store(bytesOf("\xE2\x82\xAC"), 3, bytesOf("\x81"), 1);
  cache.markUnconvertible(bytesOf("\xE2\x82\xAC"), 3);
  // lookup returns 1 for a stored result, -1 for a character known to be unconvertible and 0 for
  // one not tried. The first store wins here: neither the later 0x81 nor the mark replaces 0x80.
  EXPECT_EQ(cache.lookup(bytesOf("\xE2\x82\xAC"), 3, bytes, length), 1);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(bytes[0], 0x80);

  cache.markUnconvertible(bytesOf("\xE6\x97\xA5"), 3);
  EXPECT_EQ(cache.lookup(bytesOf("\xE6\x97\xA5"), 3, bytes, length), -1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(cache.lookup(bytesOf("\xE6\x97"), 2, bytes, length), 0); // no prefix matches
  EXPECT_EQ(cache.lookup(bytesOf("\xE6\x97\xA5\x80"), 4, bytes, length), 0);

  // Results beyond six bytes (escape sequences of stateful targets) are not kept.
  cache.store(bytesOf("\xE6\x97\xA6"), 3, bytesOf("\x1B$BF|\x1B(B"), 8);
  // The sequence has 3 + 2 + 3 = 8 bytes, so the character still counts as not tried.
  EXPECT_EQ(cache.lookup(bytesOf("\xE6\x97\xA6"), 3, bytes, length), 0);
}

} // namespace
} // namespace tessaryxml
