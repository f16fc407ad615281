// The export list's texts: a row in each of the eight formats, and the
// clipboard's table with its prefixes, comment blocks and padded fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "huewright/lists/export_text.h"

namespace huewright {
namespace {

// Pins the exact text that exportRowText gives for a single colour and exportClipboardText gives
// for a whole table of names and colours. Both take the one constant converter declared here, so
// the tests share no changing state and can run in any order. Most expectations are spelled out as
// literal strings, while the width test measures the lines of a mixed table instead. Both
// functions return an optional, and a format number outside the known range must yield no value.
const ColorConverter cc;

TEST(ExportRowText, EachFormatWritesItsNotation) {
  struct Case {
    RGBLong colour;
    int16_t format;
    const char* text;
  };
  // The lowest byte is red and the highest blue: 0x0080FF has red 0xFF, green 0x80 and blue 0,
  // hence 255, 128, 0. HTML reverses the bytes to #FF8000, while decimal keeps the number as it
  // stands, 33023.
  const Case cases[] = {
      {0x0080FF, fmtRGB, "255, 128, 0"},
      {0x0080FF, fmtHSB, "30, 100, 100"},
      {0x0080FF, fmtCMYK, "C:0 M:50 Y:100 K:0"},
      {0x0080FF, fmtAmpHex, "&H000080FF"},
      {0x0080FF, fmtColorref, "0x000080FF"},
      {0x0080FF, fmtJava, "java.awt.Color(255, 128, 0);"},
      {0x0080FF, fmtHTML, "#FF8000"},
      {0x0080FF, fmtDecimal, "33023"},
      {0xFF0000, fmtHTML, "#0000FF"},
      {0xFF0000, fmtAmpHex, "&H00FF0000"},
      {0xFF0000, fmtDecimal, "16711680"},
      {0x000A0B, fmtHTML, "#0B0A00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exportRowText(cc, c.colour, c.format), std::optional<std::string>(c.text));
  }
  // The count is one past the last valid format, so this and -1 probe both ends of the range.
  EXPECT_EQ(exportRowText(cc, 0x0080FF, kExportFormatCount), std::nullopt);
  EXPECT_EQ(exportRowText(cc, 0x0080FF, -1), std::nullopt);
}

TEST(ExportClipboardText, LaysOutOneEntryInEveryFormat) {
  const std::vector<std::string> names = {"Sun"};
  const std::vector<RGBLong> colours = {0x0080FF};
  struct Case {
    int16_t format;
    std::string text;
  };
  // Unlike the single row's &H000080FF, the table writes &H80FF without leading zeros. The padding
  // for RGB is 8 because 3 for the name, 8, 11 for the value and 1 closing space make 23, the
  // name's length plus 20.
  const Case cases[] = {
      {fmtRGB, "Sun" + std::string(8, ' ') + "255, 128, 0 \r\n"},
      {fmtHSB, "Sun" + std::string(7, ' ') + "30, 100, 100 \r\n"},
      {fmtCMYK, "Sun" + std::string(10, ' ') + "C:0 M:50 Y:100 K:0 \r\n"},
      {fmtAmpHex, "' Sun" + std::string(13, ' ') + "&H80FF \r\n"},
      {fmtColorref, "// Sun" + std::string(10, ' ') + "COLORREF color0 = 0x000080FF; \r\n"},
      {fmtJava, "/*\r\n* Sun" + std::string(11, ' ') +
                    "java.awt.Color col0= new java.awt.Color(255, 128, 0); \r\n*/\r\n"},
      {fmtHTML, "<!--\r\nSun" + std::string(12, ' ') + "#FF8000 \r\n-->\r\n"},
      {fmtDecimal, "Sun" + std::string(14, ' ') + "33023 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(exportClipboardText(cc, names, colours, 1, c.format), c.text);
  }
}

TEST(ExportClipboardText, EveryLineHasTheSameWidthWithTheValueRightAligned) {
  // The ü takes two bytes in UTF-8, so padding counted in bytes would leave that line one
  // character short. The fifth colour has no name and must not appear, since the count passed is
  // 4.
  const std::vector<std::string> names = {"", "Sky blue", "Red", "Grün"};
  const std::vector<RGBLong> colours = {0, 0xFF8000, 0x0000FF, 0x00FF00, 0x123456};
  for (int16_t format = fmtRGB; format <= fmtDecimal; ++format) {
    SCOPED_TRACE(format);
    const std::string text = *exportClipboardText(cc, names, colours, 4, format);
    // The 8 is the length of "Sky blue", the longest name; the rest is the format's value field.
    // Line prefixes come on top of this width.
    const size_t width = 8 + (format == fmtCMYK       ? 29
                              : format == fmtColorref ? 40
                              : format == fmtJava     ? 65
                                                      : 20);
    const std::string prefix = format == fmtAmpHex     ? "' "
                               : format == fmtColorref ? "// "
                               : format == fmtJava     ? "* "
                                                       : "";
    size_t start = format == fmtJava ? 4 : format == fmtHTML ? 6 : 0;
    for (size_t i = 0; i < 4; ++i) {
      const size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(start, end - start);
      EXPECT_EQ(characterCount(line), prefix.size() + width) << line;
      EXPECT_EQ(line.substr(0, prefix.size() + names[i].size()), prefix + names[i]);
      EXPECT_EQ(line.back(), ' ');
      // Together with the check above, this allows exactly one space after the value.
      EXPECT_NE(line[line.size() - 2], ' ') << line;
      start = end + 2;
    }
  }
}

TEST(ExportClipboardText, EdgesOfTheTable) {
  // Every name empty: 20 characters a line, the value ending in column 19.
  EXPECT_EQ(*exportClipboardText(cc, {"", ""}, {0xFF, 0xFFFFFF}, 2, fmtRGB),
            std::string(10, ' ') + "255, 0, 0 \r\n" + std::string(6, ' ') + "255, 255, 255 \r\n");
  EXPECT_EQ(*exportClipboardText(cc, {"a", "b"}, {0xFF, 0xFFFFFF}, 2, fmtAmpHex),
            "' a" + std::string(15, ' ') + "&HFF \r\n' b" + std::string(11, ' ') + "&HFFFFFF \r\n");
  struct Empty {
    int16_t format;
    const char* text;
  };
  const Empty empties[] = {
      {fmtRGB, ""},     {fmtAmpHex, ""},           {fmtColorref, ""},
      {fmtDecimal, ""}, {fmtJava, "/*\r\n*/\r\n"}, {fmtHTML, "<!--\r\n-->\r\n"}};
  // The count decides, not the vectors: each holds one element, yet no row is written.
  for (const Empty& e : empties)
    EXPECT_EQ(exportClipboardText(cc, {""}, {0}, 0, e.format), std::optional<std::string>(e.text));
  EXPECT_EQ(exportClipboardText(cc, {"a"}, {0}, 1, kExportFormatCount), std::nullopt);
  // The entry's index numbers the variables.
  std::vector<std::string> names(13, "c");
  std::vector<RGBLong> colours(13, 0);
  const std::string java = *exportClipboardText(cc, names, colours, 13, fmtJava);
  // The two-digit index widens the value to 50 characters, so the padding shrinks to 14 and the
  // line keeps 1 + 65.
  EXPECT_NE(java.find("* c" + std::string(14, ' ') +
                      "java.awt.Color col12= new java.awt.Color(0, 0, 0); \r\n"),
            std::string::npos);
}

} // namespace
} // namespace huewright
