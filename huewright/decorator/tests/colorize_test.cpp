#include "huewright/decorator/colorize.h"

#include <gtest/gtest.h>

namespace huewright {
namespace {

TEST(Colorize, ShiftIsTheScaledBrightnessRoundedHalfToEven) {
  struct Case {
    int16_t mebrt, k;
  };
  const Case cases[] = {{10, 14}, {25, 34}, {30, 40}, {-30, -40}, {-75, -101}, {0, 0}, {19, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mebrt);
    EXPECT_EQ(colorizeShift(c.mebrt, 1.35), c.k);
  }
}

TEST(Colorize, BrightnessMovesTowardsItsEndAndStaysWithin2To95) {
  struct Case {
    int32_t B;
    int16_t k;
    int32_t moved;
  };
  const Case cases[] = {
      {0, 34, 34},    {50, 34, 67},  {100, 34, 95}, // towards white
      {50, -40, 30},  {80, -40, 48},                // towards black
      {100, -101, 2}, {37, -101, 2},                // all the way down, then the floor
      {50, 1, 50},    {50, 3, 52},                  // 50.5 and 51.5: halves to even
      {100, 0, 95},   {0, 0, 2},     {60, 0, 60},   // k = 0 keeps B within 2..95
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "B " << c.B << " k " << c.k);
    EXPECT_EQ(colorizedBrightness(c.B, c.k), c.moved);
  }
}

TEST(Colorize, EntryTakesHueAndSaturationAndKeepsItsShade) {
  struct Case {
    gdi::RGBQUAD in;
    int16_t hue, saturation, k;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      // A mid grey (brightness 50) in pure red: 127.5 rounds to the even 128.
      {{128, 128, 128, 0}, 0, 100, 0, 128, 0, 0},
      // White keeps only 95 percent: 242.25 -> 242.
      {{255, 255, 255, 0}, 120, 100, 0, 0, 242, 0},
      // Saturation 0 gives a grey of the moved brightness (50 + 34% of 50 = 67).
      {{0, 0, 128, 0}, 200, 0, 34, 171, 171, 171},
      // Hue is clamped to 359, saturation to 100.
      {{128, 128, 128, 0}, 400, 150, 0, 128, 0, 2},
  };
  const ColorConverter cc;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hue " << c.hue << " k " << c.k);
    const gdi::RGBQUAD out = colorizeEntry(cc, c.in, c.hue, c.saturation, c.k);
    EXPECT_EQ(out.rgbRed, c.r);
    EXPECT_EQ(out.rgbGreen, c.g);
    EXPECT_EQ(out.rgbBlue, c.b);
    EXPECT_EQ(out.rgbReserved, 0);
  }
}

} // namespace
} // namespace huewright
