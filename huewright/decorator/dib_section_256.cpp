/*
 * Holds an 8-bit image whose pixels are indices into a table of 256 colours, and recolours it by
 * rewriting the table while the pixels stay as they are. The cost is therefore the same for a
 * small image and a large one. Create comes first; the methods that alter the whole table then
 * read it into buffer_, change the entries there and write them back. buffer_ is scratch space
 * shared by these methods and the loading ones, so its contents mean nothing from one call to the
 * next.
 */
#include "huewright/decorator/dib_section_256.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "huewright/core/program_state.h"
#include "huewright/decorator/colorize.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {

using namespace gdi;

namespace {

uint8_t clampChannel(int32_t v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

} // namespace

cDIBSection256::cDIBSection256() {
  info_.bmiHeader.biBitCount = 8;
}

cDIBSection256::~cDIBSection256() {
  ClearUp();
}

int32_t cDIBSection256::BytesPerScanLine() const {
  const int32_t w = Width();
  // Checked before the addition below, which would otherwise overflow. One byte a pixel is rounded
  // up to a multiple of 4, so a width of 5 takes 8 bytes and a width of 8 stays 8.
  if (w > std::numeric_limits<int32_t>::max() - 3) vbrt::raiseError(vbrt::kOverflow);
  return (w + 3) & ~3;
}

bool cDIBSection256::CreateDIB(HDC lhDC, int32_t lWidth, int32_t lHeight, HBITMAP& hDib) {
  info_.bmiHeader.biWidth = lWidth; // the row size below is taken from it
  info_.bmiHeader = dibHeader(lWidth, lHeight, 8, BytesPerScanLine());
  // Starts with a grey ramp, where index i shows as grey i, until a picture or another image
  // supplies its own table.
  for (int i = 0; i < 256; ++i)
    info_.bmiColors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  hDib = CreateDIBSection(lhDC, &info_, DIB_RGB_COLORS, &dib_.bits, nullptr, 0);
  return hDib != nullptr;
}

bool cDIBSection256::Create(int32_t lWidth, int32_t lHeight) {
  return dib_.create([&](HDC dc, HBITMAP& h) { return CreateDIB(dc, lWidth, lHeight, h); });
}

void cDIBSection256::CreateFromPicture(const Picture& picThis) {
  copyFromPicture(
      picThis, [this](int32_t w, int32_t h) { return Create(w, h); },
      [&](HDC picture) {
        // The count is 0 when the picture's bitmap has no colour table to give, as with more than
        // 256 colours; the grey ramp set by CreateDIB then stays.
        const uint32_t n = GetDIBColorTable(picture, 0, 256, buffer_.data());
        GetDIBits(picture, picThis.Handle(), 0, static_cast<uint32_t>(Height()), dib_.bits, &info_,
                  DIB_RGB_COLORS);
        if (n > 0) SetDIBColorTable(dib_.hdc, 0, 256, buffer_.data());
      });
}

void cDIBSection256::LoadPictureBlt(HDC lhDC, int32_t lSrcLeft, int32_t lSrcTop, int32_t lSrcWidth,
                                    int32_t lSrcHeight, uint32_t eRop) {
  if (!dib_.hdc) return;
  // The source's table is taken over before the blit because GDI matches colours through both
  // tables. With the old table still in place, pixels would be mapped to whatever entries came
  // nearest.
  const uint32_t n = GetDIBColorTable(lhDC, 0, 256, buffer_.data());
  if (n > 0) SetDIBColorTable(dib_.hdc, 0, n, buffer_.data());
  dib_.blitIn(lhDC, lSrcLeft, lSrcTop, lSrcWidth, lSrcHeight, Width(), Height(), eRop);
}

void cDIBSection256::PaintPicture(HDC lhDC, int32_t lDestLeft, int32_t lDestTop, int32_t lDestWidth,
                                  int32_t lDestHeight, int32_t lSrcLeft, int32_t lSrcTop,
                                  uint32_t eRop) {
  dib_.blitOut(lhDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, lSrcLeft, lSrcTop, Width(),
               Height(), eRop);
}

// Combines with SRCPAINT whatever operation the caller passes. That ORs the colours, so black
// pixels of this image leave the target unchanged, and over a black target the image appears as it
// is.
void cDIBSection256::PaintPicture2(HDC lhDC, HDC, int32_t lDestLeft, int32_t lDestTop,
                                   int32_t lDestWidth, int32_t lDestHeight, int32_t lSrcLeft,
                                   int32_t lSrcTop, uint32_t) {
  PaintPicture(lhDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, lSrcLeft, lSrcTop, SRCPAINT);
}

// Fills in random indices, not colours; what appears depends on the table in force.
void cDIBSection256::RandomiseBits() {
  if (!dib_.bits) return;
  std::mt19937 random(static_cast<uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFF));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto* rows = static_cast<uint8_t*>(dib_.bits);
  const int32_t stride = BytesPerScanLine();
  for (int32_t y = 0; y < Height(); ++y)
    for (int32_t x = 0; x < Width(); ++x)
      rows[static_cast<size_t>(y) * stride + x] =
          static_cast<uint8_t>(vbrt::CLng(unit(random) * 255));
}

void cDIBSection256::ClearUp() {
  dib_.release();
}

// Answers how many entries were read, 0 without a bitmap, which callers use as their loop bound.
uint32_t cDIBSection256::readTable() {
  return dib_.hdc ? GetDIBColorTable(dib_.hdc, 0, 256, buffer_.data()) : 0;
}

void cDIBSection256::writeTable(uint32_t count) {
  if (dib_.hdc) SetDIBColorTable(dib_.hdc, 0, count, buffer_.data());
}

// Scales each channel by lAmount / 255, cutting off the fraction: at 128, a channel of 200 becomes
// 100. 255 changes nothing, and the clamp catches amounts outside 0..255. The faded table replaces
// the old one, so repeated calls add up.
void cDIBSection256::Fade(int32_t lAmount) {
  const uint32_t n = readTable();
  for (uint32_t i = 0; i < n; ++i) {
    RGBQUAD& q = buffer_[i];
    q.rgbBlue = clampChannel(q.rgbBlue * lAmount / 255);
    q.rgbGreen = clampChannel(q.rgbGreen * lAmount / 255);
    q.rgbRed = clampChannel(q.rgbRed * lAmount / 255);
  }
  writeTable(256);
}

int32_t cDIBSection256::Color(int16_t nIndex) {
  if (!dib_.hdc || nIndex < 0 || nIndex > 255) return -1;
  RGBQUAD q;
  if (GetDIBColorTable(dib_.hdc, static_cast<uint32_t>(nIndex), 1, &q) != 1) return -1;
  // Red is the low byte and blue the high one, so red 255 with green 128 gives 33023. No colour is
  // negative, which leaves -1 free to mean failure.
  return q.rgbRed + 256 * q.rgbGreen + 65536 * q.rgbBlue;
}

void cDIBSection256::setColor(int16_t nIndex, int32_t lColor) {
  if (!dib_.hdc || nIndex < 0 || nIndex > 255) return;
  const RGBQUAD q{uint8_t((lColor >> 16) & 255), uint8_t((lColor >> 8) & 255),
                  uint8_t(lColor & 255), 0};
  SetDIBColorTable(dib_.hdc, static_cast<uint32_t>(nIndex), 1, &q);
}

// Hue is counted in sixths of the colour circle from -1 to 5, not in degrees: red is largest
// around 0, green around 2, blue around 4. For 255, 0, 128 the lightness is 0.5, the saturation 1
// and the hue about -0.5. Greys leave early, since their zero spread would be a divisor.
void cDIBSection256::RGBToHLS(int32_t r, int32_t g, int32_t b, float& h, float& s, float& l) const {
  const float rf = r / 255.0f, gf = g / 255.0f, bf = b / 255.0f;
  const float mx = std::max({rf, gf, bf}), mn = std::min({rf, gf, bf});
  l = (mx + mn) / 2;
  if (mx == mn) {
    s = 0;
    h = 0;
    return;
  }
  const float d = mx - mn;
  s = l <= 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
  if (rf == mx)
    h = (gf - bf) / d;
  else if (gf == mx)
    h = 2 + (bf - rf) / d;
  else
    h = 4 + (rf - gf) / d;
}

// Reverses RGBToHLS and expects its hue scale. It first recovers the largest and smallest channel,
// then places the middle one by the distance from the main hue: hue -0.5, saturation 1 and
// lightness 0.5 give 1 and 0, with blue halfway. Results are not clamped here, so the caller must
// do it.
void cDIBSection256::HLSToRGB(float h, float s, float l, int32_t& r, int32_t& g, int32_t& b) const {
  if (s == 0) {
    r = g = b = vbrt::CLng(l * 255.0);
    return;
  }
  const float mx = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float mn = 2 * l - mx;
  float rf, gf, bf;
  if (h < 1) { // red is the largest, hue -1..1
    rf = mx;
    if (h < 0) {
      gf = mn;
      bf = gf - h * (mx - mn);
    } else {
      bf = mn;
      gf = h * (mx - mn) + bf;
    }
  } else if (h < 3) { // green
    gf = mx;
    if (h < 2) {
      bf = mn;
      rf = bf - (h - 2) * (mx - mn);
    } else {
      rf = mn;
      bf = (h - 2) * (mx - mn) + rf;
    }
  } else { // blue
    bf = mx;
    if (h < 4) {
      rf = mn;
      gf = rf - (h - 4) * (mx - mn);
    } else {
      gf = mn;
      rf = (h - 4) * (mx - mn) + gf;
    }
  }
  r = vbrt::CLng(rf * 255.0);
  g = vbrt::CLng(gf * 255.0);
  b = vbrt::CLng(bf * 255.0);
}

void cDIBSection256::AdjustLightness(float lAmount) {
  const uint32_t n = readTable();
  if (n == 0) return;
  for (uint32_t i = 0; i < n; ++i) {
    RGBQUAD& q = buffer_[i];
    float h, s, l;
    RGBToHLS(q.rgbRed, q.rgbGreen, q.rgbBlue, h, s, l);
    // lAmount is a percentage, with 100 keeping the lightness. Above that it can pass 1: a grey of
    // 200 at 150 comes back as 300, and the clamp below makes it 255.
    l = l * (lAmount / 100.0f);
    int32_t r, g, b;
    HLSToRGB(h, s, l, r, g, b);
    q = RGBQUAD{clampChannel(b), clampChannel(g), clampChannel(r), 0};
  }
  writeTable(256);
}

void cDIBSection256::GrayScale() {
  const uint32_t n = readTable();
  if (n == 0) return;
  for (uint32_t i = 0; i < n; ++i) {
    RGBQUAD& q = buffer_[i];
    // The weights add up to 1000, so white stays 255 and an existing grey keeps its value; pure
    // red becomes 57.
    const uint8_t grey = clampChannel(
        vbrt::CLng((222.0 * q.rgbRed + 707.0 * q.rgbGreen + 71.0 * q.rgbBlue) / 1000.0));
    q = RGBQUAD{grey, grey, grey, 0};
  }
  writeTable(256);
}

void cDIBSection256::Invert() {
  const uint32_t n = readTable();
  for (uint32_t i = 0; i < n; ++i) {
    RGBQUAD& q = buffer_[i];
    // XOR with 255 equals 255 minus the value, so 200 becomes 55 and a second call restores it.
    q.rgbRed ^= 255;
    q.rgbGreen ^= 255;
    q.rgbBlue ^= 255;
  }
  writeTable(256);
}

// Copies only the colours, so both images should use their indices alike. A source without a
// bitmap or table leaves this one's colours alone.
void cDIBSection256::CopyPalette(const cDIBSection256& cDib) {
  const uint32_t n = cDib.hdc() ? GetDIBColorTable(cDib.hdc(), 0, 256, buffer_.data()) : 0;
  if (n > 0) writeTable(256);
}

// Starts from the table as it stands, so a second call recolours the result of the first;
// CopyPalette from an untouched copy brings the starting colours back. The brightness shift is the
// same for every entry and is worked out once, while the converter is made on first use and kept.
void cDIBSection256::Colorize(int16_t mehue, int16_t mesat, int16_t mebrt) {
  const uint32_t n = readTable();
  if (n == 0) return;
  if (!converter_) converter_ = std::make_unique<ColorConverter>();
  const int16_t k = colorizeShift(mebrt, decoratorState.colorizeBrightnessFactor);
  for (uint32_t i = 0; i < n; ++i)
    buffer_[i] = colorizeEntry(*converter_, buffer_[i], mehue, mesat, k);
  // All 256 entries are written back, so those beyond the count read are blacked out; otherwise
  // leftovers in buffer_ from an earlier call would land in the table.
  for (uint32_t i = n; i < 256; ++i)
    buffer_[i] = RGBQUAD{};
  writeTable(256);
}

} // namespace huewright
