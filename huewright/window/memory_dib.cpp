/*
 * Builds bitmap headers, copies pixels between device contexts and takes apart what create() set
 * up. The DIB section stays selected in its memory context while held, and the bitmap it displaced
 * is kept to undo that. A null hdc means empty, and both transfers then do nothing.
 */
#include "huewright/window/memory_dib.h"

#include <limits>

#include "platform/vbrt/runtime_error.h"

namespace huewright {

using namespace gdi;

HDC displayCompatibleDC() {
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(display);
  DeleteDC(display);
  return memory;
}

BITMAPINFOHEADER dibHeader(int32_t w, int32_t h, uint16_t bitCount, int32_t rowBytes) {
  BITMAPINFOHEADER header;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = BI_RGB;
  // Multiplied in 64 bits so that the check sees the true size: 60000 bytes by 40000 rows is
  // 2400000000, above 2147483647, and raises the overflow.
  const int64_t image = int64_t{rowBytes} * h;
  if (image > std::numeric_limits<int32_t>::max() || image < std::numeric_limits<int32_t>::min())
    vbrt::raiseError(vbrt::kOverflow);
  header.biSizeImage = static_cast<uint32_t>(image);
  return header;
}

void MemoryDib::release() {
  if (hdc) {
    if (hDib) {
      // GDI does not delete a bitmap that is still selected in a context, so the earlier one goes
      // back first.
      SelectObject(hdc, previous);
      DeleteObject(hDib);
    }
    DeleteDC(hdc);
  }
  hdc = nullptr;
  hDib = nullptr;
  previous = nullptr;
  bits = nullptr;
}

void MemoryDib::blitIn(HDC source, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t ownW,
                       int32_t ownH, uint32_t rop) const {
  if (!hdc) return;
  BitBlt(hdc, 0, 0, w < 0 ? ownW : w, h < 0 ? ownH : h, source, sx, sy, rop);
}

void MemoryDib::blitOut(HDC dest, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx,
                        int32_t sy, int32_t ownW, int32_t ownH, uint32_t rop) const {
  if (!hdc) return;
  BitBlt(dest, dx, dy, w < 0 ? ownW : w, h < 0 ? ownH : h, hdc, sx, sy, rop);
}

} // namespace huewright
