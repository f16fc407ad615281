#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/picture.h"

namespace gdi {
namespace {

// An 8-bit DIB section in a memory context, as a palette bitmap class makes it.
struct PaletteDib {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = nullptr;
  HGDIOBJ previous = nullptr;
  uint8_t* bits = nullptr;
  PaletteDib(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = 8;
    for (int i = 0; i < 256; ++i)
      info.bmiColors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    void* p = nullptr;
    dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    previous = SelectObject(dc, dib);
  }
  ~PaletteDib() {
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
};

TEST(DibSections, RowsAreBottomUpWithPadding) {
  PaletteDib d(298, 3);
  ASSERT_NE(d.dib, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(d.dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 298);
  EXPECT_EQ(bm.bmWidthBytes, 300);
  EXPECT_EQ(bm.bmBits, d.bits);
  d.bits[0] = 200;            // bottom row, first pixel
  d.bits[2 * 300 + 297] = 50; // top row, last pixel
  EXPECT_EQ(GetPixel(d.dc, 0, 2), RGB(200, 200, 200));
  EXPECT_EQ(GetPixel(d.dc, 297, 0), RGB(50, 50, 50));
  EXPECT_EQ(GetPixel(d.dc, 298, 0), CLR_INVALID);
}

TEST(DibSections, ColourTablesAreReadAndWrittenThroughTheContext) {
  PaletteDib d(4, 4);
  RGBQUAD table[256];
  ASSERT_EQ(GetDIBColorTable(d.dc, 0, 256, table), 256u);
  EXPECT_EQ(table[9].rgbRed, 9);
  const RGBQUAD red{0, 0, 255, 0};
  ASSERT_EQ(SetDIBColorTable(d.dc, 9, 1, &red), 1u);
  d.bits[0] = 9;
  EXPECT_EQ(GetPixel(d.dc, 0, 3), RGB(255, 0, 0));
  // Copying into a second bitmap with the same table keeps the indices.
  PaletteDib e(4, 4);
  SetDIBColorTable(e.dc, 9, 1, &red);
  ASSERT_TRUE(BitBlt(e.dc, 0, 0, 4, 4, d.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(e.bits[0], 9);
}

TEST(DibSections, TrueColourRowsAreBottomUpBlueGreenRedAndPadded) {
  struct Case {
    int bitCount, width, stride;
  };
  const Case cases[] = {{24, 5, 16}, {24, 4, 12}, {32, 3, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount * 100 + c.width);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(c.bitCount);
    void* p = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HGDIOBJ previous = SelectObject(dc, dib);
    BITMAP bm;
    ASSERT_GT(GetObjectA(dib, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidthBytes, c.stride);
    EXPECT_EQ(bm.bmBitsPixel, c.bitCount);
    auto* bits = static_cast<uint8_t*>(p);
    const int bytes = c.bitCount / 8;
    // Bottom row, first pixel; top row (the second stored), last pixel.
    bits[0] = 0x30, bits[1] = 0x20, bits[2] = 0x10;
    uint8_t* last = bits + c.stride + (c.width - 1) * bytes;
    last[0] = 0x03, last[1] = 0x02, last[2] = 0x01;
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, c.width - 1, 0), RGB(0x01, 0x02, 0x03));
    // Drawing through the context lands in the same bytes.
    SetPixel(dc, 1, 1, RGB(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(bits[bytes], 0xCC);
    EXPECT_EQ(bits[bytes + 2], 0xAA);
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
}

TEST(Transfers, RasterOperationsMixSourceAndDestination) {
  struct Case {
    uint32_t rop;
    COLORREF expected;
  };
  const COLORREF s = RGB(0xF0, 0x0F, 0x33), dst = RGB(0x0F, 0x0F, 0x55);
  const Case cases[] = {{SRCCOPY, s},
                        {SRCPAINT, RGB(0xFF, 0x0F, 0x77)},
                        {SRCAND, RGB(0x00, 0x0F, 0x11)},
                        {SRCINVERT, RGB(0xFF, 0x00, 0x66)},
                        {DSTINVERT, RGB(0xF0, 0xF0, 0xAA)},
                        {BLACKNESS, 0},
                        {WHITENESS, RGB(255, 255, 255)}};
  HDC src = CreateCompatibleDC(nullptr), dest = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(src, 2, 2), b = CreateCompatibleBitmap(dest, 2, 2);
  SelectObject(src, a);
  SelectObject(dest, b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    SetPixel(src, 1, 1, s);
    SetPixel(dest, 1, 1, dst);
    ASSERT_TRUE(BitBlt(dest, 1, 1, 1, 1, src, 1, 1, c.rop));
    EXPECT_EQ(GetPixel(dest, 1, 1), c.expected);
  }
  DeleteDC(src);
  DeleteDC(dest);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Transfers, StretchBltSamplesTheNearestPixel) {
  HDC src = CreateCompatibleDC(nullptr), dest = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(src, 2, 1), b = CreateCompatibleBitmap(dest, 8, 2);
  SelectObject(src, a);
  SelectObject(dest, b);
  SetPixel(src, 0, 0, RGB(255, 0, 0));
  SetPixel(src, 1, 0, RGB(0, 0, 255));
  ASSERT_TRUE(StretchBlt(dest, 0, 0, 8, 2, src, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(dest, 3, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dest, 4, 0), RGB(0, 0, 255));
  DeleteDC(src);
  DeleteDC(dest);
  DeleteObject(a);
  DeleteObject(b);
}

// A still picture of the screen stands in for the screen: pixels and blocks
// read from the screen's context come from it, by desktop coordinates, and
// the screen is read live again once it is taken away.
TEST(Screen, ReadsComeFromTheStillPictureWhileOneIsSet) {
  QImage still(40, 30, QImage::Format_RGB32);
  still.fill(QColor(0x12, 0x34, 0x56));
  still.setPixel(5, 7, qRgb(0xAB, 0xCD, 0xEF));
  detail::setScreenPicture(still, QPoint(100, 200));
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, 105, 207), RGB(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(GetPixel(screen, 100, 200), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(GetPixel(screen, 139, 229), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(GetPixel(screen, 140, 229), CLR_INVALID); // beside the picture: off the screen
  EXPECT_EQ(GetPixel(screen, 99, 200), CLR_INVALID);
  // A block reaching past the picture's corner: black beyond it, doubled in size.
  HDC dest = CreateCompatibleDC(nullptr);
  HBITMAP view = CreateCompatibleBitmap(dest, 8, 8);
  SelectObject(dest, view);
  ASSERT_TRUE(StretchBlt(dest, 0, 0, 8, 8, screen, 138, 228, 4, 4, SRCCOPY));
  EXPECT_EQ(GetPixel(dest, 0, 0), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(GetPixel(dest, 3, 3), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(GetPixel(dest, 4, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dest, 0, 4), RGB(0, 0, 0));
  detail::setScreenPicture(QImage(), QPoint());
  EXPECT_NE(GetPixel(screen, 105, 207), RGB(0xAB, 0xCD, 0xEF));
  ReleaseDC(GetDesktopWindow(), screen);
  DeleteDC(dest);
  DeleteObject(view);
}

// The same cases from a 32-bit source and from an 8-bit one, whose pixels reach the 32-bit
// target through its colour table.
TEST(Transfers, CopiesBetweenTrueColourBitmapsTakeOnlyPixelsInsideBoth) {
  // Source: a bottom-up 32-bit DIB section of 5 x 4 whose bytes are written
  // directly, the fourth byte left 0 as programs leave it.
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 5;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HDC src = CreateCompatibleDC(nullptr), dest = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(src, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* bits = static_cast<uint8_t*>(p);
  auto sourceColour = [](int x, int y) { return RGB(10 + x, 20 + y, 30 + x * y); };
  // The 8-bit source: pixel (x, y) holds index 5y + x, whose table entry is that colour.
  PaletteDib palette(5, 4);
  RGBQUAD table[20];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* px = bits + (3 - y) * 20 + x * 4; // row 0 is stored last
      const COLORREF c = sourceColour(x, y);
      px[0] = (c >> 16) & 255, px[1] = (c >> 8) & 255, px[2] = c & 255, px[3] = 0;
      palette.bits[(3 - y) * 8 + x] = static_cast<uint8_t>(5 * y + x);
      table[5 * y + x] = RGBQUAD{px[0], px[1], px[2], 0};
    }
  ASSERT_EQ(SetDIBColorTable(palette.dc, 0, 20, table), 20u);
  HBITMAP target = CreateCompatibleBitmap(dest, 6, 6);
  HGDIOBJ oldSrc = SelectObject(src, dib), oldDest = SelectObject(dest, target);
  struct Case {
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {0, 0, 5, 4, 0, 0},   // the whole source
      {2, 3, 5, 4, 0, 0},   // running off the destination's right and bottom
      {0, 0, 6, 6, -2, -1}, // starting left of and above the source
      {1, 1, 4, 4, 3, 2},   // running off the source's right and bottom
      {-3, -2, 6, 6, 0, 0}, // starting left of and above the destination
      {0, 0, 3, 3, 7, 0},   // nothing of the source
  };
  const COLORREF marker = RGB(1, 2, 3);
  for (const HDC from : {src, palette.dc}) {
    SCOPED_TRACE(from == src ? "32-bit source" : "8-bit source");
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from "
                                      << c.sx << "," << c.sy);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
          SetPixel(dest, x, y, marker);
      ASSERT_TRUE(BitBlt(dest, c.x, c.y, c.w, c.h, from, c.sx, c.sy, SRCCOPY));
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
          const int fx = c.sx + (x - c.x), fy = c.sy + (y - c.y);
          const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && fx >= 0 &&
                              fx < 5 && fy >= 0 && fy < 4;
          EXPECT_EQ(GetPixel(dest, x, y), inside ? sourceColour(fx, fy) : marker) << x << "," << y;
        }
    }
  }
  SelectObject(src, oldSrc);
  SelectObject(dest, oldDest);
  DeleteObject(dib);
  DeleteObject(target);
  DeleteDC(src);
  DeleteDC(dest);
}

// Stretched only downward, each row of the destination is the source row it stands for, the
// same one the general stretch picks; rows that stand for none outside the source stay.
TEST(Transfers, StretchedDownwardEachRowRepeatsTheSourceRowItStandsFor) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 5;
  info.bmiHeader.biHeight = -4; // top-down
  info.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HDC src = CreateCompatibleDC(nullptr), dest = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(src, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* bits = static_cast<uint32_t*>(p);
  auto sourceColour = [](int x, int y) { return RGB(40 * x, 60 * y, 7); };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const COLORREF c = sourceColour(x, y);
      bits[y * 5 + x] = ((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255);
    }
  HBITMAP target = CreateCompatibleBitmap(dest, 5, 8);
  HGDIOBJ oldSrc = SelectObject(src, dib), oldDest = SelectObject(dest, target);
  struct Case {
    int y, h, sy, sh;
  };
  const Case cases[] = {
      {0, 8, 0, 1},  // one row down the whole height, as a slider strip is drawn
      {0, 6, 0, 2},  // two rows, three times each
      {-2, 8, 0, 4}, // starting above the destination
      {1, 6, 2, 3},  // reaching below the source
      {0, 6, -1, 2}, // starting above the source
  };
  const COLORREF marker = RGB(1, 2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "rows " << c.sy << "+" << c.sh << " to " << c.y << "+" << c.h);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 5; ++x)
        SetPixel(dest, x, y, marker);
    ASSERT_TRUE(StretchBlt(dest, 0, c.y, 5, c.h, src, 0, c.sy, 5, c.sh, SRCCOPY));
    for (int y = 0; y < 8; ++y) {
      const int fy = c.sy + (y - c.y) * c.sh / c.h;
      const bool inside = y >= c.y && y < c.y + c.h && fy >= 0 && fy < 4;
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(GetPixel(dest, x, y), inside ? sourceColour(x, fy) : marker) << x << "," << y;
    }
  }
  SelectObject(src, oldSrc);
  SelectObject(dest, oldDest);
  DeleteObject(dib);
  DeleteObject(target);
  DeleteDC(src);
  DeleteDC(dest);
}

TEST(Transfers, GetDIBitsGivesBottomUp32BitRows) {
  PaletteDib d(3, 2);
  d.bits[4] = 77; // top row (row 1 of the bits), first pixel
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 32;
  uint8_t out[3 * 4 * 2];
  ASSERT_EQ(GetDIBits(d.dc, d.dib, 0, 2, out, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[12], 77); // second scan line of the result is the top row
  EXPECT_EQ(out[0], 0);
}

TEST(Regions, CombineAndReadBack) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 15, 10);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(out, 2, 2));
  EXPECT_FALSE(PtInRegion(out, 7, 2));
  const uint32_t n = GetRegionData(out, 0, nullptr);
  EXPECT_EQ(n, 32u + 2 * 16);
  std::vector<uint8_t> data(n);
  ASSERT_EQ(GetRegionData(out, n, data.data()), n);
  HRGN back = ExtCreateRegion(nullptr, n, data.data());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(EqualRgn(back, out));
  data[4] = 2; // not rectangles
  EXPECT_EQ(ExtCreateRegion(nullptr, n, data.data()), nullptr);
  EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
  for (HRGN r : {a, b, out, back})
    DeleteObject(r);
}

// --- Fine pixels: what a bitmap shows where a pixel is a block of device pixels ----

// The screen's scale while it lives.
struct ScreenScale {
  explicit ScreenScale(int s) { detail::setDeviceScale(s); }
  ~ScreenScale() { detail::setDeviceScale(1); }
};

QImage checkerOf(int w, int h, QRgb a, QRgb b, QImage::Format format = QImage::Format_RGB32) {
  QImage image(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, (x + y) % 2 ? b : a);
  return image;
}

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A memory context with a fresh 32-bit bitmap of its own.
struct MemoryBitmap {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ previous;
  MemoryBitmap(int w, int h)
      : bitmap(CreateCompatibleBitmap(dc, w, h)), previous(SelectObject(dc, bitmap)) {}
  ~MemoryBitmap() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  detail::Bitmap& pixels() { return *detail::bitmapOf(bitmap); }
};

// A picture takes the one drawn at twice its size only where the screen shows it: on a screen
// of scale 2 as it is, of scale 4 with each of its pixels a block of 2 x 2, and never where
// the sizes or kinds do not match.
TEST(FinePixels, APictureTakesItsTwiceAsLargeDrawingWhereTheScreenShowsIt) {
  const QRgb a = qRgb(0x10, 0x20, 0x30), b = qRgb(0xE0, 0xD0, 0xC0);
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(a);
  const QByteArray smallPng = pngOf(small);
  const QByteArray twicePng = pngOf(checkerOf(6, 4, a, b));
  const QByteArray wrongSize = pngOf(checkerOf(6, 5, a, b));
  struct Case {
    const char* what;
    int screen;
    const QByteArray* twice;
    int scale; // of the fine pixels taken, 0 for none
  } cases[] = {{"scale 1", 1, &twicePng, 0},
               {"scale 2", 2, &twicePng, 2},
               {"scale 3", 3, &twicePng, 0},
               {"scale 4", 4, &twicePng, 4},
               {"not twice the size", 2, &wrongSize, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenScale screen(c.screen);
    const Picture p = PictureFromBytes(smallPng.constData(), smallPng.size());
    EXPECT_EQ(addFinePicture(p, 2, c.twice->constData(), c.twice->size()), c.scale != 0);
    ASSERT_EQ(p.bitmap()->fineScale(), c.scale);
    EXPECT_EQ(p.bitmap()->pixel(1, 1), a & 0xFFFFFF); // what reads and drawing see
    if (c.scale == 0) continue;
    const QImage shown = p.bitmap()->fineView();
    ASSERT_EQ(shown.size(), QSize(3 * c.scale, 2 * c.scale));
    const int block = c.scale / 2; // screen pixels to a pixel of the twice-as-large picture
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        ASSERT_EQ(shown.pixel(x, y), (x / block + y / block) % 2 ? b : a) << x << ", " << y;
  }
}

// A plain copy from a picture with fine pixels gives the destination its fine pixels, shifted
// and stretched as its own; drawing on a part of the destination makes that part show its own
// pixels, each a block, while the rest keeps the fine ones.
TEST(FinePixels, CopiesCarryThemAndDrawingShowsTheBitmapsOwnPixelsAgain) {
  const ScreenScale screen(2);
  const QRgb a = qRgb(0x10, 0x20, 0x30), b = qRgb(0xE0, 0xD0, 0xC0);
  QImage small(4, 4, QImage::Format_RGB32);
  small.fill(a);
  const QByteArray smallPng = pngOf(small), twicePng = pngOf(checkerOf(8, 8, a, b));
  const Picture p = PictureFromBytes(smallPng.constData(), smallPng.size());
  ASSERT_TRUE(addFinePicture(p, 2, twicePng.constData(), twicePng.size()));
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, p.Handle());

  MemoryBitmap copy(6, 6);
  ASSERT_TRUE(BitBlt(copy.dc, 2, 1, 4, 4, source, 0, 0, SRCCOPY));
  ASSERT_EQ(copy.pixels().fineScale(), 2);
  QImage shown = copy.pixels().fineView();
  EXPECT_EQ(GetPixel(copy.dc, 3, 2), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(shown.pixel(4, 2), a); // the picture's (0, 0) at (2, 1)
  EXPECT_EQ(shown.pixel(5, 2), b);
  EXPECT_EQ(shown.pixel(11, 9), a);
  EXPECT_EQ(shown.pixel(3, 3), 0xFF000000u); // outside the copy: the bitmap's own black

  // A line across it: its pixels show as blocks of the bitmap's own.
  SetPenColor(copy.dc, RGB(0xFF, 0, 0));
  MoveToEx(copy.dc, 2, 3, nullptr);
  LineTo(copy.dc, 6, 3);
  shown = copy.pixels().fineView();
  for (int x = 4; x < 12; ++x) {
    EXPECT_EQ(shown.pixel(x, 6), qRgb(0xFF, 0, 0)) << x;
    EXPECT_EQ(shown.pixel(x, 7), qRgb(0xFF, 0, 0)) << x;
  }
  EXPECT_EQ(shown.pixel(5, 2), b); // above the line: still fine

  // Stretched to twice the size: each device pixel of the picture's becomes a block.
  MemoryBitmap stretched(8, 8);
  ASSERT_TRUE(StretchBlt(stretched.dc, 0, 0, 8, 8, source, 0, 0, 4, 4, SRCCOPY));
  shown = stretched.pixels().fineView();
  ASSERT_EQ(shown.size(), QSize(16, 16));
  EXPECT_EQ(shown.pixel(0, 0), a);
  EXPECT_EQ(shown.pixel(1, 1), a);
  EXPECT_EQ(shown.pixel(2, 0), b);
  EXPECT_EQ(shown.pixel(3, 1), b);
  SelectObject(source, old);
  DeleteDC(source);
}

// An 8-bit picture's fine pixels are indices: they follow it through a copy of its pixels
// into a palette bitmap, a block copy between palette bitmaps and a new colour table, and
// reach a true-colour bitmap in the table's colours, as a facet is recoloured.
TEST(FinePixels, PaletteIndicesFollowTheColourTable) {
  const ScreenScale screen(2);
  QImage small(4, 2, QImage::Format_Indexed8);
  small.setColorTable({qRgb(10, 10, 10), qRgb(200, 200, 200)});
  small.fill(0);
  QImage twice(8, 4, QImage::Format_Indexed8);
  twice.setColorTable(small.colorTable());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      twice.setPixel(x, y, x % 2);
  const QByteArray smallPng = pngOf(small), twicePng = pngOf(twice);
  const Picture p = PictureFromBytes(smallPng.constData(), smallPng.size());
  ASSERT_EQ(p.bitCount(), 8);
  ASSERT_TRUE(addFinePicture(p, 2, twicePng.constData(), twicePng.size()));
  HDC pictureDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(pictureDc, p.Handle());
  PaletteDib original(4, 2), recoloured(4, 2);
  RGBQUAD table[256];
  ASSERT_EQ(GetDIBColorTable(pictureDc, 0, 256, table), 256u);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 8;
  ASSERT_EQ(GetDIBits(pictureDc, p.Handle(), 0, 2, original.bits, &info, DIB_RGB_COLORS), 2);
  SetDIBColorTable(original.dc, 0, 256, table);
  SetDIBColorTable(recoloured.dc, 0, 256, table);
  ASSERT_TRUE(BitBlt(recoloured.dc, 0, 0, 4, 2, original.dc, 0, 0, SRCCOPY));
  const RGBQUAD green{0, 180, 0, 0}; // entry 1 recoloured
  SetDIBColorTable(recoloured.dc, 1, 1, &green);
  MemoryBitmap shown(4, 2);
  ASSERT_TRUE(BitBlt(shown.dc, 0, 0, 4, 2, recoloured.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(shown.dc, 1, 0), RGB(10, 10, 10)); // its own pixels: index 0
  const QImage fine = shown.pixels().fineView();
  ASSERT_EQ(fine.size(), QSize(8, 4));
  EXPECT_EQ(fine.pixel(2, 1), qRgb(10, 10, 10));
  EXPECT_EQ(fine.pixel(3, 1), qRgb(0, 180, 0));
  SelectObject(pictureDc, old);
  DeleteDC(pictureDc);
}

// On a screen of scale 2 a pixel of the screen reads as the top-left device pixel of its
// block, a colour that is on the screen, never a mix; a block copied from the screen keeps
// every device pixel as its fine pixels, magnified as its own are.
TEST(FinePixels, TheScreenIsReadInItsDevicePixels) {
  const ScreenScale screen(2);
  const QRgb a = qRgb(0xFF, 0x00, 0x00), b = qRgb(0x00, 0x00, 0xFF);
  QImage still = checkerOf(40, 20, a, b); // 20 x 10 pixels of 2 x 2
  still.setDevicePixelRatio(2);
  detail::setScreenPicture(still, QPoint(100, 200));
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetPixel(dc, 100, 200), RGB(0xFF, 0, 0));
  EXPECT_EQ(GetPixel(dc, 105, 207), RGB(0xFF, 0, 0)); // (10, 14) in device pixels: a
  EXPECT_EQ(GetPixel(dc, 119, 209), RGB(0xFF, 0, 0));
  EXPECT_EQ(GetPixel(dc, 120, 200), CLR_INVALID); // beside the picture
  MemoryBitmap view(8, 8);
  ASSERT_TRUE(StretchBlt(view.dc, 0, 0, 8, 8, dc, 104, 204, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(view.dc, 7, 7), RGB(0xFF, 0, 0));
  const QImage fine = view.pixels().fineView();
  ASSERT_EQ(fine.size(), QSize(16, 16));
  // Four device pixels each way, each magnified four times.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(fine.pixel(x, y), (x / 4 + y / 4) % 2 ? b : a) << x << ", " << y;
  ReleaseDC(GetDesktopWindow(), dc);
  detail::setScreenPicture(QImage(), QPoint());
}

TEST(Text, MeasuresInTheDefaultFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE one, ten;
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "B", 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "BBBBBBBBBB", 10, &ten));
  EXPECT_GT(one.cx, 3);
  EXPECT_EQ(ten.cx, 10 * one.cx);
  EXPECT_GT(one.cy, 8);
  DeleteDC(dc);
}

} // namespace
} // namespace gdi
