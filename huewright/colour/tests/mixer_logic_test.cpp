// The mixer's logic without a window: the CMYK rules, the undo stack, the
// harmony colours, the strips, the value boxes, the views' geometry, the hue
// grid and the read-outs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "huewright/colour/cmyk_rule.h"
#include "huewright/colour/harmony.h"
#include "huewright/colour/hue_grid.h"
#include "huewright/colour/mixer_views.h"
#include "huewright/colour/read_outs.h"
#include "huewright/colour/slider_strips.h"
#include "huewright/colour/value_boxes.h"
#include "huewright/core/program_state.h"

namespace huewright {
namespace {

RGBLong rgb(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}

// The level rises from 0 to 128, a move of 128 / 256 = 0.5. Black gains that 0.5, and magenta and
// yellow each lose it, 0.6 to 0.1. Red is then 1 - 0.5 - 0.5 = 0 and green 1 - 0.1 - 0.5 = 0.4,
// which is 102.
TEST(CmykRule, ARiseOfCyanMovesIntoBlackAndOutOfTheOtherInks) {
  CMYKFractions c{0, 0.6, 0.6, 0};
  CmykChangeState s;
  applyInkChange(c, s, kCyan, 128 / 256.0, 128, LevelWhenBlocked::Keep);
  EXPECT_DOUBLE_EQ(c.C, 0.5);
  EXPECT_DOUBLE_EQ(c.K, 0.5);
  EXPECT_NEAR(c.M, 0.1, 1e-12);
  EXPECT_NEAR(c.Y, 0.1, 1e-12);
  EXPECT_EQ(s.rise, 128);
  EXPECT_EQ(s.lastLevel[kCyan], 128);
  colourState.currentCMYK = c;
  EXPECT_EQ(ColorConverter().CMYKtoRGB7(), rgb(0, 102, 102));
}

// When the transfer is blocked the ink still takes its new value, but black stays at 0.1. The last
// argument decides whether the level is stored all the same: Keep leaves 40, Record takes 128.
TEST(CmykRule, ABlockedChangeMovesNothingAndKeepsTheLevelUnlessAsked) {
  CMYKFractions c{0.2, 0, 0.4, 0.1};
  CmykChangeState s;
  s.lastLevel[kCyan] = s.newLevel[kCyan] = 40;
  applyInkChange(c, s, kCyan, 0.9, 230, LevelWhenBlocked::Keep);
  EXPECT_TRUE(s.transferBlocked);
  EXPECT_DOUBLE_EQ(c.K, 0.1);
  EXPECT_DOUBLE_EQ(c.C, 0.9); // 0.9 + 0.1 is not above 1
  EXPECT_EQ(s.lastLevel[kCyan], 40);
  applyInkChange(c, s, kCyan, 0.5, 128, LevelWhenBlocked::Record); // the cyan box
  EXPECT_EQ(s.lastLevel[kCyan], 128);
}

// Going from 128 down to 64 counts as a rise of 0, not -64, so black and the other inks stay put.
// The lower level is stored even under Keep.
TEST(CmykRule, FallingGivesNothingBackAndRecordsTheLowerLevel) {
  CMYKFractions c{0.5, 0.3, 0.3, 0.2};
  CmykChangeState s;
  s.lastLevel[kCyan] = 128;
  applyInkChange(c, s, kCyan, 0.25, 64, LevelWhenBlocked::Keep);
  EXPECT_EQ(s.rise, 0);
  EXPECT_DOUBLE_EQ(c.K, 0.2);
  EXPECT_DOUBLE_EQ(c.M, 0.3);
  EXPECT_EQ(s.lastLevel[kCyan], 64);
}

// Black is held to 0..1 and each ink to what black leaves: black 1.3 becomes 1, so the inks drop
// to 0, and 0.8 beside black 0.5 becomes 0.5.
TEST(CmykRule, ClampKeepsEveryInkPlusBlackWithinOne) {
  struct Case {
    CMYKFractions in, out;
  };
  const Case cases[] = {
      {{0.8, 0, 0, 0.5}, {0.5, 0, 0, 0.5}},
      {{-0.2, 1.4, 0.3, 0}, {0, 1, 0.3, 0}},
      {{0.7, 0.2, 0.1, 1.3}, {0, 0, 0, 1}},
      {{0.1, 0.1, 0.1, -0.5}, {0.1, 0.1, 0.1, 0}},
  };
  for (const Case& k : cases) {
    CMYKFractions c = k.in;
    clampCMYK(c);
    EXPECT_DOUBLE_EQ(c.C, k.out.C);
    EXPECT_DOUBLE_EQ(c.M, k.out.M);
    EXPECT_DOUBLE_EQ(c.Y, k.out.Y);
    EXPECT_DOUBLE_EQ(c.K, k.out.K);
  }
}

TEST(Harmony, WheelAnalogousTriadAndComplementHues) {
  const ColorConverter cc;
  // Slots are read by position: 1 to 6 are the wheel, 7 to 10 the analogous hues, 12 and 13 the
  // triad and 15 the complement.
  auto hues = [&](int h, int s, int b, int16_t step, int16_t ts, int16_t tb) {
    const auto c = harmonyColours(cc, 0x123456, cc.HSBToLong(h, s, b), step, ts, tb);
    std::vector<int> out;
    for (RGBLong v : c)
      out.push_back(cc.Hue(cc.RGBToHSB(v)));
    return out;
  };
  // Fully saturated and bright, so the hue survives the round trip.
  auto w = hues(300, 100, 100, 15, 0, 0);
  // The wheel goes on in steps of 51 from the base hue: 300 + 51 = 351, then 402 wraps to 42.
  EXPECT_EQ(std::vector<int>(w.begin() + 1, w.begin() + 7),
            (std::vector<int>{351, 42, 93, 144, 195, 246}));
  // With a step of 100 from hue 10 the slots are two steps back (-190, so 170), one back (-90, so
  // 270), one on (110) and two on (210).
  auto a = hues(10, 100, 100, 100, 0, 0);
  EXPECT_EQ(std::vector<int>(a.begin() + 7, a.begin() + 11),
            (std::vector<int>{170, 270, 110, 210}));
  auto t = hues(250, 100, 100, 15, 0, 0);
  // 250 + 120 = 370 wraps to 10, and 250 + 240 = 490 to 130.
  EXPECT_EQ(t[12], 10);
  EXPECT_EQ(t[13], 130);
  // Hue 180: the complement is 360, stored as 359.
  const auto c = harmonyColours(cc, 0, cc.HSBToLong(180, 100, 100), 15, 0, 0);
  EXPECT_EQ(c[15], cc.HSBToRGB(cc.HSBToLong(359, 100, 100)));
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[11], 0);
  EXPECT_EQ(c[14], 0);
}

TEST(Harmony, TriadOffsetsAreClampedAndStepped) {
  const ColorConverter cc;
  const auto c = harmonyColours(cc, 0, cc.HSBToLong(0, 95, 3), 15, 20, -10);
  // Saturation 95 + 20 is limited to 100 and brightness 3 - 10 to 0.
  EXPECT_EQ(c[12], cc.HSBToRGB(cc.HSBToLong(120, 100, 0)));
  struct Case {
    int16_t offset;
    int32_t part;
    int16_t button, out;
  };
  // Button 1 steps up and button 2 down, and part plus offset is held within 0 to 100: 90 + 10
  // cannot go higher, 30 - 30 cannot go lower, and 20 beside 95 is cut back to 5. The cut applies
  // for button 4 too: 40 beside 90 becomes 10.
  const Case cases[] = {
      {8, 90, 1, 9},     {9, 90, 1, 10},    {10, 90, 1, 10}, {20, 95, 1, 5},
      {-25, 30, 2, -26}, {-30, 30, 2, -30}, {40, 90, 4, 10},
  };
  for (const Case& k : cases)
    EXPECT_EQ(stepTriadOffset(k.offset, k.part, k.button), k.out);
}

TEST(SliderStrips, LiveGradientsAndMarkers) {
  const ColorConverter cc;
  StripColumns cols;
  ASSERT_TRUE(liveStripColumns(cc, 1, 1, rgb(10, 20, 30), 0, {}, cols));
  EXPECT_EQ(cols[0], rgb(10, 0, 30));
  EXPECT_EQ(cols[255], rgb(10, 255, 30));
  EXPECT_EQ(markerPosition(cc, 1, 1, rgb(10, 20, 30), 0, {}), 20);
  const HSBLong hsb = cc.HSBToLong(180, 50, 100);
  ASSERT_TRUE(liveStripColumns(cc, 2, 0, 0, hsb, {}, cols));
  EXPECT_EQ(cols[255], cc.HSBToRGB(cc.HSBToLong(359, 50, 100)));
  EXPECT_EQ(markerPosition(cc, 2, 0, 0, hsb, {}), 127);
  EXPECT_EQ(markerPosition(cc, 2, 1, 0, hsb, {}), 127);
  EXPECT_EQ(markerPosition(cc, 2, 2, 0, hsb, {}), 255);
  const CMYKFractions half{0, 0, 0, 0.5};
  ASSERT_TRUE(liveStripColumns(cc, 3, 0, 0, 0, half, cols));
  EXPECT_EQ(cols[0], rgb(128, 128, 128)); // round(127.5) is the even 128
  EXPECT_EQ(cc.red(cols[255]), 0);
  EXPECT_DOUBLE_EQ(markerPosition(cc, 3, 3, 0, 0, half), 127.5);
  EXPECT_FALSE(liveStripColumns(cc, 0, 0, 0, 0, {}, cols));
  EXPECT_FALSE(liveStripColumns(cc, 1, 3, 0, 0, {}, cols));
}

// Every column of the HSB and CMYK strips, each worked out on its own from the
// value the column stands for (hue i * 360 / 255, percent i * 100 / 255, each
// rounded half to even), for colours at and between the ends.
TEST(SliderStrips, EveryColumnShowsTheValueItStandsFor) {
  const ColorConverter cc;
  // nearbyint rounds half to even in the default rounding mode, which gives a check that does not
  // go through the CLng used by the strips.
  auto rounded = [](double x) { return static_cast<int32_t>(std::nearbyint(x)); };
  const HSBLong colours[] = {cc.HSBToLong(0, 0, 0), cc.HSBToLong(359, 100, 100),
                             cc.HSBToLong(200, 37, 61), cc.HSBToLong(45, 100, 3)};
  for (const HSBLong hsb : colours) {
    const int32_t h = cc.Hue(hsb), s = cc.Saturation(hsb), b = cc.Brightness(hsb);
    for (int strip = 0; strip < 3; ++strip) {
      SCOPED_TRACE("HSB " + std::to_string(hsb) + " strip " + std::to_string(strip));
      StripColumns cols;
      ASSERT_TRUE(liveStripColumns(cc, 2, strip, 0, hsb, {}, cols));
      for (int i = 0; i < kStripColumns; ++i) {
        const int32_t hue = rounded(i * 360.0 / 255.0), percent = rounded(i * 100.0 / 255.0);
        const HSBLong v = strip == 0   ? cc.HSBToLong(hue, s, b)
                          : strip == 1 ? cc.HSBToLong(h, percent, b)
                                       : cc.HSBToLong(h, s, percent);
        ASSERT_EQ(cols[static_cast<size_t>(i)], cc.HSBToRGB(v)) << "column " << i;
      }
    }
  }
  const CMYKFractions inks[] = {{0, 0, 0, 0}, {0.25, 0.5, 0.75, 0.1}, {1, 1, 1, 1}};
  for (const CMYKFractions& cmyk : inks)
    for (int strip = 0; strip < 4; ++strip) {
      SCOPED_TRACE("CMYK strip " + std::to_string(strip) + " C " + std::to_string(cmyk.C));
      StripColumns cols;
      ASSERT_TRUE(liveStripColumns(cc, 3, strip, 0, 0, cmyk, cols));
      for (int i = 0; i < kStripColumns; ++i) {
        CMYKFractions k = cmyk;
        double& own = strip == 0 ? k.C : strip == 1 ? k.M : strip == 2 ? k.Y : k.K;
        own = rounded(i * 100.0 / 255.0) / 100.0;
        colourState.scratchCMYK = k;
        ASSERT_EQ(cols[static_cast<size_t>(i)], cc.CMYKtoRGB2()) << "column " << i;
      }
      // The strip leaves scratchCMYK as its last column made it.
      CMYKFractions last = cmyk;
      (strip == 0 ? last.C : strip == 1 ? last.M : strip == 2 ? last.Y : last.K) = 1.0;
      // The comparison above overwrote scratchCMYK, so the strip is built again before looking at
      // what it leaves there.
      ASSERT_TRUE(liveStripColumns(cc, 3, strip, 0, 0, cmyk, cols));
      EXPECT_EQ(colourState.scratchCMYK.C, last.C);
      EXPECT_EQ(colourState.scratchCMYK.M, last.M);
      EXPECT_EQ(colourState.scratchCMYK.Y, last.Y);
      EXPECT_EQ(colourState.scratchCMYK.K, last.K);
    }
}

// changes stores what it is given, so the order of calls matters: greenAfter is new once and
// already shown the second time. An RGB strip does not depend on its own component, because its
// columns run through every value of it.
TEST(SliderStrips, AStripIsDrawnAgainOnlyWhenItsColumnsChange) {
  const ColorConverter cc;
  StripColumns red, green, greenAfter;
  ASSERT_TRUE(liveStripColumns(cc, 1, 0, rgb(10, 20, 30), 0, {}, red));
  ASSERT_TRUE(liveStripColumns(cc, 1, 1, rgb(10, 20, 30), 0, {}, green));
  ASSERT_TRUE(liveStripColumns(cc, 1, 1, rgb(11, 20, 30), 0, {}, greenAfter));
  ShownStrips shown;
  EXPECT_TRUE(shown.changes(0, red)); // nothing shown yet
  EXPECT_TRUE(shown.changes(1, green));
  // Red moved from 10 to 11: the red strip keeps its columns, the green one does not.
  StripColumns redAfter;
  ASSERT_TRUE(liveStripColumns(cc, 1, 0, rgb(11, 20, 30), 0, {}, redAfter));
  EXPECT_FALSE(shown.changes(0, redAfter));
  EXPECT_TRUE(shown.changes(1, greenAfter));
  EXPECT_FALSE(shown.changes(1, greenAfter));
  shown.forget(); // drawn otherwise: every strip is drawn again
  EXPECT_TRUE(shown.changes(0, redAfter));
}

TEST(SliderStrips, FixedGradientsAndTooltips) {
  const ColorConverter cc;
  StripColumns cols;
  ASSERT_TRUE(fixedStripColumns(cc, 3, 0, cols));
  EXPECT_EQ(cols[0], rgb(255, 255, 255));
  EXPECT_EQ(cols[255], rgb(0, 255, 255));
  ASSERT_TRUE(fixedStripColumns(cc, 1, 2, cols));
  EXPECT_EQ(cols[200], rgb(0, 0, 200));
  int32_t v = 0;
  ASSERT_TRUE(stripTooltip(2, 0, 255, v));
  // 255 * 360 / 255 = 360: the tooltip shows the full turn, unlike a packed hue, which ends at
  // 359.
  EXPECT_EQ(v, 360);
  ASSERT_TRUE(stripTooltip(2, 1, 128, v));
  EXPECT_EQ(v, 50);
  ASSERT_TRUE(stripTooltip(1, 3, 128, v)); // the black strip always counts percent
  EXPECT_EQ(v, 50);
  EXPECT_FALSE(stripTooltip(5, 0, 10, v));
}

TEST(ValueBoxes, ValidationTable) {
  struct Case {
    const char* text;
    int16_t bound;
    BoxRounding rounding;
    int16_t previous;
    const char* shown;
    int16_t value;
  };
  // Each row holds the text typed, the upper bound, the rounding, the value before, and the text
  // and number expected. The lower bound is 0 throughout. Down cuts 99.9 to 99, while HalfEven
  // takes 12.5 to 12 but 13.5 to 14.
  const Case cases[] = {
      {"", 255, BoxRounding::Down, 7, "0", 0},
      {"300", 255, BoxRounding::Down, 7, "255", 255},
      {"-5", 255, BoxRounding::Down, 7, "0", 0},
      {"12.7", 255, BoxRounding::Down, 7, "12", 12},
      {"12.7", 100, BoxRounding::HalfEven, 7, "13", 13},
      {"12.5", 100, BoxRounding::HalfEven, 7, "12", 12},
      {"13.5", 100, BoxRounding::HalfEven, 7, "14", 14},
      {"99.9", 100, BoxRounding::Down, 7, "99", 99},
      {" 7", 255, BoxRounding::Down, 3, "7", 7},
      {"400", 360, BoxRounding::HalfEven, 7, "360", 360},
      {"abc", 255, BoxRounding::Down, 42, "42", 42},   // not a number: the previous value
      {"99999", 255, BoxRounding::Down, 42, "42", 42}, // beyond 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ValidatedBox v = validateBox(c.text, c.bound, c.rounding, c.previous);
    EXPECT_EQ(v.text, c.shown);
    EXPECT_EQ(v.value, c.value);
  }
  EXPECT_EQ(stepBox("255", 1, 255, 0), 255);
  EXPECT_EQ(stepBox("0", -1, 255, 0), 0);
  // A bound stops a step only in the direction it goes: 300 stepped down is 299 although the bound
  // is 255, and -7 stepped up is -6 although below 0. Text that is no number steps from the
  // previous value, 9 to 10.
  EXPECT_EQ(stepBox("300", -1, 255, 0), 299);
  EXPECT_EQ(stepBox("-7", 1, 255, 0), -6);
  EXPECT_EQ(stepBox("x", 1, 255, 9), 10);
  EXPECT_EQ(stepBox("32767", 1, 32767, 0), 32767);
}

TEST(MixerViews, FindAngleRunsCounterClockwiseOnScreen) {
  struct Case {
    double dx, dy, angle;
  };
  // dy grows downwards, so (0, -5) is straight up and gives 90. Straight right gives 360, not 0;
  // the 0 is for a zero offset.
  const Case cases[] = {{0, 0, 0},   {0, 5, 270},   {0, -5, 90},  {-5, 0, 180}, {5, 0, 360},
                        {5, -5, 45}, {-5, -5, 135}, {-5, 5, 225}, {5, 5, 315}};
  for (const Case& c : cases) {
    // Copies, because findAngle takes both by reference and leaves them without their sign.
    double dx = c.dx, dy = c.dy;
    EXPECT_NEAR(findAngle(dx, dy), c.angle, 1e-9) << c.dx << "," << c.dy;
    EXPECT_GE(dx, 0);
    EXPECT_GE(dy, 0);
  }
}

TEST(MixerViews, AxisDragsWheelMarkerAndBar) {
  // A pointer 50 above the centre on a radius of 101 gives 50 / 101 * 255 = 126.2, so 126.
  EXPECT_EQ(dragOnAxis(0, 102, 109 - 50, 102, 109, 101, 270).channel, 126);
  // 30 across and 40 up is again a distance of 50, so the channel is the same: the distance
  // counts, not the height.
  EXPECT_EQ(dragOnAxis(0, 102 + 30, 109 - 40, 102, 109, 101, 270).channel, 126);
  EXPECT_EQ(dragOnAxis(0, 102, -50, 102, 109, 101, 270).channel, 255);
  EXPECT_EQ(dragOnAxis(0, 102, 150, 102, 109, 101, 270).channel, 0);
  const AxisOffset white = axisOffset(255, 85, 153);
  EXPECT_EQ(std::lround(white.ox), -76);
  EXPECT_EQ(std::lround(white.oy), 38);
  int16_t left, top;
  wheelMarker(90, 100, left, top);
  EXPECT_EQ(left, 106);
  EXPECT_EQ(top, 6);
  struct Case {
    float y;
    int32_t b;
  };
  // Two rows make one percent, 100 - y / 2 rounded half to even: 3 gives 98.5, so 98, and 199
  // gives 0.5, so 0. Above the bar nothing limits it, and -20 gives 110.
  for (const Case c : {Case{0, 100}, Case{1, 100}, Case{3, 98}, Case{199, 0}, Case{-20, 110}})
    EXPECT_EQ(barBrightness(c.y), c.b) << c.y;
}

TEST(HueGrid, CellsHuesAndCaptions) {
  // Cells count from 0, seven to a row, so cell 8 is the second in the second row, one width of
  // 1024 / 7 from the left.
  const GridCell c = hueGridCell(8, 7, 1024, 768);
  EXPECT_NEAR(c.width, 146.2857f, 1e-3);
  EXPECT_EQ(c.height, 110);
  EXPECT_EQ(c.top, 109);
  EXPECT_EQ(c.left, 146);
  EXPECT_EQ(hueGridCellHue(350, 0), 350);
  EXPECT_EQ(hueGridCellHue(350, 9), 359);
  EXPECT_EQ(hueGridCellHue(350, 10), 0);
  // The hue is the start plus the cell number, wrapped at 360: 350 + 63 = 413 gives 53.
  EXPECT_EQ(hueGridCellHue(350, 63), 53);
  const ColorConverter cc;
  EXPECT_EQ(hueGridCaption(cc, rgb(255, 0, 0), 0), "R:255\rG:0\rB:0");
  EXPECT_EQ(hueGridCaption(cc, rgb(255, 0, 0), 1), "C:0.0000\rM:100.000\rY:100.000\rK:0.000");
  EXPECT_EQ(hueGridCaption(cc, rgb(255, 0, 0), 2), "H:0\rS:100\rB:100");
  EXPECT_EQ(hueGridCaptionColour(cc, rgb(255, 0, 0)), 0);
  // The caption switches between brightness 50 and 51: 128 / 255 is 50.2 percent, so 50 and white,
  // while 130 / 255 is 50.98, so 51 and black.
  EXPECT_EQ(hueGridCaptionColour(cc, rgb(128, 128, 128)), 0xFFFFFF); // brightness 50
  EXPECT_EQ(hueGridCaptionColour(cc, rgb(130, 130, 130)), 0);        // 51
}

TEST(ReadOuts, DefaultColourAndKeptCmykSplit) {
  const ColorConverter cc;
  colourState.currentRGB = 0xB5B081;
  cc.RGBtoCMYK();
  const auto t = readOutTexts(cc, 0xB5B081, cc.RGBToHSB(0xB5B081), colourState.currentCMYK);
  EXPECT_EQ(t, (std::array<std::string, 5>{"129, 176, 181", "186, 29, 71", "C20 M2 Y0 K29",
                                           "81B0B5", "11907201"}));
  // CMYK is shown as passed, not worked out from the RGB beside it: splitting that grey afresh
  // would give K50 alone, yet 1 - 0.3 - 0.2 = 0.5 makes the same grey.
  const auto k = readOutTexts(cc, rgb(128, 128, 128), 0, {0.3, 0.3, 0.3, 0.2});
  EXPECT_EQ(k[2], "C30 M30 Y30 K20");
  const BoxTexts b = valueBoxTexts(cc, 3, 0, 0, {0.3, 0.3, 0.3, 0.2});
  EXPECT_EQ(b.count, 4);
  EXPECT_EQ(b.text[3], "20");
  EXPECT_EQ(valueBoxTexts(cc, 0, 0, 0, {}).count, 0);
}

} // namespace
} // namespace huewright
