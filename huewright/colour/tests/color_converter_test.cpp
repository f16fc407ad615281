/*
 * Checks the colour conversions against worked numbers: RGB to HSB and back, packing, text forms
 * and CMYK. The HSB conversions take and return packed values, while the CMYK ones communicate
 * through the global colourState, so those tests set its fields before a call or read them after
 * it. Several expected numbers hinge on rounding half to even. CMYKtoRGB7 undoes RGBtoCMYK, and
 * CMYKtoRGB2 reads a different field with a different formula.
 */
#include "huewright/colour/color_converter.h"

#include <gtest/gtest.h>

namespace huewright {
namespace {

struct RGB {
  int r, g, b;
};
struct HSB {
  int h, s, b;
};

RGBLong rgb(RGB c) {
  // Red is the lowest byte: (129, 176, 181) packs to 0xB5B081.
  return c.r + 256 * c.g + 65536 * c.b;
}

// For (10, 20, 30) the greatest part gives brightness 30 / 255, so 12 percent, and the spread 20 /
// 30 gives saturation 67. Greys have no spread, so both hue and saturation come out 0.
TEST(ColorConverter, RgbToHsbMatchesWorkedExamples) {
  struct Case {
    RGB in;
    HSB out;
  };
  const Case cases[] = {
      {{129, 176, 181}, {186, 29, 71}},
      {{0, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {0, 0, 100}},
      {{128, 128, 128}, {0, 0, 50}},
      {{255, 0, 0}, {0, 100, 100}},
      {{0, 255, 0}, {120, 100, 100}},
      {{0, 0, 255}, {240, 100, 100}},
      {{255, 255, 0}, {60, 100, 100}},
      {{200, 199, 199}, {0, 0, 78}}, // saturation 0.5 rounds to the even 0
      {{200, 197, 197}, {0, 2, 78}}, // 1.5 rounds to 2
      {{10, 20, 30}, {210, 67, 12}},
      {{255, 0, 1}, {0, 100, 100}}, // hue -0.235 rounds to 0, not to 360
  };
  const ColorConverter cc;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.r << "," << c.in.g << "," << c.in.b);
    const HSBLong hsb = cc.RGBToHSB(rgb(c.in));
    EXPECT_EQ(cc.Hue(hsb), c.out.h);
    EXPECT_EQ(cc.Saturation(hsb), c.out.s);
    EXPECT_EQ(cc.Brightness(hsb), c.out.b);
  }
}

TEST(ColorConverter, NegativeHueWrapsAround) {
  const ColorConverter cc;
  // (255, 0, 4): X = -4/255 as a single, times 60 is -0.94 -> -1 -> 359.
  EXPECT_EQ(cc.Hue(cc.RGBToHSB(rgb({255, 0, 4}))), 359);
}

// Whole percents lose detail, so the conversions are not exact inverses: (10, 20, 30) becomes
// (210, 67, 12), whose 0.12 * 255 = 30.6 comes back as blue 31.
TEST(ColorConverter, HsbToRgbMatchesWorkedExamples) {
  struct Case {
    HSB in;
    RGB out;
  };
  const Case cases[] = {
      {{186, 29, 71}, {129, 176, 181}},
      {{0, 0, 30}, {76, 76, 76}}, // grey path: 76.5 rounds to the even 76
      {{0, 1, 30}, {77, 76, 76}}, // single path: 0.3f * 255 = 76.500003
      {{0, 100, 30}, {77, 0, 0}},
      {{359, 100, 100}, {255, 0, 4}},
      {{300, 100, 100}, {255, 0, 255}},
      {{60, 50, 50}, {128, 128, 64}},
      {{210, 67, 12}, {10, 20, 31}},
      {{0, 0, 78}, {199, 199, 199}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 0, 100}, {255, 255, 255}},
      {{120, 100, 100}, {0, 255, 0}},
      {{240, 100, 100}, {0, 0, 255}},
  };
  const ColorConverter cc;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.h << "," << c.in.s << "," << c.in.b);
    const RGBLong out = cc.HSBToRGB(cc.HSBToLong(c.in.h, c.in.s, c.in.b));
    EXPECT_EQ(cc.red(out), c.out.r);
    EXPECT_EQ(cc.green(out), c.out.g);
    EXPECT_EQ(cc.blue(out), c.out.b);
  }
}

TEST(ColorConverter, PackingClampsEachPart) {
  const ColorConverter cc;
  // Each part is limited by itself: 360 becomes 359, 101 becomes 100 and -3 becomes 0, so none
  // spills into its neighbour's bits.
  EXPECT_EQ(cc.HSBToLong(360, 101, -3), cc.HSBToLong(359, 100, 0));
  EXPECT_EQ(cc.HSBToLong(186, 29, 71), 186 * 65536 + 29 * 256 + 71);
  EXPECT_EQ(cc.RGBToLong(300, -1, 255), 0xFF00FF);
  EXPECT_EQ(cc.RGBToLong(129, 176, 181), 0xB5B081);
  // Unpacking clamps the HSB parts but splits RGB bit by bit.
  EXPECT_EQ(cc.Hue(400 * 65536), 359);
  EXPECT_EQ(cc.Saturation(200 * 256), 100);
  // -1 has every bit set, so its low byte 255 is limited to 100.
  EXPECT_EQ(cc.Brightness(-1), 100);
  EXPECT_EQ(cc.red(0x7FFFFFFF), 255);
  // Blue is bits 16 to 23; the top byte 0x12 is dropped.
  EXPECT_EQ(cc.blue(0x12345678), 0x34);
}

TEST(ColorConverter, SplitAndTextForms) {
  const ColorConverter cc;
  int32_t r, g, b;
  cc.SplitRGB(0xB5B081, r, g, b);
  EXPECT_EQ(r, 129);
  EXPECT_EQ(g, 176);
  EXPECT_EQ(b, 181);
  int32_t h, s, v;
  cc.SplitHSB(cc.HSBToLong(186, 29, 71), h, s, v);
  EXPECT_EQ(h, 186);
  EXPECT_EQ(s, 29);
  EXPECT_EQ(v, 71);
  EXPECT_EQ(cc.RGBAsString(0xB5B081), "129, 176, 181");
  EXPECT_EQ(cc.HSBAsString(cc.HSBToLong(186, 29, 71)), "186, 29, 71");
  // The hue part is 0x7FFF and the other two are 255, so each is limited to its maximum.
  EXPECT_EQ(cc.HSBAsString(0x7FFFFFFF), "359, 100, 100");
}

TEST(ColorConverter, CmykOfWhiteAndBlack) {
  const ColorConverter cc;
  colourState.currentRGB = 0xFFFFFF;
  cc.RGBtoCMYK();
  EXPECT_EQ(colourState.currentCMYK.C, 0.0);
  EXPECT_EQ(colourState.currentCMYK.M, 0.0);
  EXPECT_EQ(colourState.currentCMYK.Y, 0.0);
  EXPECT_EQ(colourState.currentCMYK.K, 0.0);
  EXPECT_EQ(cc.CMYKtoRGB7(), 0xFFFFFF);
  colourState.currentRGB = 0;
  cc.RGBtoCMYK();
  EXPECT_EQ(colourState.currentCMYK.C, 0.0);
  // Black is all K: cyan is 0, not 1, because the black part is taken out of the inks.
  EXPECT_EQ(colourState.currentCMYK.K, 1.0);
  EXPECT_EQ(cc.CMYKtoRGB7(), 0);
}

TEST(ColorConverter, CmykRoundTripIsExactForEveryColour) {
  const ColorConverter cc;
  int failures = 0;
  // Runs through 16777216 colours but stops after five failures, so that a broken formula does not
  // flood the log.
  for (RGBLong c = 0; c <= 0xFFFFFF && failures < 5; ++c) {
    colourState.currentRGB = c;
    cc.RGBtoCMYK();
    if (cc.CMYKtoRGB7() != c) {
      ADD_FAILURE() << "colour " << c;
      ++failures;
    }
  }
}

TEST(ColorConverter, CmykPercentages) {
  struct Case {
    RGB in;
    int c, m, y, k;
  };
  // Black is taken out by subtraction, without dividing by 1 - K: for (129, 176, 181) cyan is (181
  // - 129) / 255 = 0.204, so 20, where dividing would give 29.
  const Case cases[] = {
      {{255, 0, 0}, 0, 100, 100, 0},
      {{0, 0, 0}, 0, 0, 0, 100},
      {{255, 255, 255}, 0, 0, 0, 0},
      {{129, 176, 181}, 20, 2, 0, 29},
  };
  const ColorConverter cc;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.r << "," << c.in.g << "," << c.in.b);
    const RGBLong colour = rgb(c.in);
    cc.RGBtoCMYK5(colour);
    EXPECT_EQ(colourState.cmykPercent.C, c.c);
    EXPECT_EQ(colourState.cmykPercent.M, c.m);
    EXPECT_EQ(colourState.cmykPercent.Y, c.y);
    EXPECT_EQ(colourState.cmykPercent.K, c.k);
  }
  // Scratch C, M, Y keep the black part inside.
  cc.RGBtoCMYK5(0xB5B081);
  EXPECT_DOUBLE_EQ(colourState.scratchCMYK.C, 1.0 - 129 / 255.0);
  EXPECT_DOUBLE_EQ(colourState.scratchCMYK.K, 1.0 - 181 / 255.0);
}

TEST(ColorConverter, NormalisedAndReducedCmykDiffer) {
  const ColorConverter cc;
  // CMYKtoRGB2 multiplies, (1 - 0.5) * (1 - 0.25) = 0.375, where CMYKtoRGB7 below subtracts, 1 -
  // 0.5 - 0.25 = 0.25.
  colourState.scratchCMYK = {0.5, 0, 0, 0.25};
  EXPECT_EQ(cc.red(cc.CMYKtoRGB2()), 96); // 0.375 * 255 = 95.625
  colourState.currentCMYK = {0.5, 0, 0, 0.25};
  EXPECT_EQ(cc.red(cc.CMYKtoRGB7()), 64); // 0.25 * 255 = 63.75
  // Out-of-range fractions are clamped to a channel of 0..255.
  colourState.currentCMYK = {0.9, 0, 0, 0.9};
  EXPECT_EQ(cc.red(cc.CMYKtoRGB7()), 0);
  colourState.currentCMYK = {-0.5, 0, 0, 0};
  EXPECT_EQ(cc.red(cc.CMYKtoRGB7()), 255);
}

} // namespace
} // namespace huewright
