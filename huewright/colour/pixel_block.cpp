/*
 * Fills a 32-bit DIB in memory and copies it to the target in one call. Both draw methods get
 * their buffer from pixels(), which keeps the bitmap until another size is asked for, so one
 * object used for alternating sizes makes a new one each time.
 */
#include "huewright/colour/pixel_block.h"

#include <algorithm>

namespace huewright {

using namespace gdi;

namespace {

// A DIB's pixel is blue, green, red and a byte left 0; a colour's value has
// red lowest.
uint32_t pixelOf(RGBLong colour) {
  const auto c = static_cast<uint32_t>(colour);
  // Swaps the end bytes: 0xB5B081 (red 0x81) becomes 0x81B0B5.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

uint32_t* PixelBlock::pixels(int width, int height) {
  if (dib_.hdc && width_ == width && height_ == height) return static_cast<uint32_t*>(dib_.bits);
  // Forget the old size first, so that after a failed create the next call tries again instead of
  // matching a stale size.
  width_ = height_ = 0;
  if (!dib_.create([&](HDC memory, HBITMAP& h) {
        BITMAPINFO info{};
        info.bmiHeader = dibHeader(width, height, 32, width * 4);
        info.bmiHeader.biHeight = -height; // top row first
        h = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &dib_.bits, nullptr, 0);
        return h != nullptr;
      }))
    return nullptr;
  width_ = width;
  height_ = height;
  return static_cast<uint32_t*>(dib_.bits);
}

bool PixelBlock::drawColumns(HDC dc, const StripColumns& columns, int height) {
  uint32_t* row = pixels(kStripColumns, 1);
  if (!row) return false;
  for (int i = 0; i < kStripColumns; ++i)
    row[i] = pixelOf(columns[static_cast<size_t>(i)]);
  return StretchBlt(dc, 0, 0, kStripColumns, height, dib_.hdc, 0, 0, kStripColumns, 1, SRCCOPY) !=
         0;
}

bool PixelBlock::drawBands(HDC dc, const RGBLong* colours, int count, int width) {
  const int height = 2 * count;
  uint32_t* block = pixels(width, height);
  if (!block) return false;
  for (int i = 0; i < count; ++i) {
    const uint32_t p = pixelOf(colours[i]);
    // Rows run top down, so band 0 starts at height - 2: with count 101 that is row 200, and band
    // 100 starts at row 0.
    uint32_t* rows = block + static_cast<size_t>(height - 2 - 2 * i) * static_cast<size_t>(width);
    std::fill(rows, rows + 2 * width, p);
  }
  return BitBlt(dc, 0, 0, width, height, dib_.hdc, 0, 0, SRCCOPY) != 0;
}

} // namespace huewright
