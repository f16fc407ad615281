#pragma once
// The drawing services the program calls by their system names: device
// contexts, DIB sections with colour tables, block transfers with raster
// operations, pixels, pens, text measuring and regions. Handles are opaque;
// colours are COLORREF values (red in the low byte). Every function answers as
// the service it stands in for: a null handle, 0 or FALSE on failure.

#include <cstdint>

namespace gdi {

struct HDC__;
struct HBITMAP__;
struct HRGN__;
struct HWND__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HWND = HWND__*;
using HGDIOBJ = void*;
using COLORREF = uint32_t;
using BOOL = int;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct POINT {
  int32_t x = 0, y = 0;
};
struct SIZE {
  int32_t cx = 0, cy = 0;
};
struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct RGBQUAD {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0; // positive: rows stored bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// A header followed by a colour table; 8-bit bitmaps use all 256 entries.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;

// Raster operations of BitBlt and StretchBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

// Pen mixes (the runtime's DrawMode uses the same numbers).
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// Region combination modes and results.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr uint32_t RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  uint32_t dwSize = 32;
  uint32_t iType = RDH_RECTANGLES;
  uint32_t nCount = 0;
  uint32_t nRgnSize = 0;
  RECT rcBound;
};

// Device contexts.
HDC CreateDCA(const char* driver, const char* device, const char* output, const void* devmode);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HDC GetDC(HWND hwnd); // 0: the whole screen
int ReleaseDC(HWND hwnd, HDC hdc);
HWND GetDesktopWindow();
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, void* out);

// Bitmaps.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, uint32_t usage, void** bits,
                         void* section, uint32_t offset);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
int GetDIBits(HDC hdc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits, BITMAPINFO* info,
              uint32_t usage);
uint32_t GetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, RGBQUAD* colors);
uint32_t SetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, const RGBQUAD* colors);

// Transfers and pixels.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
            uint32_t rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, uint32_t rop);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);

// Pens and text. A device context of a picture box draws with the box's
// foreground colour, draw width and draw mode.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
COLORREF SetPenColor(HDC hdc, COLORREF colour); // stands in for a selected pen
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size);

// Regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
// Strict: a block whose header, counts, sizes or rectangles are not consistent
// with its bytes gives no region. The transform must be null.
HRGN ExtCreateRegion(const void* transform, uint32_t bytes, const void* data);
uint32_t GetRegionData(HRGN region, uint32_t bytes, void* data);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);
BOOL EqualRgn(HRGN a, HRGN b);

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}

} // namespace gdi
