#pragma once
// cDIBSection256: one 8-bit DIB section with its colour table, selected in a
// memory device context of its own. A facet keeps two of them: its source
// picture and a working copy whose colour table alone is recoloured, so a
// recolour costs 256 colour conversions and one block transfer whatever the
// picture's size, and never builds on the previous one.
//
// Every colour-table read and write passes through one 256-entry buffer,
// which keeps the last table read, also across ClearUp.

#include <array>
#include <cstdint>
#include <memory>

#include "huewright/colour/color_converter.h"
#include "huewright/window/memory_dib.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace huewright {

class cDIBSection256 {
public:
  cDIBSection256();
  ~cDIBSection256();
  cDIBSection256(const cDIBSection256&) = delete;
  cDIBSection256& operator=(const cDIBSection256&) = delete;

  bool CreateDIB(gdi::HDC lhDC, int32_t lWidth, int32_t lHeight, gdi::HBITMAP& hDib);
  void CreateFromPicture(const gdi::Picture& picThis);
  bool Create(int32_t lWidth, int32_t lHeight);
  int32_t BytesPerScanLine() const; // the width rounded up to a multiple of 4
  int32_t Width() const { return info_.bmiHeader.biWidth; }
  int32_t Height() const { return info_.bmiHeader.biHeight; }
  // A negative width or height stands for the bitmap's own.
  void LoadPictureBlt(gdi::HDC lhDC, int32_t lSrcLeft = 0, int32_t lSrcTop = 0,
                      int32_t lSrcWidth = -1, int32_t lSrcHeight = -1,
                      uint32_t eRop = gdi::SRCCOPY);
  void PaintPicture(gdi::HDC lhDC, int32_t lDestLeft = 0, int32_t lDestTop = 0,
                    int32_t lDestWidth = -1, int32_t lDestHeight = -1, int32_t lSrcLeft = 0,
                    int32_t lSrcTop = 0, uint32_t eRop = gdi::SRCCOPY);
  // As PaintPicture, always with SRCPAINT; l2hDC and eRop are not used.
  void PaintPicture2(gdi::HDC lhDC, gdi::HDC l2hDC, int32_t lDestLeft = 0, int32_t lDestTop = 0,
                     int32_t lDestWidth = -1, int32_t lDestHeight = -1, int32_t lSrcLeft = 0,
                     int32_t lSrcTop = 0, uint32_t eRop = gdi::SRCCOPY);
  gdi::HDC hdc() const { return dib_.hdc; }
  gdi::HBITMAP hDib() const { return dib_.hDib; }
  void* DIBSectionBitsPtr() const { return dib_.bits; }
  void RandomiseBits();
  void ClearUp();

  // Palette effects.
  void Fade(int32_t lAmount);
  int32_t Color(int16_t nIndex); // red + 256 green + 65536 blue, -1 when unreadable
  void setColor(int16_t nIndex, int32_t lColor);
  void AdjustLightness(float lAmount);
  void GrayScale();
  void Invert();
  void CopyPalette(const cDIBSection256& cDib);
  void HLSToRGB(float h, float s, float l, int32_t& r, int32_t& g, int32_t& b) const;
  // Hue 0..359, saturation 0..100 and a brightness shift (scaled by
  // colorizeBrightnessFactor) for every entry of the table.
  void Colorize(int16_t mehue, int16_t mesat, int16_t mebrt);

private:
  uint32_t readTable();            // into the buffer; entries read
  void writeTable(uint32_t count); // from the buffer
  void RGBToHLS(int32_t r, int32_t g, int32_t b, float& h, float& s, float& l) const;
  MemoryDib dib_;
  gdi::BITMAPINFO info_{};
  std::array<gdi::RGBQUAD, 256> buffer_{};
  std::unique_ptr<ColorConverter> converter_;
};

} // namespace huewright
