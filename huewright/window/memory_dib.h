#pragma once
// What both bitmap classes hold: a DIB section selected in a memory device
// context of its own, the bitmap it replaced there, and the pixel pointer;
// block transfers in at (0, 0) and out, where a negative size stands for
// the bitmap's own.

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace huewright {

// A memory device context compatible with the display; 0 when none.
gdi::HDC displayCompatibleDC();

// The header of a bottom-up DIB of w x h pixels at bitCount bits with rows of
// rowBytes; an image size beyond 32 bits is the runtime's overflow error.
gdi::BITMAPINFOHEADER dibHeader(int32_t w, int32_t h, uint16_t bitCount, int32_t rowBytes);

// CreateFromPicture's frame: the picture's size to create(width, height),
// then copy(dc) with the picture's bitmap selected in a temporary memory DC.
template <class Create, class Copy>
void copyFromPicture(const gdi::Picture& picture, Create create, Copy copy) {
  gdi::BITMAP bm;
  if (!gdi::GetObjectA(picture.Handle(), sizeof bm, &bm)) return;
  if (!create(bm.bmWidth, bm.bmHeight)) return;
  gdi::HDC temp = displayCompatibleDC();
  if (!temp) return;
  gdi::HGDIOBJ old = gdi::SelectObject(temp, picture.Handle());
  copy(temp);
  gdi::SelectObject(temp, old);
  gdi::DeleteDC(temp);
}

struct MemoryDib {
  gdi::HDC hdc = nullptr;
  gdi::HBITMAP hDib = nullptr;
  gdi::HGDIOBJ previous = nullptr;
  void* bits = nullptr;

  // Releases what it held, makes a memory DC and has make(dc, hDib) create
  // the DIB section, which is then selected; false (and empty) otherwise.
  template <class Make> bool create(Make make) {
    release();
    hdc = displayCompatibleDC();
    if (!hdc) return false;
    if (make(hdc, hDib)) {
      previous = gdi::SelectObject(hdc, hDib);
      return true;
    }
    gdi::DeleteDC(hdc);
    hdc = nullptr;
    bits = nullptr;
    return false;
  }
  void release();
  void blitIn(gdi::HDC source, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t ownW,
              int32_t ownH, uint32_t rop) const;
  void blitOut(gdi::HDC dest, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
               int32_t ownW, int32_t ownH, uint32_t rop) const;
};

} // namespace huewright
