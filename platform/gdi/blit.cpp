// Block transfers, pixels and pens on device contexts.
//
// BitBlt and StretchBlt read the source through a Source (bitmap, canvas
// layer or a grab of the screen) and mix each pixel into the destination's
// target with the raster operation's truth table. Common cases take a fast
// path: copies between 8-bit bitmaps with equal colour tables move indices
// unchanged, plain copies into a 32-bit bitmap from a 32-bit or 8-bit one go
// row by row, and other plain copies into a bitmap write its pixels directly.

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"

namespace gdi {

using namespace detail;

namespace {

bool sameColourTables(const Bitmap& a, const Bitmap& b) {
  return a.colors() == b.colors();
}

// A plain copy from a source with fine pixels (a picture drawn at the
// screen's scale, or the screen itself) gives the destination's block the
// source's fine pixels too, stretched the same way. The destination's own
// pixels were copied already, and its fine pixels of the area made stale,
// which this brings up to date. Copies it cannot carry (colours into an 8-bit
// bitmap) leave the destination showing its own pixels there.
void carryFine(const Source& source, Bitmap& dest, const QRect& destArea, int x, int y, int width,
               int height, int sx, int sy, int sourceWidth, int sourceHeight) {
  const int s = source.fineScale();
  if (s < 2 || source.bitmap() == &dest) return;
  const QImage& from = source.fine();
  const std::array<uint32_t, 256>* colours = source.fineColors();
  const bool indices = from.format() == QImage::Format_Indexed8;
  if (dest.bitCount() == 8 && (!indices || !colours || *colours != dest.colors())) return;
  if (dest.fineScale() != s) {
    dest.setFine(s, QImage(dest.width() * s, dest.height() * s,
                           dest.bitCount() == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32));
    dest.fineStale(QRect(0, 0, dest.width(), dest.height())); // its own pixels, until copied
  }
  QImage& to = dest.fineImage();
  const QPoint origin = source.fineOrigin() * s;
  const int64_t fromX = int64_t{sx} * s - origin.x(), fromY = int64_t{sy} * s - origin.y();
  for (int ty = destArea.top() * s; ty < (destArea.bottom() + 1) * s; ++ty) {
    const int64_t ry = fromY + int64_t{ty - y * s} * sourceHeight / height;
    if (ry < 0 || ry >= from.height()) continue;
    const uchar* in = from.constScanLine(static_cast<int>(ry));
    uchar* out = to.scanLine(ty);
    for (int tx = destArea.left() * s; tx < (destArea.right() + 1) * s; ++tx) {
      const int64_t rx = fromX + int64_t{tx - x * s} * sourceWidth / width;
      if (rx < 0 || rx >= from.width()) continue;
      if (dest.bitCount() == 8) {
        out[tx] = in[rx];
        continue;
      }
      reinterpret_cast<uint32_t*>(out)[tx] =
          0xFF000000u |
          (indices ? (*colours)[in[rx]] : reinterpret_cast<const uint32_t*>(in)[rx] & 0xFFFFFFu);
    }
  }
  dest.fineCopied(destArea);
}

} // namespace

BOOL StretchBlt(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sx, int sy,
                int sourceWidth, int sourceHeight, uint32_t rop) {
  DeviceContext* dest = dcOf(destDc);
  if (!dest || width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) return 0;
  Target* target = targetOf(*dest);
  if (!target) return 0;
  const uint32_t table = (rop >> 16) & 0xFF;
  const bool usesSource = ((table >> 2) & 0x33) != (table & 0x33);
  DeviceContext* src = sourceDc ? dcOf(sourceDc) : nullptr;
  if (usesSource && !src) return 0;
  if (width == 0 || height == 0) return 1;

  std::optional<Source> source;
  if (usesSource) {
    source.emplace(*src, QRect(sx, sy, std::max(1, sourceWidth), std::max(1, sourceHeight)));
    if (!source->valid()) return 0;
  }
  const QRect destArea =
      QRect(x, y, width, height).intersected(QRect(0, 0, target->width(), target->height()));
  if (destArea.isEmpty()) return 1;

  const bool stretched = width != sourceWidth || height != sourceHeight;
  const Bitmap* sb = source ? source->bitmap() : nullptr;
  Bitmap* db = target->direct();

  // Indices copied unchanged between palette bitmaps that share their colours.
  if (!stretched && rop == SRCCOPY && sb && db && sb->bitCount() == 8 && db->bitCount() == 8 &&
      sameColourTables(*sb, *db)) {
    for (int ty = destArea.top(); ty <= destArea.bottom(); ++ty) {
      const int ry = sy + (ty - y);
      if (ry < 0 || ry >= sb->height()) continue;
      for (int tx = destArea.left(); tx <= destArea.right(); ++tx) {
        const int rx = sx + (tx - x);
        if (rx >= 0 && rx < sb->width()) db->setIndex(tx, ty, sb->index(rx, ry));
      }
    }
    target->changed(destArea);
    carryFine(*source, *db, destArea, x, y, width, height, sx, sy, sourceWidth, sourceHeight);
    return 1;
  }

  // Rows copied into a 32-bit bitmap from a 32-bit one, or from an 8-bit one through its
  // colour table (as a recoloured facet is drawn on every recolour); stretched only
  // downward, each row copies the source row it stands for (a slider strip's columns,
  // one row stretched down the strip).
  if (width == sourceWidth && rop == SRCCOPY && sb && db && sb != db &&
      (sb->bitCount() == 32 || sb->bitCount() == 8) && db->bitCount() == 32) {
    // Columns whose source lies inside the source bitmap.
    const int64_t shift = int64_t{sx} - x;
    const int64_t left = std::max<int64_t>(destArea.left(), -shift);
    const int64_t right = std::min<int64_t>(destArea.right(), sb->width() - 1 - shift);
    // Pixels that already match ask for no repaint: the brightness bar's
    // bands are copied again on every change of the current colour.
    uint32_t differ = 0;
    std::array<uint32_t, 256> opaque;
    if (sb->bitCount() == 8)
      for (size_t i = 0; i < opaque.size(); ++i)
        opaque[i] = (sb->colors()[i] & 0xFFFFFFu) | 0xFF000000u;
    for (int ty = destArea.top(); ty <= destArea.bottom() && left <= right; ++ty) {
      const int64_t ry = stretched ? int64_t{sy} + (int64_t{ty} - y) * sourceHeight / height
                                   : int64_t{sy} + (int64_t{ty} - y);
      if (ry < 0 || ry >= sb->height()) continue;
      uint32_t* out = reinterpret_cast<uint32_t*>(db->row(ty)) + left;
      if (sb->bitCount() == 8) {
        const uint8_t* in = sb->row(static_cast<int>(ry)) + (left + shift);
        // Once a pixel is known to change, the rest are only looked up.
        if (differ) {
          for (int64_t i = 0; i <= right - left; ++i)
            out[i] = opaque[in[i]];
          continue;
        }
        for (int64_t i = 0; i <= right - left; ++i) {
          differ |= (out[i] ^ opaque[in[i]]) & 0xFFFFFF;
          out[i] = opaque[in[i]];
        }
        continue;
      }
      const uint32_t* in =
          reinterpret_cast<const uint32_t*>(sb->row(static_cast<int>(ry))) + (left + shift);
      for (int64_t i = 0; i <= right - left; ++i) {
        differ |= (out[i] ^ in[i]) & 0xFFFFFF;
        out[i] = in[i] | 0xFF000000u;
      }
    }
    // Fine pixels that come along may change what is shown all the same.
    if (differ || source->fineScale() > 1) target->changed(destArea);
    carryFine(*source, *db, destArea, x, y, width, height, sx, sy, sourceWidth, sourceHeight);
    return 1;
  }

  for (int ty = destArea.top(); ty <= destArea.bottom(); ++ty) {
    const int ry =
        stretched ? sy + static_cast<int>(int64_t{ty - y} * sourceHeight / height) : sy + (ty - y);
    for (int tx = destArea.left(); tx <= destArea.right(); ++tx) {
      uint32_t s = 0;
      if (source) {
        const int rx = stretched ? sx + static_cast<int>(int64_t{tx - x} * sourceWidth / width)
                                 : sx + (tx - x);
        if (rx < 0 || ry < 0 || rx >= source->width() || ry >= source->height()) continue;
        s = source->get(rx, ry);
      }
      if (rop == SRCCOPY) {
        if (db)
          db->setPixel(tx, ty, s);
        else
          target->set(tx, ty, s);
      } else {
        target->set(tx, ty, mixRaster(rop, s, target->get(tx, ty)));
      }
    }
  }
  target->changed(destArea);
  if (rop == SRCCOPY && source && db)
    carryFine(*source, *db, destArea, x, y, width, height, sx, sy, sourceWidth, sourceHeight);
  return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
            uint32_t rop) {
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc) return CLR_INVALID;
  if (dc->kind == DeviceContext::Kind::Screen) {
    // Points off the screen have no colour.
    if (!screenGeometry().contains(x, y)) return CLR_INVALID;
    const QImage pixel = grabScreen(QRect(x, y, 1, 1));
    if (pixel.isNull()) return CLR_INVALID;
    return toColorref(pixel.pixel(0, 0) & 0xFFFFFF);
  }
  Target* t = targetOf(*dc);
  if (!t || x < 0 || y < 0 || x >= t->width() || y >= t->height()) return CLR_INVALID;
  return toColorref(t->get(x, y));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  DeviceContext* dc = dcOf(hdc);
  Target* t = dc ? targetOf(*dc) : nullptr;
  if (!t || x < 0 || y < 0 || x >= t->width() || y >= t->height()) return CLR_INVALID;
  t->set(x, y, toRgb(colour));
  t->changed(QRect(x, y, 1, 1));
  return toColorref(t->get(x, y));
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc) return 0;
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return 1;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc) return 0;
  if (Target* t = targetOf(*dc)) {
    drawLine(*t, QPoint(dc->position.x, dc->position.y), QPoint(x, y), penOf(*dc), rop2Of(*dc),
             penWidthOf(*dc), false);
  }
  dc->position = POINT{x, y};
  return 1;
}

} // namespace gdi
