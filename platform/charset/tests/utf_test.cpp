/*
 * Checks the UTF-8 and UTF-16LE converters from both ends: tables of hand-written expected
 * results, and random texts compared with slow one-character conversions. The table and round-trip
 * tests go through decode and encode, which call the appending functions and so let them size the
 * output. The random tests call the raw converters on buffers they size themselves, first by the
 * worst-case bound and then by the exact count. The random generators have fixed seeds, so a
 * failing round number points to the same input on every run.
 */
#include "platform/charset/utf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace charset {
namespace {

std::u16string decode(const std::string& utf8) {
  std::string bytes;
  appendUtf8AsUtf16le(utf8.data(), utf8.size(), bytes);
  std::u16string units(bytes.size() / 2, u'\0');
  // Each byte goes through unsigned char before it is combined, because where char is signed a
  // byte such as 0xAC would widen to a negative number and set the whole high half. Bytes AC 20
  // give 0xAC | 0x20 << 8 = 0x20AC.
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return units;
}

// The conversions one character at a time, as the codec's rules say, without its fast paths.
std::u16string referenceDecode(const std::string& utf8) {
  std::u16string units;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = p + utf8.size();
  while (p < end) {
    uint32_t cp = *p;
    if (cp < 0x80) {
      ++p;
    } else {
      // This is the same sequence decoder the converter uses, so a comparison with this function
      // tests the ASCII paths and the stepping between them. How ill-formed bytes are split is
      // pinned by the table in ReplacesEachMaximalIllFormedSubpart instead.
      p += decodeUtf8Sequence(p, end, cp);
    }
    if (cp >= 0x10000) {
      // The 20 bits left after taking off 0x10000 are split ten and ten. For U+1F600 that leaves
      // 0xF600, whose top bits 0x3D give 0xD83D and whose low bits 0x200 give 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return units;
}

// Shares no code with the converter, so it also checks the pairing of surrogates and the choice of
// length.
std::string referenceEncode(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A high surrogate pairs only with a low one directly after it, and the ++i below then
      // consumes that unit. Otherwise one unit alone is replaced and the next is read afresh, so
      // D83D D83D DE00 gives U+FFFD and then U+1F600.
      if (cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
      else
        cp = kReplacementCharacter;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // For U+20AC the three parts are 0x2, 0x02 and 0x2C, giving E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Writes the low byte first whatever the machine's own order, and keeps unpaired surrogates as
// they are so that they reach the converter.
std::string bytesOf(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

std::u16string unitsOf(const std::vector<char>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return units;
}

std::string encode(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  std::string out;
  appendUtf16leAsUtf8(bytes.data(), bytes.size(), out);
  return out;
}

// One U+FFFD stands for the longest prefix that could still have begun a character, not for each
// byte. E2 82 before a letter gives one, while E0 80 80 gives three, since 80 cannot follow E0 and
// each byte then fails alone.
TEST(Utf8ToUtf16, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string units;
  };
  // Some literals are split before "A" because A is a hex digit and would otherwise be read as
  // part of the \x escape. The text with a zero inside needs its length given, or it would end at
  // the zero.
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"byte-order mark kept",
       "\xEF\xBB\xBF"
       "A",
       u"\uFEFFA"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"surrogate encoded", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F5 and above", "\xF5\xFE\xFF", u"\uFFFD\uFFFD\uFFFD"},
      {"cut by the end", "a\xE2\x82", u"a\uFFFD"},
      {"cut by ascii",
       "\xE2\x82"
       "A",
       u"\uFFFDA"},
      {"cut four-byte then lead", "\xF0\x9F\x98\xC3\xA9", u"\uFFFD\u00E9"},
      {"largest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.utf8), c.units);
  }
}

TEST(Utf8ToUtf16, AsciiRunsAroundOtherCharacters) {
  // Exercises the eight-byte path at every offset of a non-ASCII character.
  for (size_t at = 0; at < 24; ++at) {
    std::string utf8(24, 'x');
    // Two bytes replace one, so the input is 25 bytes long but still 24 units. With the character
    // at 0, the 23 bytes after it make one step of sixteen and a tail of seven; with it at 20, a
    // whole step comes before it.
    utf8.replace(at, 1, "\xC3\xA9");
    std::u16string expected(24, u'x');
    expected[at] = u'\u00E9';
    SCOPED_TRACE(at);
    EXPECT_EQ(decode(utf8), expected);
  }
}

TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::u16string units;
    std::string utf8;
  };
  // The widths case sits on the edges of the three-byte form: U+0800 is the first character to
  // need three bytes and U+FFFF the last before four.
  const Case cases[] = {
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"lone low", u"\xDE00z", "\xEF\xBF\xBDz"},
      {"high then letter", u"\xD83Dz", "\xEF\xBF\xBDz"},
      {"two highs then low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"widths", u"A\u00E9\u0800\uFFFF", "A\xC3\xA9\xE0\xA0\x80\xEF\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.units), c.utf8);
  }
}

TEST(Utf16ToUtf8, IgnoresAnOddLastByte) {
  std::string out;
  // Three bytes hold 3 / 2 = 1 whole unit, 41 00, so the B is never read.
  appendUtf16leAsUtf8("A\0B", 3, out);
  EXPECT_EQ(out, "A");
}

TEST(Utf8Utf16, EveryScalarValueRoundTrips) {
  std::u16string units;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values: a lone one would come back as U+FFFD and break the round
    // trip.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = encode(units);
  EXPECT_EQ(decode(utf8), units);
}

TEST(Utf8Utf16, OutputsStayWithinTheStatedBounds) {
  // Buffers of exactly the bound: AddressSanitizer sees any write past them.
  std::mt19937 random(7);
  // Continuation bytes, lead bytes and bytes that are never valid are mixed with one letter, so
  // that nearly every text holds sequences that are cut short or ill-formed.
  const std::string alphabet = "a\x80\xBF\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF";
  for (int round = 0; round < 2000; ++round) {
    // The length runs from 0 to 39, so empty input is covered too.
    std::string in(random() % 40, '\0');
    for (char& c : in)
      c = alphabet[random() % alphabet.size()];
    std::vector<char> out16(maxUtf16BytesForUtf8(in.size()));
    const size_t written16 = utf8ToUtf16le(in.data(), in.size(), out16.data());
    // Stops the test on failure, because the next conversion reads written16 bytes from this
    // buffer.
    ASSERT_LE(written16, out16.size());
    // The bound is taken from the bytes really written, not from the larger size of out16.
    std::vector<char> out8(maxUtf8BytesForUtf16(written16));
    ASSERT_LE(utf16leToUtf8(out16.data(), written16, out8.data()), out8.size());
  }
}

// Random texts with runs of ASCII of every length around the sixteen-wide steps, broken by
// characters of every UTF-8 length, ill-formed bytes and (in UTF-16) surrogates paired and
// unpaired, at every position and at both ends. Each direction must give what one character
// at a time gives, and the counts must be its exact size: the outputs are made to measure, so
// AddressSanitizer sees a write past them.
TEST(Utf8Utf16, FastPathsMatchCharacterByCharacterAtEveryLength) {
  std::mt19937 random(11);
  // The last piece is built by count because the literal "\0" would convert to an empty string.
  const std::vector<std::string> pieces8 = {
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xC3",
      "\xE2\x82", "\xF0\x9F\x98", "\xED\xA0\x80",     "\xFF", std::string(1, '\0')};
  // Pieces can meet when the run between them is empty: D800 followed by DC00 becomes the pair for
  // U+10000. The expected text is therefore worked out from the whole string, never piece by
  // piece.
  const std::vector<std::u16string> pieces16 = {u"\u00E9", u"\u20AC", u"\U0001F600",
                                                u"\xD800", u"\xDC00", u"\xDBFF\xDBFF",
                                                u"\u07FF", u"\u0800", std::u16string(1, u'\0')};
  for (int round = 0; round < 3000; ++round) {
    std::string utf8;
    std::u16string utf16;
    const int parts = static_cast<int>(random() % 6);
    // There is one more run than there are pieces, and a run may be empty, so a text can begin or
    // end with either. With parts at 0 it is pure ASCII or empty.
    for (int k = 0; k <= parts; ++k) {
      const size_t run = random() % 40;
      for (size_t i = 0; i < run; ++i) {
        const char c = static_cast<char>('a' + random() % 26);
        utf8 += c;
        utf16 += static_cast<char16_t>(c);
      }
      if (k < parts) {
        // The two pieces are drawn independently, so utf8 and utf16 share their letters but are
        // different texts, and each is checked only against its own reference.
        utf8 += pieces8[random() % pieces8.size()];
        utf16 += pieces16[random() % pieces16.size()];
      }
    }
    SCOPED_TRACE(round);

    std::vector<char> out16(utf16BytesForUtf8(utf8.data(), utf8.size()));
    // A count that is too small would already have let the converter write past the buffer; one
    // that is too large shows up here as a mismatch.
    ASSERT_EQ(utf8ToUtf16le(utf8.data(), utf8.size(), out16.data()), out16.size());
    EXPECT_EQ(unitsOf(out16), referenceDecode(utf8));

    const std::string in16 = bytesOf(utf16);
    std::vector<char> out8(utf8BytesForUtf16le(in16.data(), in16.size()));
    ASSERT_EQ(utf16leToUtf8(in16.data(), in16.size(), out8.data()), out8.size());
    EXPECT_EQ(std::string(out8.begin(), out8.end()), referenceEncode(utf16));
  }
}

} // namespace
} // namespace charset
