/*
 * Checks how a colour is written as text in each export format. The format is read from the global
 * exportListState rather than passed, so a test sets it before calling colorToExportText and the
 * fixture puts it back afterwards.
 */
#include "huewright/colour/color_text.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace huewright {
namespace {

class ColorText : public testing::Test {
protected:
  // Runs after a failed test as well, so a format left by one test cannot reach the next.
  void TearDown() override { exportListState.exportFormat = fmtRGB; }
};

TEST_F(ColorText, EightFormatsOfTheWorkedExample) {
  // Indexed by format number, so the order must follow the format constants. The &H and 0x forms
  // put blue first (B5B081), while the HTML form puts red first (81B0B5).
  const char* const expected[] = {
      "Red: 129 Green: 176 Blue: 181",
      "Hue: 186 Sat: 29 Brt: 71",
      "C:20 M:2 Y:0 K:29",
      "&H00B5B081",
      "0x00B5B081",
      "java.awt.Color(129, 176, 181);",
      "#81B0B5\n",
      "11907201",
  };
  // Stops the build when a format is added without a text here; the loop below would otherwise
  // read past the array.
  static_assert(std::extent_v<decltype(expected)> == kExportFormatCount,
                "a worked example for every format");
  const RGBLong colour = 11907201;
  for (int16_t f = 0; f < kExportFormatCount; ++f) {
    SCOPED_TRACE(f);
    exportListState.exportFormat = f;
    EXPECT_EQ(colorToExportText(colour), expected[f]);
  }
}

TEST_F(ColorText, HexFormsPadEachChannel) {
  struct Case {
    RGBLong colour;
    const char* bgr;
    const char* rgb;
  };
  const Case cases[] = {
      {0xB5B081, "B5B081", "81B0B5"},
      {0, "000000", "000000"},
      {0xFFFFFF, "FFFFFF", "FFFFFF"},
      {10 + 0 * 256 + 255 * 65536, "FF000A", "0A00FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bgr);
    EXPECT_EQ(colorToHexBGR(c.colour), c.bgr);
    EXPECT_EQ(colorToHexRGB(c.colour), c.rgb);
  }
}

TEST_F(ColorText, BlackAndWhite) {
  const RGBLong black = 0, white = 0xFFFFFF;
  exportListState.exportFormat = fmtHTML;
  EXPECT_EQ(colorToExportText(black), "#000000\n");
  exportListState.exportFormat = fmtAmpHex;
  EXPECT_EQ(colorToExportText(black), "&H00000000");
  exportListState.exportFormat = fmtDecimal;
  EXPECT_EQ(colorToExportText(black), "0");
  exportListState.exportFormat = fmtHSB;
  EXPECT_EQ(colorToExportText(white), "Hue: 0 Sat: 0 Brt: 100");
  exportListState.exportFormat = fmtCMYK;
  EXPECT_EQ(colorToExportText(white), "C:0 M:0 Y:0 K:0");
}

TEST_F(ColorText, CmykFormatLeavesItsPercentagesBehind) {
  exportListState.exportFormat = fmtCMYK;
  // 0x0000FF is pure red, so magenta and yellow are 100; the call stores them in cmykPercent as a
  // side effect.
  colorToExportText(0x0000FF);
  EXPECT_EQ(colourState.cmykPercent.M, 100);
  EXPECT_EQ(colourState.cmykPercent.Y, 100);
}

TEST_F(ColorText, OnlyHtmlEndsInALineFeed) {
  for (int16_t f = 0; f < kExportFormatCount; ++f) {
    exportListState.exportFormat = f;
    const std::string text = colorToExportText(0x123456);
    EXPECT_EQ(!text.empty() && text.back() == '\n', f == fmtHTML) << f;
  }
}

TEST_F(ColorText, UnknownFormatGivesEmptyText) {
  // The count itself is the first number past the last format.
  for (int16_t f : {kExportFormatCount, int16_t{-1}, int16_t{32767}}) {
    exportListState.exportFormat = f;
    EXPECT_EQ(colorToExportText(0xB5B081), "") << f;
  }
}

} // namespace
} // namespace huewright
