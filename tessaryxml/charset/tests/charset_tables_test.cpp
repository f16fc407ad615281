/*
 * Checks the single-byte charset tables against one another, against the sanitizer and against
 * hand-picked cells. Small helpers wrap the decoders and encoders, which write into caller-sized
 * buffers and return the number of bytes written. Decode tables start at byte 0x80 and are indexed
 * by byte - 0x80, while the units of an encode table are indexed by the byte itself. UTF-16 passes
 * through the helpers as little-endian byte pairs.
 */
#include "tessaryxml/charset/charset_tables.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/charset/utf.h"
#include "tessaryxml/charset/charset_sanitize.h"

namespace tessaryxml {
namespace {

const uint32_t kSingleByteCodePages[] = {28591, 28592, 28593, 28594, 28595, 28596,
                                         28597, 28598, 28599, 1250,  1251,  1252,
                                         1253,  1254,  1255,  1256,  1257,  1258};

// Works for the pages listed above, where the numbers over 28590 are the ISO ones: 28597 gives
// "iso-8859-7" and 1252 gives "windows-1252".
std::string nameOf(uint32_t codePage) {
  return codePage > 28590 ? "iso-8859-" + std::to_string(codePage - 28590)
                          : "windows-" + std::to_string(codePage);
}

std::vector<uint8_t> upperHalf() {
  std::vector<uint8_t> bytes;
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  // Index i ends up holding byte 0x80 + i.
  for (int byte = 0x80; byte < 0x100; ++byte)
    bytes.push_back(static_cast<uint8_t>(byte));
  return bytes;
}

std::u16string decode16(uint32_t codePage, const std::vector<uint8_t>& in) {
  // A byte decodes to at most one UTF-16 unit, hence two output bytes per input byte. The page
  // must have a decode table, since the pointer is used unchecked.
  std::vector<uint8_t> out(in.size() * 2);
  const size_t n =
      decodeSingleByteToUtf16(decodeTableFor(codePage)->utf16, in.data(), in.size(), out.data());
  std::u16string units;
  // The low byte comes first: AC 20 gives 0x20AC.
  for (size_t i = 0; i < n; i += 2)
    units.push_back(static_cast<char16_t>(out[i] | out[i + 1] << 8));
  return units;
}

std::string decode8(uint32_t codePage, const std::vector<uint8_t>& in) {
  // A single unit needs up to three bytes in UTF-8, as 0x80 of Windows-1252 does with E2 82 AC.
  std::vector<uint8_t> out(in.size() * 3);
  const size_t n =
      decodeSingleByteToUtf8(*decodeTableFor(codePage), in.data(), in.size(), out.data());
  return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

std::string encode(uint32_t codePage, const std::u16string& units) {
  std::vector<uint8_t> in;
  for (char16_t u : units) {
    in.push_back(static_cast<uint8_t>(u & 0xFF));
    in.push_back(static_cast<uint8_t>(u >> 8));
  }
  // One byte per unit is the upper limit; units without an entry are dropped, so the returned
  // count can be smaller and the string is cut to it.
  std::vector<uint8_t> out(units.size());
  const size_t n =
      encodeUtf16ToSingleByte(*encodeTableFor(codePage), in.data(), in.size(), out.data());
  return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

TEST(CharsetTables, BlankBytesAreExactlyTheSanitizerSets) {
  for (uint32_t codePage : kSingleByteCodePages) {
    SCOPED_TRACE(nameOf(codePage));
    const SingleByteDecodeTable* table = decodeTableFor(codePage);
    ASSERT_NE(table, nullptr);
    std::vector<uint8_t> bytes = upperHalf();
    sanitizeBytesForCodePage(bytes.data(), bytes.size(), nameOf(codePage).c_str(), 0x20);
    for (int byte = 0x80; byte < 0x100; ++byte) {
      SCOPED_TRACE(byte);
      // Both sides use the same index. No byte starts as 0x20, so a blank in the buffer is the
      // sanitizer's work, and the comparison catches a blank missing on either side.
      EXPECT_EQ(table->utf16[byte - 0x80] == 0x20, bytes[byte - 0x80] == 0x20);
    }
  }
}

TEST(CharsetTables, Utf8AndUtf16FormsHoldTheSameCharacters) {
  for (uint32_t codePage : kSingleByteCodePages) {
    SCOPED_TRACE(nameOf(codePage));
    for (int byte = 0x80; byte < 0x100; ++byte) {
      SCOPED_TRACE(byte);
      const std::vector<uint8_t> one = {static_cast<uint8_t>(byte)};
      const std::u16string units = decode16(codePage, one);
      std::string utf8;
      // The expected UTF-8 is built by hand from the UTF-16 form, treating each unit as a whole
      // character. A byte that decodes to nothing leaves it empty, and the UTF-8 decoder must then
      // write nothing too.
      for (char16_t u : units) {
        if (u < 0x80) {
          utf8 += static_cast<char>(u);
        } else if (u < 0x800) {
          utf8 += static_cast<char>(0xC0 | u >> 6);
          utf8 += static_cast<char>(0x80 | (u & 0x3F));
        } else {
          // For 0x20AC the three parts are 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which gives E2 82
          // AC.
          utf8 += static_cast<char>(0xE0 | u >> 12);
          utf8 += static_cast<char>(0x80 | (u >> 6 & 0x3F));
          utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
      }
      EXPECT_EQ(decode8(codePage, one), utf8);
    }
  }
}

TEST(CharsetTables, DecodeTheComponentsOwnCells) {
  struct Case {
    uint32_t codePage;
    uint8_t byte;
    std::u16string units;
    std::string utf8;
  };
  const Case cases[] = {
      {1252, 0x80, u"\u20AC", "\xE2\x82\xAC"},
      {1252, 0x8E, u"\u017D", "\xC5\xBD"},
      {1252, 0x8F, u" ", " "},
      {1254, 0x9F, u"\u0178", "\xC5\xB8"},
      {1254, 0x9E, u" ", " "},
      {28591, 0x85, u" ", " "},
      {28591, 0xE9, u"\u00E9", "\xC3\xA9"},
      {28597, 0xA1, u"\u02BD", "\xCA\xBD"},
      {28597, 0xA4, u" ", " "},
      {28598, 0xAF, u"\u203E", "\xE2\x80\xBE"},
      {28598, 0xFD, u" ", " "},
      {28598, 0xA1, u"", ""},
      {1255, 0xDF, u"", ""},
      {1255, 0xE0, u"\u05D0", "\xD7\x90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " byte " << int(c.byte));
    // The letters on both sides show that a byte without a character vanishes and its neighbours
    // stay: A1 in page 28598 leaves "az", while FD there leaves "a z".
    const std::vector<uint8_t> in = {'a', c.byte, 'z'};
    EXPECT_EQ(decode16(c.codePage, in), u"a" + c.units + u"z");
    EXPECT_EQ(decode8(c.codePage, in), "a" + c.utf8 + "z");
  }
  EXPECT_EQ(kMacArabicToUtf16[0xA5 - 0x80], u'%');
  EXPECT_EQ(kMacArabicToUtf16[0xAC - 0x80], u',');
  EXPECT_EQ(kMacArabicToUtf16[0xC0 - 0x80], u'\u066D');
  EXPECT_EQ(kMacArabicToUtf16[0x80 - 0x80], u'\u00C4');
  // This page is not available through decodeTableFor, which is why the cells above are read from
  // the array directly.
  EXPECT_EQ(decodeTableFor(10004), nullptr);
}

TEST(CharsetTables, EncodeDropsUnitsWithoutAnEntry) {
  // Nothing is written in place of the unit that has no entry, so three units become the two bytes
  // 41 80.
  EXPECT_EQ(encode(1252, u"A\u4E00\u20AC"), "A\x80");
  EXPECT_EQ(encode(1252, u"\u017D\u0178"), "\x8E\x9F");
  EXPECT_EQ(encode(1251, u"\u00E9\u0416"), "\xC6");
  EXPECT_EQ(encode(10007, u"\u00A2\u2202\u00A4\u0410"), "\xA2\xB6\xFF\x80");
  EXPECT_EQ(encode(1250, u"\xD83D\xDE00"), ""); // surrogates have no entry
  EXPECT_EQ(encodeTableFor(28591), nullptr);

  bool notFound = false;
  EXPECT_EQ(QuickConvert::unicodeToByte(u'\u20AC', *encodeTableFor(1252), notFound), 0x80);
  EXPECT_FALSE(notFound);
  EXPECT_EQ(QuickConvert::unicodeToByte(u'\u4E00', *encodeTableFor(1252), notFound), 0);
  EXPECT_TRUE(notFound);
  // A result of 0 is ambiguous by itself: U+0000 encodes to 0 and a missing unit also returns 0.
  // The flag tells them apart, and the call has to reset it, because the previous one left it
  // true.
  EXPECT_EQ(QuickConvert::unicodeToByte(u'\0', *encodeTableFor(1252), notFound), 0);
  EXPECT_FALSE(notFound);
}

TEST(CharsetTables, EncodingFromUtf8MatchesEncodingItsUtf16) {
  // Pieces of well-formed and ill-formed UTF-8, joined at random: the straight path must drop
  // and keep exactly what decoding to UTF-16 first and encoding that would, also when it
  // writes over its own input.
  const std::string pieces[] = {"a",
                                "\xC3\xA9",
                                "\xC5\xBD",
                                "\xD0\x96",
                                "\xE2\x82\xAC",
                                "\xE2\x88\x82",
                                "\xE4\xB8\x80",
                                "\xF0\x9F\x98\x80",
                                "\xEF\xBF\xBD",
                                "\x80",
                                "\xC0\xAF",
                                "\xE0\x80",
                                "\xED\xA0\x80",
                                "\xF4\x90",
                                "\xE2\x82",
                                "\xFF",
                                "0123456789"};
  // The fixed seed gives the same sequence in each run, so a failing round number can be
  // reproduced.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string utf8;
    // Between 0 and 23 pieces are joined, so empty input occurs too, and a truncated piece may
    // meet one that starts with a continuation byte.
    for (int i = static_cast<int>(random() % 24); i > 0; --i)
      utf8 += pieces[random() % std::size(pieces)];
    // Two bytes per input byte are enough: one byte yields at most one unit, and a four-byte
    // sequence yields a surrogate pair of four bytes.
    std::vector<char> units(utf8.size() * 2);
    units.resize(charset::utf8ToUtf16le(utf8.data(), utf8.size(), units.data()));
    size_t characters = 0; // a surrogate pair is one
    for (size_t i = 0; i + 1 < units.size(); i += 2, ++characters) {
      // The high byte is the second of the pair. The cast matters where char is signed, since 0xD8
      // would otherwise be negative and miss the range test.
      const unsigned unit = static_cast<unsigned char>(units[i + 1]);
      // Skips the second half of a pair: the four-byte piece becomes 3D D8 00 DE and counts once.
      if (unit >= 0xD8 && unit <= 0xDB) i += 2;
    }
    for (const SingleByteEncodeTable& table : kEncodeTables) {
      SCOPED_TRACE(testing::Message() << table.codePage << " round " << round);
      std::vector<uint8_t> viaUtf16(units.size() / 2);
      viaUtf16.resize(encodeUtf16ToSingleByte(table, reinterpret_cast<const uint8_t*>(units.data()),
                                              units.size(), viaUtf16.data()));
      std::vector<uint8_t> straight(utf8.size());
      straight.resize(encodeUtf8ToSingleByte(table, reinterpret_cast<const uint8_t*>(utf8.data()),
                                             utf8.size(), straight.data()));
      EXPECT_EQ(straight, viaUtf16);
      // Over its own input, counting what it leaves out.
      std::vector<uint8_t> inPlace(utf8.begin(), utf8.end());
      // A kept character takes one output byte and at least one input byte, so writing never
      // overtakes reading when both share a buffer.
      size_t dropped = 0;
      inPlace.resize(
          encodeUtf8ToSingleByte(table, inPlace.data(), inPlace.size(), inPlace.data(), &dropped));
      EXPECT_EQ(inPlace, viaUtf16);
      // What was not written was dropped. For "a", E2 82 AC and F0 9F 98 80 into Windows-1252,
      // three characters give two bytes, so one is dropped.
      EXPECT_EQ(dropped, characters - viaUtf16.size());
    }
  }
}

TEST(CharsetTables, WindowsPagesRoundTripEveryDefinedByte) {
  for (uint32_t codePage = 1250; codePage <= 1258; ++codePage) {
    SCOPED_TRACE(codePage);
    const SingleByteEncodeTable* table = encodeTableFor(codePage);
    ASSERT_NE(table, nullptr);
    for (int byte = 0x80; byte < 0x100; ++byte) {
      const char16_t unit = table->units[byte];
      // Zero marks a byte the page does not define, and there is nothing to round-trip for it.
      if (unit == 0) continue;
      SCOPED_TRACE(byte);
      EXPECT_EQ(decode16(codePage, {static_cast<uint8_t>(byte)}), std::u16string(1, unit));
      // Encoding must lead back to this very byte, so the check would also fail if a unit stood at
      // two bytes of the upper half.
      EXPECT_EQ(encode(codePage, std::u16string(1, unit)), std::string(1, char(byte)));
    }
  }
}

TEST(SanitizeBytesForCodePage, BlanksTheSetOfTheNamedPage) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"windows-1256", "\x81\x8D", "\x81\x8D"},
      {"ISO-8859-3", "a\xA5\xA6", "a \xA6"},
      {"windows-1252", "\x8E\x8F\x80", "\x8E \x80"},
      {"Windows-1254", "\x9E\x9F", " \x9F"},
      {"iso-8859-1", "\x80\x9F\xA0", "  \xA0"},
      {"iso-8859-0", "\x80", "\x80"},
      {"windows-1259", "\x81", "\x81"},
      {"iso-8859-15", "\x80", "\x80"},
      {"utf-8", "\x80", "\x80"},
  };
  // Letter case in the name does not matter, and a name without a blank set leaves the bytes
  // alone. "iso-8859-15" must not be mistaken for "iso-8859-1", which would blank 0x80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.in;
    const size_t replaced = sanitizeBytesForCodePage(reinterpret_cast<uint8_t*>(bytes.data()),
                                                     bytes.size(), c.name, 0x20);
    EXPECT_EQ(bytes, c.out);
    // No input contains a blank to begin with, so the positions that differ are exactly the
    // replaced ones, and their number must equal the returned count.
    size_t changed = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
      changed += bytes[i] != c.in[i];
    EXPECT_EQ(replaced, changed);
  }
}

} // namespace
} // namespace tessaryxml
