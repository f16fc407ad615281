/*
 * Holds a 24-bit image that can be reached both by GDI block transfers and by direct access to its
 * bytes. Create comes first: it makes the bitmap and fills in header_, from which the width,
 * height and row length are then read. Pictures are loaded by creating a section of their size and
 * blitting into it. Resample builds a second section and either blits or interpolates into that
 * one, leaving the source as it was. Code that walks the bytes steps by BytesPerScanLine, since
 * rows may end in padding.
 */
#include "huewright/decorator/dib_section.h"

#include <chrono>
#include <limits>
#include <random>

#include "platform/forms/runtime.h"
#include "platform/system/desktop.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {

using namespace gdi;

namespace {

// Rounds first and clamps second, so 254.6 and 300 both give 255. Without the clamp the cast would
// wrap, turning 256 into 0.
uint8_t channel(double v) {
  const int32_t rounded = vbrt::CLng(v);
  return static_cast<uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

} // namespace

cDIBSection::~cDIBSection() {
  ClearUp();
}

int32_t cDIBSection::BytesPerScanLine() const {
  // A width of 5 needs 15 bytes; adding 3 and clearing the low two bits gives 16. The sum is done
  // in 64 bits so that a huge width raises the overflow error instead of wrapping to a small row
  // size.
  const int64_t bytes = (int64_t{Width()} * 3 + 3) & ~int64_t{3};
  if (bytes > std::numeric_limits<int32_t>::max()) vbrt::raiseError(vbrt::kOverflow);
  return static_cast<int32_t>(bytes);
}

bool cDIBSection::CreateDIB(HDC lhDC, int32_t lWidth, int32_t lHeight, HBITMAP& hDib) {
  header_.biWidth = lWidth; // the row size below is taken from it
  header_ = dibHeader(lWidth, lHeight, 24, BytesPerScanLine());
  BITMAPINFO info{};
  info.bmiHeader = header_;
  // Also stores the address of the pixels in dib_.bits. That memory belongs to the bitmap, so the
  // pointer is good only as long as the bitmap exists.
  hDib = CreateDIBSection(lhDC, &info, DIB_RGB_COLORS, &dib_.bits, nullptr, 0);
  return hDib != nullptr;
}

bool cDIBSection::Create(int32_t lWidth, int32_t lHeight) {
  return dib_.create([&](HDC dc, HBITMAP& h) { return CreateDIB(dc, lWidth, lHeight, h); });
}

void cDIBSection::CreateFromPicture(const Picture& picThis) {
  copyFromPicture(
      picThis, [this](int32_t w, int32_t h) { return Create(w, h); },
      [this](HDC picture) { LoadPictureBlt(picture, 0, 0, -1, -1, SRCCOPY); });
}

void cDIBSection::LoadPictureBlt(HDC lhDC, int32_t lSrcLeft, int32_t lSrcTop, int32_t lSrcWidth,
                                 int32_t lSrcHeight, uint32_t eRop) {
  dib_.blitIn(lhDC, lSrcLeft, lSrcTop, lSrcWidth, lSrcHeight, Width(), Height(), eRop);
}

void cDIBSection::PaintPicture(HDC lhDC, int32_t lDestLeft, int32_t lDestTop, int32_t lDestWidth,
                               int32_t lDestHeight, int32_t lSrcLeft, int32_t lSrcTop,
                               uint32_t eRop) {
  dib_.blitOut(lhDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, lSrcLeft, lSrcTop, Width(),
               Height(), eRop);
}

void cDIBSection::RandomiseBits(bool bGray) {
  if (!dib_.bits) return;
  std::mt19937 random(static_cast<uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFF));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto next = [&] { return channel(unit(random) * 255); };
  auto* bytes = static_cast<uint8_t*>(dib_.bits);
  const int32_t stride = BytesPerScanLine();
  for (int32_t y = 0; y < Height(); ++y) {
    // The cast makes the product a size_t, so the row offset is not limited to the int32_t range.
    uint8_t* row = bytes + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < Width(); ++x) {
      uint8_t* p = row + 3 * x;
      if (bGray) {
        // One draw goes into all three bytes, which is what makes the pixel grey. The other branch
        // draws green and red separately and keeps blue at 0, so its colours lie between black,
        // red, green and yellow.
        p[0] = p[1] = p[2] = next();
      } else {
        p[0] = 0;
        p[1] = next();
        p[2] = next();
      }
    }
  }
}

void cDIBSection::ClearUp() {
  dib_.release();
}

bool cDIBSection::CopyToClipboard(bool bAsDIB) {
  if (bAsDIB) {
    forms::MsgBox("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!",
                  forms::vbOKOnly);
    return false;
  }
  if (!dib_.hdc) return false;
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context, not from memory: a new memory context holds a monochrome
  // bitmap, and a bitmap compatible with it would lose the colours.
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, Width(), Height()) : nullptr;
  bool copied = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    PaintPicture(memory);
    // The bitmap has to leave the context before it is handed on and deleted, as GDI does not
    // delete a bitmap that is still selected.
    SelectObject(memory, old);
    const Picture picture = PictureFromHandle(bitmap);
    sys::Clipboard::Clear();
    sys::Clipboard::SetData(picture);
    copied = sys::Clipboard::hasBitmap();
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied;
}

// Height comes before width here, the opposite of Create, so swapped arguments compile without
// complaint.
std::unique_ptr<cDIBSection> cDIBSection::Resample(int32_t lNewHeight, int32_t lNewWidth) {
  // Bilinear reads a second row and column of the source and divides by the
  // new size, so sizes outside these bounds have no result.
  if (!dib_.hdc || Width() < 2 || Height() < 2 || lNewWidth < 1 || lNewHeight < 1) return nullptr;
  auto result = std::make_unique<cDIBSection>();
  if (!result->Create(lNewWidth, lNewHeight)) return nullptr;
  // Equal sizes need the plain copy: the interpolation scales by (size - 1) / size, so it would
  // shift pixels even then.
  if (lNewWidth == Width() && lNewHeight == Height())
    result->LoadPictureBlt(dib_.hdc, 0, 0, -1, -1, SRCCOPY);
  else
    resampleInto(*result);
  return result;
}

void cDIBSection::resampleInto(cDIBSection& destination) const {
  const int32_t W = destination.Width(), H = destination.Height();
  // Taking 1 from the source size leaves room for the neighbour that each position reads. From 4
  // columns to 8 the scale is 0.375, so the last column, 7, falls at 2.625 and blends columns 2
  // and 3.
  const float xScale = static_cast<float>(static_cast<double>(Width() - 1) / W);
  const float yScale = static_cast<float>(static_cast<double>(Height() - 1) / H);
  const auto* src = static_cast<const uint8_t*>(dib_.bits);
  auto* dst = static_cast<uint8_t*>(destination.DIBSectionBitsPtr());
  const int32_t srcStride = BytesPerScanLine(), dstStride = destination.BytesPerScanLine();
  for (int32_t y = 0; y < H; ++y) {
    const float yPos = yScale * static_cast<float>(y);
    const int32_t y0 = static_cast<int32_t>(yPos);
    const float fy = yPos - static_cast<float>(y0);
    const uint8_t* row0 = src + static_cast<size_t>(y0) * srcStride;
    const uint8_t* row1 = row0 + srcStride;
    for (int32_t x = 0; x < W; ++x) {
      const float xPos = xScale * static_cast<float>(x);
      const int32_t x0 = static_cast<int32_t>(xPos);
      const float fx = xPos - static_cast<float>(x0);
      uint8_t* out = dst + static_cast<size_t>(y) * dstStride + 3 * static_cast<size_t>(x);
      for (int c = 0; c < 3; ++c) {
        // p blends the left column downwards, q the right one, and the last step blends across.
        // With fy 0.25, a left pair of 100 and 200 gives 125 and a right pair of 0 and 40 gives
        // 10; with fx 0.625 the result is 53.
        const int32_t p = vbrt::CLng((1 - fy) * row0[3 * x0 + c] + fy * row1[3 * x0 + c]);
        const int32_t q = vbrt::CLng((1 - fy) * row0[3 * x0 + 3 + c] + fy * row1[3 * x0 + 3 + c]);
        out[c] = channel((1 - fx) * p + fx * q);
      }
    }
  }
}

} // namespace huewright
