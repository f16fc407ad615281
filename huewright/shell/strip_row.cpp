#include "huewright/shell/strip_row.h"

#include <cstdint>

namespace huewright {

using namespace gdi;

bool StripRow::drawOn(HDC dc, const StripColumns& columns, int height) {
  if (!dib_.hdc && !dib_.create([&](HDC memory, HBITMAP& h) {
        BITMAPINFO info{};
        info.bmiHeader = dibHeader(kStripColumns, 1, 32, kStripColumns * 4);
        h = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &dib_.bits, nullptr, 0);
        return h != nullptr;
      }))
    return false;
  // A DIB's pixel is blue, green, red and a byte left 0; a colour's value has
  // red lowest.
  auto* row = static_cast<uint32_t*>(dib_.bits);
  for (int i = 0; i < kStripColumns; ++i) {
    const auto c = static_cast<uint32_t>(columns[static_cast<size_t>(i)]);
    row[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  return StretchBlt(dc, 0, 0, kStripColumns, height, dib_.hdc, 0, 0, kStripColumns, 1, SRCCOPY) !=
         0;
}

} // namespace huewright
