#pragma once
// Internal to the platform layer: the pixel store behind every bitmap handle,
// and the drawing target a device context writes to. Pixels are read and
// written as 0x00RRGGBB; 8-bit bitmaps carry a colour table of 256 entries.

#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace gdi::detail {

uint32_t mixPen(int rop2, uint32_t p, uint32_t d);

class Bitmap {
public:
  // bitCount 8, 24 or 32; rows bottom-up as a DIB section keeps them, or
  // top-down as an image on screen does.
  Bitmap(int width, int height, int bitCount, bool bottomUp);
  static std::shared_ptr<Bitmap> fromImage(const QImage& image);

  int width() const { return width_; }
  int height() const { return height_; }
  int bitCount() const { return bitCount_; }
  int stride() const { return stride_; }
  bool bottomUp() const { return bottomUp_; }
  uint8_t* bits() { return bits_.data(); }
  const uint8_t* bits() const { return bits_.data(); }

  // Row y of the picture, counted from its top.
  uint8_t* row(int y) { return bits_.data() + static_cast<size_t>(rowIndex(y)) * stride_; }
  const uint8_t* row(int y) const {
    return bits_.data() + static_cast<size_t>(rowIndex(y)) * stride_;
  }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  uint32_t pixel(int x, int y) const;        // 0x00RRGGBB
  void setPixel(int x, int y, uint32_t rgb); // nearest table entry for 8-bit
  uint8_t index(int x, int y) const { return row(y)[x]; }
  void setIndex(int x, int y, uint8_t i) {
    row(y)[x] = i;
    if (fine_) fineStale(QRect(x, y, 1, 1));
  }

  std::array<uint32_t, 256>& colors() { return colors_; }
  const std::array<uint32_t, 256>& colors() const { return colors_; }
  int nearestIndex(uint32_t rgb) const;

  void fill(uint32_t rgb);
  void fillRect(const QRect& r, uint32_t rgb);
  // Whether every pixel of r (inside the bitmap) is rgb.
  bool holds(const QRect& r, uint32_t rgb) const;
  // A copy as a top-down 32-bit image; for a top-down 32-bit bitmap a view
  // sharing the pixels (valid while the bitmap lives and is not resized).
  QImage toImage() const;
  QImage view();
  // Replaces the pixels from an image of the same size.
  void assign(const QImage& image);

  // --- What the bitmap shows where a pixel is several device pixels ---------
  //
  // On a screen of scale 2 each pixel is a block of 2 x 2 device pixels. A
  // bitmap drawn from a source that has that much detail (a picture of the
  // skin drawn again at that scale, a block copied from one, the screen
  // itself) keeps it beside its own pixels, as its fine pixels, and shows
  // them; its own pixels stay what every read and every drawing works on.
  // Drawing on a part makes that part show the bitmap's own pixels again,
  // each as a block, so what is shown never contradicts them.
  //
  // The fine pixels of an 8-bit bitmap are indices into its colour table, so
  // a new colour table recolours them too.
  int fineScale() const { return fine_ ? fine_->scale : 0; }
  // An image of width x scale by height x scale pixels: Format_Indexed8 for
  // an 8-bit bitmap, any other format is taken as colours.
  void setFine(int scale, const QImage& image);
  // The bitmap's own pixels of the area were drawn on.
  void fineStale(const QRect& area);
  // What the bitmap shows at its fine scale, Format_RGB32 (indices of an
  // 8-bit bitmap as colours), one image pixel to a device pixel; for a
  // 32-bit bitmap the pixels kept, shared.
  QImage fineView();
  // The fine pixels as kept (Format_Indexed8 or Format_RGB32), the drawn-on
  // parts brought up to date, for copying into another bitmap's.
  QImage& fineImage();
  // The fine pixels of the area as written by a copy: no longer stale there.
  void fineCopied(const QRect& area);

private:
  int rowIndex(int y) const { return bottomUp_ ? height_ - 1 - y : y; }
  void refreshFine();

  struct Fine {
    int scale = 0;
    QImage image;
    QRect stale; // the bitmap's own pixels were drawn on here since
  };

  int width_, height_, bitCount_, stride_;
  bool bottomUp_;
  std::vector<uint8_t> bits_;
  std::array<uint32_t, 256> colors_{};
  std::optional<Fine> fine_;
};

// Set by the runtime at start and after each change of the screen's scale
// (see gdi::screenScale); tells those who asked (gdi::onScreenScaleChange).
void setDeviceScale(double scale);

// Where a device context draws. A picture box gives two: its persistent image
// and its screen layer; a memory context gives the bitmap selected into it.
class Target {
public:
  virtual ~Target() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual uint32_t get(int x, int y) const = 0;
  virtual void set(int x, int y, uint32_t rgb) = 0;
  // Draws pen colour p with pen mix rop2 (R2_*). A screen layer keeps
  // inversions apart from opaque drawing, so that they stay inversions of
  // whatever lies below.
  virtual void mix(int x, int y, uint32_t p, int rop2) {
    set(x, y, rop2 == R2_COPYPEN ? p & 0xFFFFFF : mixPen(rop2, p, get(x, y)));
  }
  // Pixels of a persistent store, for the fast paths; null for a layer.
  virtual Bitmap* direct() { return nullptr; }
  virtual void changed(const QRect& area) { (void)area; }
};

class BitmapTarget : public Target {
public:
  explicit BitmapTarget(Bitmap& bitmap) : bitmap_(bitmap) {}
  int width() const override { return bitmap_.width(); }
  int height() const override { return bitmap_.height(); }
  uint32_t get(int x, int y) const override { return bitmap_.pixel(x, y); }
  void set(int x, int y, uint32_t rgb) override { bitmap_.setPixel(x, y, rgb); }
  Bitmap* direct() override { return &bitmap_; }
  void changed(const QRect& area) override { bitmap_.fineStale(area); }

private:
  Bitmap& bitmap_;
};

// What a picture box offers its device context: the drawing target of the
// moment (persistent or screen), its pen and its mix.
class Canvas {
public:
  virtual ~Canvas() = default;
  virtual Target& drawTarget() = 0;
  virtual Bitmap* persistentBitmap() = 0;
  virtual uint32_t penColor() const = 0; // 0x00RRGGBB
  virtual int penWidth() const = 0;
  virtual int drawMode() const = 0;
  // A WM_PAINT or WM_PRINT sent with this context: draw the window (and its
  // children) into the context's target.
  virtual void printInto(Target& target, bool children) = 0;
};

// Device contexts bound to a canvas are made and released by the canvas.
HDC__* createCanvasDC(Canvas* canvas);
void releaseCanvasDC(HDC__* hdc);

std::shared_ptr<Bitmap> bitmapOf(HGDIOBJ handle);
HBITMAP__* registerBitmap(std::shared_ptr<Bitmap> bitmap, bool ownedByHandle);
void forgetBitmap(HBITMAP__* handle);

// Applies a pen mix (R2_*) of pen colour p to destination d.
uint32_t mixPen(int rop2, uint32_t p, uint32_t d);
// Applies a raster operation (its high byte) to source s and destination d.
uint32_t mixRaster(uint32_t rop, uint32_t s, uint32_t d);

inline uint32_t toRgb(uint32_t colorref) {
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}
inline uint32_t toColorref(uint32_t rgb) {
  return toRgb(rgb);
}

// Screen pixels of the given area (desktop coordinates, in the program's
// pixels); parts off the screen read as black. Where a pixel is several
// device pixels, it reads as its top-left device pixel: a colour that is on
// the screen, never a mix of several.
QImage grabScreen(const QRect& area);
// The same area in the screen's device pixels, as the desktop's device grid
// (see DeviceGrid) places it, with the screen's device-pixel ratio.
QImage grabScreenFine(const QRect& area);
QRect screenGeometry();
// The device pixels of a desktop area (grabScreenFine's image) as one pixel
// each: the top-left device pixel of each pixel.
QImage pixelsOfBlocks(const QImage& image, const QRect& area);

// While a still picture of the screen is set (its top-left at origin, in
// desktop coordinates), every read of the screen reads that picture instead:
// where the desktop lets no program read other programs' pixels, a picture
// it took for us is all there is to read. A null picture reads live again.
// The picture is in device pixels, its device-pixel ratio the screen's.
void setScreenPicture(const QImage& picture, QPoint origin);

} // namespace gdi::detail
