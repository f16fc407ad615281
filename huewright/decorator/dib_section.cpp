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

HDC displayCompatibleDC() {
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(display);
  DeleteDC(display);
  return memory;
}

uint8_t channel(double v) {
  const int32_t rounded = vbrt::CLng(v);
  return static_cast<uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

} // namespace

cDIBSection::~cDIBSection() {
  ClearUp();
}

int32_t cDIBSection::BytesPerScanLine() const {
  const int64_t bytes = (int64_t{Width()} * 3 + 3) & ~int64_t{3};
  if (bytes > std::numeric_limits<int32_t>::max()) vbrt::raiseError(vbrt::kOverflow);
  return static_cast<int32_t>(bytes);
}

bool cDIBSection::CreateDIB(HDC lhDC, int32_t lWidth, int32_t lHeight, HBITMAP& hDib) {
  header_ = BITMAPINFOHEADER{};
  header_.biWidth = lWidth;
  header_.biHeight = lHeight;
  header_.biBitCount = 24;
  header_.biCompression = BI_RGB;
  const int64_t image = int64_t{BytesPerScanLine()} * lHeight;
  if (image > std::numeric_limits<int32_t>::max() || image < std::numeric_limits<int32_t>::min())
    vbrt::raiseError(vbrt::kOverflow);
  header_.biSizeImage = static_cast<uint32_t>(image);
  BITMAPINFO info{};
  info.bmiHeader = header_;
  hDib = CreateDIBSection(lhDC, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  return hDib != nullptr;
}

bool cDIBSection::Create(int32_t lWidth, int32_t lHeight) {
  ClearUp();
  hdc_ = displayCompatibleDC();
  if (!hdc_) return false;
  if (CreateDIB(hdc_, lWidth, lHeight, hDib_)) {
    previous_ = SelectObject(hdc_, hDib_);
    return true;
  }
  DeleteDC(hdc_);
  hdc_ = nullptr;
  bits_ = nullptr;
  return false;
}

void cDIBSection::CreateFromPicture(const Picture& picThis) {
  BITMAP bm;
  if (!GetObjectA(picThis.Handle(), sizeof bm, &bm)) return;
  if (!Create(bm.bmWidth, bm.bmHeight)) return;
  HDC temp = displayCompatibleDC();
  if (!temp) return;
  HGDIOBJ old = SelectObject(temp, picThis.Handle());
  LoadPictureBlt(temp, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SelectObject(temp, old);
  DeleteDC(temp);
}

void cDIBSection::LoadPictureBlt(HDC lhDC, int32_t lSrcLeft, int32_t lSrcTop, int32_t lSrcWidth,
                                 int32_t lSrcHeight, uint32_t eRop) {
  if (!hdc_) return;
  BitBlt(hdc_, 0, 0, lSrcWidth < 0 ? Width() : lSrcWidth, lSrcHeight < 0 ? Height() : lSrcHeight,
         lhDC, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::PaintPicture(HDC lhDC, int32_t lDestLeft, int32_t lDestTop, int32_t lDestWidth,
                               int32_t lDestHeight, int32_t lSrcLeft, int32_t lSrcTop,
                               uint32_t eRop) {
  if (!hdc_) return;
  BitBlt(lhDC, lDestLeft, lDestTop, lDestWidth < 0 ? Width() : lDestWidth,
         lDestHeight < 0 ? Height() : lDestHeight, hdc_, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::RandomiseBits(bool bGray) {
  if (!bits_) return;
  std::mt19937 random(static_cast<uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFF));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto next = [&] { return channel(unit(random) * 255); };
  auto* bytes = static_cast<uint8_t*>(bits_);
  const int32_t stride = BytesPerScanLine();
  for (int32_t y = 0; y < Height(); ++y) {
    uint8_t* row = bytes + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < Width(); ++x) {
      uint8_t* p = row + 3 * x;
      if (bGray) {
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
  if (hdc_) {
    if (hDib_) {
      SelectObject(hdc_, previous_);
      DeleteObject(hDib_);
    }
    DeleteDC(hdc_);
  }
  hdc_ = nullptr;
  hDib_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
}

bool cDIBSection::CopyToClipboard(bool bAsDIB) {
  if (bAsDIB) {
    forms::MsgBox("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!",
                  forms::vbOKOnly);
    return false;
  }
  if (!hdc_) return false;
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, Width(), Height()) : nullptr;
  bool copied = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    PaintPicture(memory);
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

std::unique_ptr<cDIBSection> cDIBSection::Resample(int32_t lNewHeight, int32_t lNewWidth) {
  // Bilinear reads a second row and column of the source and divides by the
  // new size, so sizes outside these bounds have no result.
  if (!hdc_ || Width() < 2 || Height() < 2 || lNewWidth < 1 || lNewHeight < 1) return nullptr;
  auto result = std::make_unique<cDIBSection>();
  if (!result->Create(lNewWidth, lNewHeight)) return nullptr;
  if (lNewWidth == Width() && lNewHeight == Height())
    result->LoadPictureBlt(hdc_, 0, 0, -1, -1, SRCCOPY);
  else
    resampleInto(*result);
  return result;
}

void cDIBSection::resampleInto(cDIBSection& destination) const {
  const int32_t W = destination.Width(), H = destination.Height();
  const float xScale = static_cast<float>(static_cast<double>(Width() - 1) / W);
  const float yScale = static_cast<float>(static_cast<double>(Height() - 1) / H);
  const auto* src = static_cast<const uint8_t*>(bits_);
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
        const int32_t p = vbrt::CLng((1 - fy) * row0[3 * x0 + c] + fy * row1[3 * x0 + c]);
        const int32_t q =
            vbrt::CLng((1 - fy) * row0[3 * x0 + 3 + c] + fy * row1[3 * x0 + 3 + c]);
        out[c] = channel((1 - fx) * p + fx * q);
      }
    }
  }
}

} // namespace huewright
