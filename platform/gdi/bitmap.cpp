/*
 * Stores pixels in padded rows of 8, 24 or 32 bits and, beside them, an optional enlarged image
 * with more detail for screens of a higher scale. The drawing methods write the bitmap's own
 * pixels and widen one stale rectangle; the enlarged image is repaired from those pixels only when
 * it is next asked for. Code that writes through row(), bits() or view() bypasses this and has to
 * report the area with fineStale itself. The screen's scale and its listeners are kept here for
 * the whole process, and two functions at the end combine colours by raster operation.
 */
#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace gdi::detail {

namespace {
// Qt's colour tables carry alpha while ours leave the high byte zero, so each entry is made
// opaque. All 256 entries are given, so every byte is a valid index.
QList<QRgb> toColorTable(const std::array<uint32_t, 256>& colors) {
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i)
    table[i] = 0xFF000000u | colors[static_cast<size_t>(i)];
  return table;
}

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which round up to 4
// units, or 16 bytes. The product is taken in 64 bits so that a wide row can't overflow.
int strideFor(int width, int bitCount) {
  const int64_t bitsPerRow = static_cast<int64_t>(width) * bitCount;
  return static_cast<int>(((bitsPerRow + 31) / 32) * 4);
}
} // namespace

Bitmap::Bitmap(int width, int height, int bitCount, bool bottomUp)
    : width_(width), height_(height), bitCount_(bitCount), stride_(strideFor(width, bitCount)),
      bottomUp_(bottomUp) {
  // Checked before the allocation, where a negative size would turn into a huge unsigned one. Zero
  // width or height is accepted and gives an empty store.
  if (width < 0 || height < 0 || (bitCount != 8 && bitCount != 24 && bitCount != 32))
    throw std::invalid_argument("bitmap size or depth");
  bits_.assign(static_cast<size_t>(stride_) * height, 0);
  // Starts as a grey ramp: entry 200 is 0xC8C8C8.
  for (int i = 0; i < 256; ++i)
    colors_[i] = (i << 16) | (i << 8) | i;
}

// An indexed image keeps its indices and its colours; any other becomes a top-down 32-bit bitmap,
// the one layout that view() can share without copying.
std::shared_ptr<Bitmap> Bitmap::fromImage(const QImage& image) {
  if (image.format() == QImage::Format_Indexed8) {
    auto b = std::make_shared<Bitmap>(image.width(), image.height(), 8, true);
    const QList<QRgb> table = image.colorTable();
    // Entries the image's table lacks become black instead of keeping the grey ramp.
    for (int i = 0; i < 256; ++i)
      b->colors_[i] = i < table.size() ? (table[i] & 0xFFFFFF) : 0;
    // Copied row by row, because row() turns the order over for a bottom-up store and the two row
    // paddings need not agree.
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(b->row(y), image.constScanLine(y), image.width());
    return b;
  }
  auto b = std::make_shared<Bitmap>(image.width(), image.height(), 32, false);
  b->assign(image);
  return b;
}

// Does no range check: x and y must be inside, as contains() tells. The bytes of a 24-bit pixel
// lie blue, green, red, and the high byte of a 32-bit one is dropped.
uint32_t Bitmap::pixel(int x, int y) const {
  const uint8_t* r = row(y);
  switch (bitCount_) {
  case 8:
    return colors_[r[x]];
  case 24:
    return (r[3 * x + 2] << 16) | (r[3 * x + 1] << 8) | r[3 * x];
  default: {
    uint32_t v;
    std::memcpy(&v, r + 4 * x, 4);
    return v & 0xFFFFFF;
  }
  }
}

void Bitmap::setPixel(int x, int y, uint32_t rgb) {
  if (fine_) fineStale(QRect(x, y, 1, 1));
  uint8_t* r = row(y);
  switch (bitCount_) {
  case 8:
    // The colour is replaced by the nearest entry, so reading the pixel back may give another
    // colour than was set.
    r[x] = static_cast<uint8_t>(nearestIndex(rgb));
    break;
  case 24:
    r[3 * x] = rgb & 0xFF;
    r[3 * x + 1] = (rgb >> 8) & 0xFF;
    r[3 * x + 2] = (rgb >> 16) & 0xFF;
    break;
  default: {
    // The high byte is stored as 0xFF because view() hands these bytes to Qt as Format_RGB32,
    // which expects it so.
    const uint32_t v = rgb | 0xFF000000u;
    std::memcpy(r + 4 * x, &v, 4);
  }
  }
}

// Uses the squared distance over red, green and blue. The largest possible is 3 x 255 x 255 =
// 195075, far below the starting value, so some entry is always chosen; on a tie the lowest index
// wins.
int Bitmap::nearestIndex(uint32_t rgb) const {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = colors_[i];
    if (c == rgb) return i;
    const int dr = int((c >> 16) & 255) - int((rgb >> 16) & 255);
    const int dg = int((c >> 8) & 255) - int((rgb >> 8) & 255);
    const int db = int(c & 255) - int(rgb & 255);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

void Bitmap::fill(uint32_t rgb) {
  fine_.reset(); // nothing of it is shown any more
  fillRect(QRect(0, 0, width_, height_), rgb);
}

namespace {
// The part of a rectangle inside a bitmap of that size, worked out inline: a
// gradient is hundreds of boxes, each filled and compared.
QRect inside(const QRect& r, int width, int height) {
  // QRect's right and bottom are the last pixels inside, hence the minus one. A rectangle wholly
  // outside comes out with right before left or bottom before top, which isEmpty() reports.
  return QRect(QPoint(std::max(r.left(), 0), std::max(r.top(), 0)),
               QPoint(std::min(r.right(), width - 1), std::min(r.bottom(), height - 1)));
}
} // namespace

void Bitmap::fillRect(const QRect& area, uint32_t rgb) {
  const QRect r = inside(area, width_, height_);
  if (r.isEmpty()) return;
  // Marks the whole box once, since the 32-bit loops below write memory directly and not through
  // setPixel.
  fineStale(r);
  if (bitCount_ == 32) {
    const uint32_t v = rgb | 0xFF000000u;
    const int w = r.width(), h = r.height();
    // The distance to the next row down, in pixels instead of bytes. It is negative for a
    // bottom-up store, where the row below lies earlier in memory.
    const ptrdiff_t step = (bottomUp_ ? -ptrdiff_t{stride_} : ptrdiff_t{stride_}) / 4;
    uint32_t* first = reinterpret_cast<uint32_t*>(row(r.top())) + r.left();
    if (w <= 2) {
      // A column of a gradient (one box of it is two pixels wide): each row
      // is one or two plain stores.
      uint32_t* p = first;
      for (int y = 0; y < h; ++y, p += step) {
        p[0] = v;
        if (w == 2) p[1] = v;
      }
      return;
    }
    if (w < 8) {
      // Narrow boxes go down each column: a row of a few pixels is too short
      // for the vector loop to pay.
      for (int x = 0; x < w; ++x) {
        uint32_t* p = first + x;
        for (int y = 0; y < h; ++y, p += step)
          *p = v;
      }
      return;
    }
    for (int y = 0; y < h; ++y) {
      uint32_t* p = first + y * step;
      for (int x = 0; x < w; ++x)
        p[x] = v;
    }
    return;
  }
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      setPixel(x, y, rgb);
}

// The area is clipped first, and an empty one gives true. The colour must have a zero high byte,
// because the pixels are compared without theirs.
bool Bitmap::holds(const QRect& area, uint32_t rgb) const {
  const QRect r = inside(area, width_, height_);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    if (bitCount_ == 32) {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(row(y)) + r.left();
      for (int x = 0; x < r.width(); ++x)
        if ((p[x] & 0xFFFFFF) != rgb) return false;
    } else {
      for (int x = r.left(); x <= r.right(); ++x)
        if (pixel(x, y) != rgb) return false;
    }
  }
  return true;
}

QImage Bitmap::toImage() const {
  QImage image(width_, height_, QImage::Format_RGB32);
  for (int y = 0; y < height_; ++y) {
    uint32_t* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
    if (bitCount_ == 32) {
      std::memcpy(out, row(y), static_cast<size_t>(width_) * 4);
      // The copied high bytes may be anything if the pixels were written through bits(), so they
      // are set opaque here.
      for (int x = 0; x < width_; ++x)
        out[x] |= 0xFF000000u;
    } else {
      for (int x = 0; x < width_; ++x)
        out[x] = pixel(x, y) | 0xFF000000u;
    }
  }
  return image;
}

QImage Bitmap::view() {
  // Other layouts get a detached copy, so painting on the result reaches the bitmap only when it
  // is 32-bit and top-down.
  if (bitCount_ != 32 || bottomUp_) return toImage();
  return QImage(bits_.data(), width_, height_, stride_, QImage::Format_RGB32);
}

// Copies only the part both sizes share; pixels beyond a smaller image stay as they were. The fine
// pixels are dropped first, as they would show the old content.
void Bitmap::assign(const QImage& source) {
  fine_.reset();
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = std::min(width_, image.width());
  const int h = std::min(height_, image.height());
  if (bitCount_ == 32) {
    for (int y = 0; y < h; ++y) {
      uint32_t* out = reinterpret_cast<uint32_t*>(row(y));
      const uint32_t* in = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x)
        out[x] = in[x] | 0xFF000000u;
    }
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x)
      setPixel(x, y, in[x] & 0xFFFFFF);
  }
}

// --- Fine pixels ------------------------------------------------------------------

namespace {

struct ScreenScale {
  double scale = 1;
  std::vector<std::function<void()>> listeners;
};

ScreenScale& screenScaleState() {
  static ScreenScale& s = *new ScreenScale(); // outlives every static picture
  return s;
}

// The tolerance lets a scale that is off by a rounding error, such as 1.9999999999, count as 2.
bool whole(double scale) {
  return std::abs(scale - std::round(scale)) < 1e-9;
}

} // namespace

void setDeviceScale(double scale) {
  ScreenScale& s = screenScaleState();
  // Scales below 1 count as 1, and an unchanged scale calls nobody. The new value is stored before
  // the listeners run, so they already read it from screenScale().
  const double now = std::max(1.0, scale);
  if (now == s.scale) return;
  s.scale = now;
  // A listener may add another (a picture made while pictures are given
  // their fine pixels again): those added now hear the next change.
  const std::vector<std::function<void()>> listeners = s.listeners;
  for (const std::function<void()>& changed : listeners)
    changed();
}

} // namespace gdi::detail

double gdi::screenScale() {
  return detail::screenScaleState().scale;
}

int gdi::deviceScale() {
  // Rounds up, so 1.25 gives 2; the small subtraction keeps 2.0000000001 from becoming 3.
  return static_cast<int>(std::ceil(screenScale() - 1e-9));
}

// Fractional scales such as 1.5 use 2, even whole scales use themselves, and odd ones, 1 and 3
// among them, give 0, which setFine refuses as a scale.
int gdi::fineScaleForScreen() {
  const double s = screenScale();
  if (!detail::whole(s)) return 2;
  const int n = static_cast<int>(std::round(s));
  return n % 2 == 0 ? n : 0;
}

// The function is not called now, only at later changes. There is no way to take it back, so
// whatever it captures must stay valid as long as the scale can change.
void gdi::onScreenScaleChange(std::function<void()> changed) {
  detail::screenScaleState().listeners.push_back(std::move(changed));
}

namespace gdi::detail {

void Bitmap::setFine(int scale, const QImage& image) {
  // An image that doesn't fit exactly removes the fine pixels already there: a 100 x 50 bitmap at
  // scale 2 takes 200 x 100 and nothing else.
  if (scale < 2 || image.width() != width_ * scale || image.height() != height_ * scale) {
    fine_.reset();
    return;
  }
  Fine f;
  f.scale = scale;
  // An 8-bit bitmap keeps indices. An indexed image is taken with its indices unchanged, to be
  // read through this bitmap's own table; colours are matched to that table now.
  if (bitCount_ == 8)
    f.image = image.format() == QImage::Format_Indexed8
                  ? image
                  : image.convertToFormat(QImage::Format_Indexed8, toColorTable(colors_));
  else
    f.image = image.convertToFormat(QImage::Format_RGB32);
  // Sizes and positions in the kept image are counted in its own pixels, whatever ratio the source
  // carried.
  f.image.setDevicePixelRatio(1);
  fine_ = std::move(f);
}

void Bitmap::fineStale(const QRect& area) {
  if (!fine_) return;
  const QRect r = inside(area, width_, height_);
  if (r.isEmpty()) return;
  QRect& stale = fine_->stale;
  // Only one bounding rectangle is kept, so pixels drawn at two opposite corners make everything
  // between them stale too, and the extra detail there is lost at the next refresh.
  stale = stale.isEmpty() ? r : stale.united(r);
}

// If the stale part is columns 0 to 9 and the copy covers 0 to 4, all ten stay stale, and the next
// refresh writes plain blocks over what was copied.
void Bitmap::fineCopied(const QRect& area) {
  // Only a whole stale part can be let go: what is kept is its bounds.
  if (fine_ && area.contains(fine_->stale)) fine_->stale = QRect();
}

void Bitmap::refreshFine() {
  const QRect r = fine_->stale;
  if (r.isEmpty()) return;
  fine_->stale = QRect();
  const int s = fine_->scale;
  QImage& image = fine_->image;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int dy = 0; dy < s; ++dy) {
      // scanLine gives the image its own memory if a view from fineView still shares it, so that
      // earlier view keeps its old content.
      uchar* line = image.scanLine(y * s + dy);
      for (int x = r.left(); x <= r.right(); ++x) {
        if (bitCount_ == 8) {
          // Writes the index, not the colour, so that a later change of the colour table still
          // recolours the block.
          std::memset(line + x * s, index(x, y), static_cast<size_t>(s));
          continue;
        }
        uint32_t* out = reinterpret_cast<uint32_t*>(line) + x * s;
        std::fill(out, out + s, pixel(x, y) | 0xFF000000u);
      }
    }
  }
}

// Call only when fineScale() is not 0. The reference is good until setFine, fill or assign
// replaces or drops the fine pixels.
QImage& Bitmap::fineImage() {
  refreshFine();
  return fine_->image;
}

QImage Bitmap::fineView() {
  if (!fine_) return QImage();
  refreshFine();
  QImage view = fine_->image;
  if (bitCount_ == 8) {
    // The current table is put on the copy at each call, so changes made through colors() show
    // without marking anything stale.
    view.setColorTable(toColorTable(colors_));
    view = view.convertToFormat(QImage::Format_RGB32);
  }
  return view;
}

// Works on all bits of the colour at once. Mix 13 gives table 12, the two terms with p, which
// together are the pen itself; mix 7 gives table 6, which is pen XOR destination.
uint32_t mixPen(int rop2, uint32_t p, uint32_t d) {
  // The mix numbers are truth tables: bit (2*pen + dest) of (rop2 - 1).
  const uint32_t table = static_cast<uint32_t>(rop2 - 1) & 15;
  uint32_t out = 0;
  if (table & 1) out |= ~p & ~d;
  if (table & 2) out |= ~p & d;
  if (table & 4) out |= p & ~d;
  if (table & 8) out |= p & d;
  return out & 0xFFFFFF;
}

uint32_t mixRaster(uint32_t rop, uint32_t s, uint32_t d) {
  // Bits 16-23 are the truth table over (pattern, source, dest); no brush is
  // selected here, so the pattern counts as black.
  const uint32_t table = (rop >> 16) & 0xFF;
  uint32_t out = 0;
  // The low four bits of the table are the rows where the pattern is 0. For a high byte of 0xCC
  // they are 1100, which yields the source; for 0x66 they are 0110, source XOR destination.
  for (int bit = 0; bit < 4; ++bit) { // pattern bit 0 only
    if (!(table & (1u << bit))) continue;
    const uint32_t sm = (bit & 2) ? s : ~s;
    const uint32_t dm = (bit & 1) ? d : ~d;
    out |= sm & dm;
  }
  // The complements above set the high byte, so it is cleared to keep the 0x00RRGGBB form.
  return out & 0xFFFFFF;
}

} // namespace gdi::detail
