/*
 * Handles are numbers that key one table, whose entries hold a bitmap, an optional region or a
 * device context. The lookups in gdi::detail turn a handle back into its object and give null for
 * an unknown number or the wrong kind, and the GDI-style functions further down build on them and
 * report failure by their return value. A memory context draws on the bitmap selected into it, a
 * canvas context passes drawing on to its canvas, and a screen context has no target but can be
 * read through Source, which grabs the pixels when constructed. The table takes no lock, so calls
 * must not overlap.
 */
#include "platform/gdi/objects.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cstring>
#include <unordered_map>
#include <variant>

#include "platform/gdi/text_font.h"

namespace gdi::detail {

namespace {

// registerBitmap fills one of the two pointers. A borrowed entry does not keep its bitmap alive,
// so its handle can still be in the table while the lookup already gives null.
struct BitmapEntry {
  std::shared_ptr<Bitmap> owned;  // created through a GDI call: lives until DeleteObject
  std::weak_ptr<Bitmap> borrowed; // a picture's bitmap: lives with the picture
};

using Entry = std::variant<BitmapEntry, std::optional<QRegion>, std::unique_ptr<DeviceContext>>;

struct Table {
  std::unordered_map<uintptr_t, Entry> entries;
  uintptr_t next = 0x10000;
  // The counter only goes up, and the first handle is 0x10010. A number is not handed out again
  // once its entry is erased, so a stale handle finds nothing rather than a newer object.
  uintptr_t add(Entry e) {
    next += 16;
    entries.emplace(next, std::move(e));
    return next;
  }
  // The pointer stays good while other entries come and go, since an unordered_map does not move
  // its elements; it dies when this entry is erased.
  Entry* find(const void* h) {
    auto it = entries.find(reinterpret_cast<uintptr_t>(h));
    return it == entries.end() ? nullptr : &it->second;
  }
};

Table& table() {
  static Table* t = new Table; // lives to the end: handles may outlive statics
  return *t;
}

// One 1x1 bitmap, registered at the first call and shared by the new memory contexts; DeleteObject
// refuses to remove it.
HBITMAP stockBitmap() {
  static HBITMAP stock = registerBitmap(std::make_shared<Bitmap>(1, 1, 32, false), true);
  return stock;
}

// Not a table entry: it lies below the first handle the table gives out, so the two cannot be
// confused.
const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t{0x10});

} // namespace

// The caller gets a share in the bitmap, which keeps it alive even if the handle is deleted in the
// meantime.
std::shared_ptr<Bitmap> bitmapOf(HGDIOBJ handle) {
  Entry* e = table().find(handle);
  if (!e || !std::holds_alternative<BitmapEntry>(*e)) return nullptr;
  auto& b = std::get<BitmapEntry>(*e);
  return b.owned ? b.owned : b.borrowed.lock();
}

// With ownedByHandle the table itself keeps the bitmap alive until DeleteObject. Without it the
// caller must hold the bitmap and call forgetBitmap at the end, as Picture does.
HBITMAP registerBitmap(std::shared_ptr<Bitmap> bitmap, bool ownedByHandle) {
  BitmapEntry entry;
  if (ownedByHandle)
    entry.owned = std::move(bitmap);
  else
    entry.borrowed = bitmap;
  return reinterpret_cast<HBITMAP>(table().add(std::move(entry)));
}

void forgetBitmap(HBITMAP handle) {
  table().entries.erase(reinterpret_cast<uintptr_t>(handle));
}

// The table keeps ownership: the pointer is dead once the context's entry is erased.
DeviceContext* dcOf(HDC hdc) {
  Entry* e = table().find(hdc);
  if (!e || !std::holds_alternative<std::unique_ptr<DeviceContext>>(*e)) return nullptr;
  return std::get<std::unique_ptr<DeviceContext>>(*e).get();
}

// Null means the handle is not a region; an empty optional means it is a region entry with no
// region set. The pointer leads into the table, so a change through it changes the region behind
// the handle.
std::optional<QRegion>* regionOf(HRGN handle) {
  Entry* e = table().find(handle);
  if (!e || !std::holds_alternative<std::optional<QRegion>>(*e)) return nullptr;
  return &std::get<std::optional<QRegion>>(*e);
}

HRGN registerRegion(const QRegion& region) {
  return reinterpret_cast<HRGN>(table().add(std::optional<QRegion>(region)));
}

namespace {
HDC addDC(std::unique_ptr<DeviceContext> dc) {
  return reinterpret_cast<HDC>(table().add(std::move(dc)));
}
} // namespace

// Only a plain pointer to the canvas is kept, so the canvas must outlive the handle. The handle
// ends with releaseCanvasDC, as DeleteDC and ReleaseDC refuse this kind.
HDC createCanvasDC(Canvas* canvas) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Canvas;
  dc->canvas = canvas;
  return addDC(std::move(dc));
}

void releaseCanvasDC(HDC hdc) {
  table().entries.erase(reinterpret_cast<uintptr_t>(hdc));
}

// For a memory context each call builds a new BitmapTarget and destroys the one handed out before,
// so a target must not be kept across another call for the same context.
Target* targetOf(DeviceContext& dc) {
  switch (dc.kind) {
  case DeviceContext::Kind::Canvas:
    return &dc.canvas->drawTarget();
  case DeviceContext::Kind::Memory:
    if (!dc.selected) return nullptr;
    dc.memoryTarget = std::make_unique<BitmapTarget>(*dc.selected);
    return dc.memoryTarget.get();
  case DeviceContext::Kind::Screen:
    return nullptr;
  }
  return nullptr;
}

// Only a canvas carries a draw mode; without one, drawing simply overwrites.
int rop2Of(const DeviceContext& dc) {
  return dc.canvas ? dc.canvas->drawMode() : R2_COPYPEN;
}

// A colour set by SetPenColor wins over the canvas's own, and black is left when there is neither.
uint32_t penOf(const DeviceContext& dc) {
  if (dc.penRgb) return *dc.penRgb;
  return dc.canvas ? dc.canvas->penColor() : 0;
}

int penWidthOf(const DeviceContext& dc) {
  return dc.canvas ? dc.canvas->penWidth() : 1;
}

// The area matters for a screen context only: it is copied once here, and later reads see that
// copy. Other kinds keep a pointer to the target, so reads see its current pixels. That pointer
// may be null, so check valid() before calling the methods that read.
Source::Source(DeviceContext& dc, const QRect& area) {
  if (dc.kind == DeviceContext::Kind::Screen) {
    // Blocks copied from a screen of a whole scale carry its device pixels
    // along; at a scale in between, a block has no whole number of them to a
    // pixel, and copies the pixels it reads.
    const int whole = gdi::deviceScale();
    // deviceScale() is rounded up, so the two agree only at a whole scale: 2 equals 2.0, while a
    // scale of 1.5 gives 2 and takes the plain grab.
    if (whole > 1 && whole == gdi::screenScale()) {
      grabbedFine_ = grabScreenFine(area);
      grabbed_ = Bitmap::fromImage(pixelsOfBlocks(grabbedFine_, area));
    } else {
      grabbed_ = Bitmap::fromImage(grabScreen(area));
    }
    origin_ = area.topLeft();
    return;
  }
  target_ = targetOf(dc);
}

// For a grab the scale is the ratio of the widths: 100 pixels held as 200 device pixels give 2.
int Source::fineScale() const {
  if (grabbed_) return grabbedFine_.isNull() ? 0 : grabbedFine_.width() / grabbed_->width();
  const Bitmap* b = target_->direct();
  return b ? b->fineScale() : 0;
}

// Call this only when fineScale() is not 0, since the target's bitmap is used here without a
// check.
const QImage& Source::fine() const {
  if (grabbed_) return grabbedFine_;
  return target_->direct()->fineImage();
}

const std::array<uint32_t, 256>* Source::fineColors() const {
  const Bitmap* b = grabbed_ ? nullptr : target_->direct();
  return b && b->bitCount() == 8 ? &b->colors() : nullptr;
}

// Coordinates into a grab are those of the screen, so the size of the grabbed area would be the
// wrong limit for them. The huge size leaves the bounds check to get().
int Source::width() const {
  return grabbed_ ? 1 << 30 : target_->width();
}
int Source::height() const {
  return grabbed_ ? 1 << 30 : target_->height();
}

// With a grab of an area starting at (300, 200), reading (305, 203) takes pixel (5, 3) of the
// copy; a point outside the area reads as black.
uint32_t Source::get(int x, int y) const {
  if (grabbed_) {
    const int gx = x - origin_.x(), gy = y - origin_.y();
    return grabbed_->contains(gx, gy) ? grabbed_->pixel(gx, gy) : 0;
  }
  return target_->get(x, y);
}

// A grab is not offered here, because its bitmap starts at origin_ and source coordinates would
// not index it.
const Bitmap* Source::bitmap() const {
  return grabbed_ ? nullptr : target_->direct();
}

} // namespace gdi::detail

namespace gdi {

using namespace detail;

HDC CreateDCA(const char* driver, const char*, const char*, const void*) {
  if (!driver || std::strcmp(driver, "DISPLAY") != 0) return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Screen;
  return addDC(std::move(dc));
}

// The argument is ignored. Starting with the stock bitmap means the first SelectObject has a
// previous handle to return.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Memory;
  dc->selectedHandle = stockBitmap();
  dc->selected = bitmapOf(dc->selectedHandle);
  return addDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc || dc->kind == DeviceContext::Kind::Canvas) return 0;
  table().entries.erase(reinterpret_cast<uintptr_t>(hdc));
  return 1;
}

HWND GetDesktopWindow() {
  return kDesktop;
}

// Each call makes a new context for the whole screen, to be given back with ReleaseDC or DeleteDC.
HDC GetDC(HWND hwnd) {
  if (hwnd != nullptr && hwnd != kDesktop) return nullptr;
  return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
}

int ReleaseDC(HWND, HDC hdc) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc || dc->kind != DeviceContext::Kind::Screen) return 0;
  table().entries.erase(reinterpret_cast<uintptr_t>(hdc));
  return 1;
}

// Takes bitmaps only, and only into a memory context; on failure the current selection stays. The
// caller can select the returned handle again later to restore the old bitmap.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc || dc->kind != DeviceContext::Kind::Memory) return nullptr;
  auto bitmap = bitmapOf(object);
  if (!bitmap) return nullptr;
  HGDIOBJ previous = dc->selectedHandle;
  dc->selectedHandle = static_cast<HBITMAP>(object);
  // This drops the context's share in the old bitmap, which frees it if its handle was deleted
  // while it was selected.
  dc->selected = std::move(bitmap);
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  Entry* e = table().find(object);
  // Bitmaps and regions go this way; contexts have their own calls.
  if (!e || std::holds_alternative<std::unique_ptr<DeviceContext>>(*e)) return 0;
  if (object == stockBitmap()) return 0;
  // A bitmap still selected into a context stays alive there until replaced.
  table().entries.erase(reinterpret_cast<uintptr_t>(object));
  return 1;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  auto bitmap = bitmapOf(object);
  if (!bitmap) return 0;
  BITMAP info;
  info.bmWidth = bitmap->width();
  info.bmHeight = bitmap->height();
  info.bmWidthBytes = bitmap->stride();
  info.bmBitsPixel = static_cast<uint16_t>(bitmap->bitCount());
  info.bmBits = bitmap->bits();
  // A null buffer asks for the size needed; a short one gets only the first bytes of the
  // structure.
  if (!out) return static_cast<int>(sizeof(BITMAP));
  const int n = std::min<int>(size, sizeof(BITMAP));
  if (n <= 0) return 0;
  std::memcpy(out, &info, n);
  return n;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, uint32_t usage, void** bits, void*,
                         uint32_t) {
  // Cleared before the checks, so that each failure below leaves a null pointer with the caller.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bitCount = h.biBitCount;
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB ||
      (bitCount != 8 && bitCount != 24 && bitCount != 32))
    return nullptr;
  // A negative height asks for rows stored top down. It is widened before the sign changes,
  // because the lowest 32-bit value has no positive counterpart.
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so 4 units and 16 bytes. As a
  // row takes at least 4 bytes, the limit below also keeps the height within an int.
  const int64_t bytes = ((int64_t{h.biWidth} * bitCount + 31) / 32) * 4 * height;
  if (bytes > (int64_t{1} << 31)) return nullptr;
  auto bitmap =
      std::make_shared<Bitmap>(h.biWidth, static_cast<int>(height), bitCount, h.biHeight > 0);
  if (bitCount == 8) {
    // A count of 0 stands for the full 256 colours. Entries past the count become black and the
    // caller's table is not read there, as it may end at that point.
    const uint32_t used = h.biClrUsed ? std::min<uint32_t>(h.biClrUsed, 256) : 256;
    for (uint32_t i = 0; i < 256; ++i) {
      const RGBQUAD& q = info->bmiColors[i];
      bitmap->colors()[i] = i < used ? (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue : 0;
    }
  }
  // The pixels belong to the bitmap and must not be freed by the caller.
  if (bits) *bits = bitmap->bits();
  return registerBitmap(std::move(bitmap), true);
}

namespace {

// A whole picture read into the pixels of a DIB section of the same kind (as
// a palette bitmap class copies a picture it is made from) is a copy of the
// picture: its fine pixels (see Bitmap) go along.
void carryFineInto(Bitmap& from, const void* bits, const BITMAPINFO* info) {
  if (from.fineScale() < 2) return;
  for (auto& [handle, entry] : table().entries) {
    const auto* b = std::get_if<BitmapEntry>(&entry);
    Bitmap* to = b && b->owned ? b->owned.get() : nullptr;
    // The section is recognised by the address of its pixels; an ordinary buffer matches no entry
    // and nothing is carried over.
    if (!to || to->bits() != bits) continue;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (to->width() != from.width() || to->height() != from.height() ||
        to->bitCount() != h.biBitCount || to->bottomUp() != (h.biHeight > 0))
      return;
    if (to->bitCount() == 8)
      to->setFine(from.fineScale(), from.bitCount() == 8 ? from.fineImage() : QImage());
    else
      to->setFine(from.fineScale(), from.fineView());
    return;
  }
}

} // namespace

// The context is ignored and the bitmap has 32 bits. The limit is 2^28 pixels, or 1 GiB, with the
// product taken in 64 bits so that it cannot overflow.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0 || int64_t{width} * height > (int64_t{1} << 28)) return nullptr;
  return registerBitmap(std::make_shared<Bitmap>(width, height, 32, false), true);
}

// Without a buffer this only fills in the header; with one it copies lines in the requested format
// and returns how many. The header filled by a first call can be passed to the second, and its
// positive height then asks for bottom-up lines.
int GetDIBits(HDC, HBITMAP handle, uint32_t start, uint32_t lines, void* bits, BITMAPINFO* info,
              uint32_t usage) {
  auto bitmap = bitmapOf(handle);
  if (!bitmap || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits) {
    // Fill in the bitmap's own description.
    h.biWidth = bitmap->width();
    h.biHeight = bitmap->height();
    h.biPlanes = 1;
    // A depth the caller has already chosen is kept, and the image size below is worked out for
    // it.
    if (h.biBitCount == 0) h.biBitCount = static_cast<uint16_t>(bitmap->bitCount());
    h.biCompression = BI_RGB;
    h.biSizeImage =
        static_cast<uint32_t>(((bitmap->width() * h.biBitCount + 31) / 32) * 4 * bitmap->height());
    return bitmap->height();
  }
  const int bitCount = h.biBitCount;
  if (h.biWidth != bitmap->width() || (bitCount != 8 && bitCount != 24 && bitCount != 32)) return 0;
  if (bitCount == 8 && bitmap->bitCount() != 8) return 0; // no colour reduction
  const int height = bitmap->height();
  const bool bottomUp = h.biHeight > 0;
  const int stride = ((bitmap->width() * bitCount + 31) / 32) * 4;
  // This must come before the subtraction, which is unsigned and would wrap. With 100 lines, a
  // start of 90 and 20 requested lines, 10 are copied.
  if (start >= static_cast<uint32_t>(height)) return 0;
  const uint32_t count = std::min<uint32_t>(lines, height - start);
  uint8_t* out = static_cast<uint8_t*>(bits);
  for (uint32_t i = 0; i < count; ++i) {
    // Scan line numbers count from the bottom for a bottom-up request.
    const int line = static_cast<int>(start + i);
    const int y = bottomUp ? height - 1 - line : line;
    uint8_t* dst = out + static_cast<size_t>(i) * stride;
    for (int x = 0; x < bitmap->width(); ++x) {
      if (bitCount == 8) {
        dst[x] = bitmap->index(x, y);
        continue;
      }
      const uint32_t rgb = bitmap->pixel(x, y);
      uint8_t* p = dst + x * (bitCount / 8);
      p[0] = rgb & 255;
      p[1] = (rgb >> 8) & 255;
      p[2] = (rgb >> 16) & 255;
      if (bitCount == 32) p[3] = 0;
    }
  }
  // An 8-bit request writes all 256 colours, so the caller's structure must have room for them
  // behind the header.
  if (bitCount == 8) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = bitmap->colors()[i];
      info->bmiColors[i] =
          RGBQUAD{uint8_t(c & 255), uint8_t((c >> 8) & 255), uint8_t((c >> 16) & 255), 0};
    }
  }
  // A partial read does not hold the whole picture, so the fine pixels would not match it.
  if (start == 0 && count == static_cast<uint32_t>(height)) carryFineInto(*bitmap, bits, info);
  return static_cast<int>(count);
}

uint32_t GetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, RGBQUAD* colors) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc || !dc->selected || dc->selected->bitCount() != 8 || !colors || start >= 256) return 0;
  // A range past the table's end is cut: start 250 and count 20 give 6 entries.
  const uint32_t n = std::min<uint32_t>(count, 256 - start);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = dc->selected->colors()[start + i];
    colors[i] = RGBQUAD{uint8_t(c & 255), uint8_t((c >> 8) & 255), uint8_t((c >> 16) & 255), 0};
  }
  return n;
}

// The colours change in the bitmap itself, so everything that shares it sees them.
uint32_t SetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, const RGBQUAD* colors) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc || !dc->selected || dc->selected->bitCount() != 8 || !colors || start >= 256) return 0;
  const uint32_t n = std::min<uint32_t>(count, 256 - start);
  for (uint32_t i = 0; i < n; ++i)
    dc->selected->colors()[start + i] =
        (colors[i].rgbRed << 16) | (colors[i].rgbGreen << 8) | colors[i].rgbBlue;
  return n;
}

// The result is the colour in effect before, even if it came from the canvas. From here on the
// context no longer follows the canvas's colour.
COLORREF SetPenColor(HDC hdc, COLORREF colour) {
  DeviceContext* dc = dcOf(hdc);
  if (!dc) return CLR_INVALID;
  const COLORREF previous = toColorref(penOf(*dc));
  dc->penRgb = toRgb(colour);
  return previous;
}

// The context is only checked to exist; the measuring uses the default font. The length counts
// UTF-8 bytes, not characters, and the height is that of the font whatever the text.
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size) {
  if (!dcOf(hdc) || !size || length < 0 || (!text && length > 0)) return 0;
  const QFontMetrics metrics(defaultFont());
  const QString s = QString::fromUtf8(text ? text : "", length);
  size->cx = metrics.horizontalAdvance(s);
  size->cy = metrics.height();
  return 1;
}

} // namespace gdi
