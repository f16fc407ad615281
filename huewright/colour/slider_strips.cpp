/*
 * Computes the 256 colours of a slider strip, its marker position and its tooltip value from the
 * slider model and strip number. Columns count 0 to 255 and are scaled to the component's own
 * range. liveStripColumns holds the other components at the current colour, while
 * fixedStripColumns ignores it; ShownStrips remembers the last columns so that a caller can skip
 * an unchanged strip. The live CMYK strips also write the shared colourState.scratchCMYK.
 */
#include "huewright/colour/slider_strips.h"

#include <array>
#include <cmath>

#include "platform/vbrt/conversions.h"

namespace huewright {

namespace {

int32_t percentOf(int i) {
  return vbrt::CLng(i * 100.0 / 255.0);
}
// Column 255 gives 360, one past the largest packed hue; HSBToLong brings it down to 359.
int32_t hueOf(int i) {
  return vbrt::CLng(i * 360.0 / 255.0);
}

// What each column stands for, worked out once: a percent (101 of them over
// the 256 columns, so a strip of percents needs only 101 colours) and a hue.
struct ColumnValues {
  std::array<int32_t, kStripColumns> percent{}, hue{};
  ColumnValues() {
    for (int i = 0; i < kStripColumns; ++i) {
      percent[static_cast<size_t>(i)] = percentOf(i);
      hue[static_cast<size_t>(i)] = hueOf(i);
    }
  }
};

const ColumnValues& columnValues() {
  // Built on the first call and shared by later ones; it depends on no colour, so it needs no
  // reset.
  static const ColumnValues values;
  return values;
}

// A strip of percents: the colour of each percent 0..100, in that order,
// then each column takes its percent's colour.
template <class ColourOf> void percentStrip(StripColumns& out, ColourOf colourOf) {
  // Neighbouring columns differ by about 0.39 percent, so several share one entry and 101
  // conversions do for 256 columns. Column 128 is 50.2 and takes byPercent[50].
  std::array<RGBLong, 101> byPercent;
  for (int32_t p = 0; p <= 100; ++p)
    byPercent[static_cast<size_t>(p)] = colourOf(p);
  const auto& percent = columnValues().percent;
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = byPercent[static_cast<size_t>(percent[i])];
}

} // namespace

bool ShownStrips::changes(int strip, const StripColumns& columns) {
  std::optional<StripColumns>& shown = shown_.at(static_cast<size_t>(strip));
  // An empty optional never equals an array of columns, so the first call after construction or
  // forget returns true. The at() above throws for a strip outside 0 to 3.
  if (shown == columns) return false;
  shown = columns;
  return true;
}

bool liveStripColumns(const ColorConverter& cc, int16_t model, int strip, RGBLong rgb, HSBLong hsb,
                      const CMYKFractions& cmyk, StripColumns& out) {
  if (model == 1 && strip < 3) {
    const int32_t r = cc.red(rgb), g = cc.green(rgb), b = cc.blue(rgb);
    for (int i = 0; i < kStripColumns; ++i)
      out[static_cast<size_t>(i)] = strip == 0   ? cc.RGBToLong(i, g, b)
                                    : strip == 1 ? cc.RGBToLong(r, i, b)
                                                 : cc.RGBToLong(r, g, i);
    return true;
  }
  if (model == 2 && strip < 3) {
    const int32_t h = cc.Hue(hsb), s = cc.Saturation(hsb), b = cc.Brightness(hsb);
    if (strip == 0) {
      const auto& hue = columnValues().hue;
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = cc.HSBToRGB(cc.HSBToLong(hue[i], s, b));
    } else if (strip == 1) {
      percentStrip(out, [&](int32_t p) { return cc.HSBToRGB(cc.HSBToLong(h, p, b)); });
    } else {
      percentStrip(out, [&](int32_t p) { return cc.HSBToRGB(cc.HSBToLong(h, s, p)); });
    }
    return true;
  }
  if (model == 3 && strip < 4) {
    colourState.scratchCMYK = cmyk;
    // own aliases the ink this strip varies, so writing it below changes what CMYKtoRGB2 reads;
    // the remaining three parts keep the current colour's values.
    double& own = strip == 0   ? colourState.scratchCMYK.C
                  : strip == 1 ? colourState.scratchCMYK.M
                  : strip == 2 ? colourState.scratchCMYK.Y
                               : colourState.scratchCMYK.K;
    // The last percent made is 100, the last column's: scratchCMYK is left
    // as the last column leaves it.
    percentStrip(out, [&](int32_t p) {
      own = p / 100.0;
      return cc.CMYKtoRGB2();
    });
    return true;
  }
  return false;
}

bool fixedStripColumns(const ColorConverter& cc, int16_t model, int strip, StripColumns& out) {
  if (model == 1 && strip < 3) {
    for (int i = 0; i < kStripColumns; ++i)
      out[static_cast<size_t>(i)] =
          cc.RGBToLong(strip == 0 ? i : 0, strip == 1 ? i : 0, strip == 2 ? i : 0);
    return true;
  }
  if (model == 3 && strip < 4) {
    // Runs i down from 255 so that column 0 is white and column 255 the full ink: for strip 0,
    // column 55 is (200, 255, 255).
    for (int i = 255; i >= 0; --i) {
      out[static_cast<size_t>(255 - i)] = strip == 0   ? cc.RGBToLong(i, 255, 255)
                                          : strip == 1 ? cc.RGBToLong(255, i, 255)
                                          : strip == 2 ? cc.RGBToLong(255, 255, i)
                                                       : cc.RGBToLong(i, i, i);
    }
    return true;
  }
  return false;
}

double markerPosition(const ColorConverter& cc, int16_t model, int strip, RGBLong rgb, HSBLong hsb,
                      const CMYKFractions& cmyk) {
  if (model == 1 && strip < 3)
    return strip == 0 ? cc.red(rgb) : strip == 1 ? cc.green(rgb) : cc.blue(rgb);
  if (model == 2 && strip < 3) {
    // Rounded down, so hue 180 (127.5) stands at 127; the CMYK marker below keeps its fraction.
    if (strip == 0) return std::floor(cc.Hue(hsb) / 360.0 * 255);
    return std::floor((strip == 1 ? cc.Saturation(hsb) : cc.Brightness(hsb)) / 100.0 * 255);
  }
  if (model == 3 && strip < 4) {
    const double v = strip == 0 ? cmyk.C : strip == 1 ? cmyk.M : strip == 2 ? cmyk.Y : cmyk.K;
    return v * 255;
  }
  return -1;
}

bool stripTooltip(int16_t model, int strip, float x, int32_t& value) {
  double f;
  // Checked before the model, so strip 3 counts percent even for a model that has no such strip.
  if (strip == 3)
    f = 100.0 / 255.0;
  else if (model == 1)
    f = 1;
  else if (model == 2)
    f = strip == 0 ? 360.0 / 255.0 : 100.0 / 255.0;
  else if (model == 3)
    f = 100.0 / 255.0;
  else
    return false;
  value = vbrt::CLng(static_cast<double>(x) * f);
  return true;
}

} // namespace huewright
