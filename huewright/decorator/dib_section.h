#pragma once
// cDIBSection: a 24-bit DIB section (blue, green, red; rows bottom-up)
// selected in its own memory device context, with block transfers in and
// out, random fills, a copy to the clipboard as a bitmap, and resampling to
// another size by bilinear interpolation.

#include <cstdint>
#include <memory>

#include "huewright/window/memory_dib.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace huewright {

class cDIBSection {
public:
  cDIBSection() = default;
  ~cDIBSection();
  cDIBSection(const cDIBSection&) = delete;
  cDIBSection& operator=(const cDIBSection&) = delete;

  // Shows a message and answers false when asked for a DIB.
  bool CopyToClipboard(bool bAsDIB = false);
  bool CreateDIB(gdi::HDC lhDC, int32_t lWidth, int32_t lHeight, gdi::HBITMAP& hDib);
  void CreateFromPicture(const gdi::Picture& picThis);
  bool Create(int32_t lWidth, int32_t lHeight);
  int32_t BytesPerScanLine() const; // three bytes a pixel, rounded up to a multiple of 4
  int32_t Width() const { return header_.biWidth; }
  int32_t Height() const { return header_.biHeight; }
  void LoadPictureBlt(gdi::HDC lhDC, int32_t lSrcLeft = 0, int32_t lSrcTop = 0,
                      int32_t lSrcWidth = -1, int32_t lSrcHeight = -1,
                      uint32_t eRop = gdi::SRCCOPY);
  void PaintPicture(gdi::HDC lhDC, int32_t lDestLeft = 0, int32_t lDestTop = 0,
                    int32_t lDestWidth = -1, int32_t lDestHeight = -1, int32_t lSrcLeft = 0,
                    int32_t lSrcTop = 0, uint32_t eRop = gdi::SRCCOPY);
  gdi::HDC hdc() const { return dib_.hdc; }
  gdi::HBITMAP hDib() const { return dib_.hDib; }
  void* DIBSectionBitsPtr() const { return dib_.bits; }
  void RandomiseBits(bool bGray = false);
  void ClearUp();
  // A new picture of lNewWidth x lNewHeight: a copy at the same size, else
  // bilinear. The source needs at least 2 x 2 pixels and the new size at
  // least 1 x 1; otherwise there is no result.
  std::unique_ptr<cDIBSection> Resample(int32_t lNewHeight, int32_t lNewWidth);

private:
  void resampleInto(cDIBSection& destination) const;
  MemoryDib dib_;
  gdi::BITMAPINFOHEADER header_{};
};

} // namespace huewright
