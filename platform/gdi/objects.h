#pragma once
// Internal: the handle table behind HDC, HBITMAP and HRGN, and the device
// context record. UI thread only.

#include <QRegion>
#include <memory>
#include <optional>

#include "platform/gdi/bitmap.h"

namespace gdi::detail {

struct DeviceContext {
  enum class Kind { Memory, Canvas, Screen } kind = Kind::Memory;
  HBITMAP selectedHandle = nullptr;
  std::shared_ptr<Bitmap> selected;
  Canvas* canvas = nullptr;
  POINT position;
  std::optional<uint32_t> penRgb; // unset: the canvas's foreground colour (memory: black)
  std::unique_ptr<BitmapTarget> memoryTarget;
};

DeviceContext* dcOf(HDC hdc);
std::optional<QRegion>* regionOf(HRGN handle);
HRGN registerRegion(const QRegion& region);

// The pixels a context draws on; null when it has none.
Target* targetOf(DeviceContext& dc);
int rop2Of(const DeviceContext& dc);
uint32_t penOf(const DeviceContext& dc);
int penWidthOf(const DeviceContext& dc);

// A source to read pixels from: the bitmap of a memory context, the target
// of a canvas context, or a grab of the screen for the screen context.
class Source {
public:
  Source(DeviceContext& dc, const QRect& area);
  bool valid() const { return target_ != nullptr || grabbed_ != nullptr; }
  int width() const;
  int height() const;
  uint32_t get(int x, int y) const;
  const Bitmap* bitmap() const; // direct pixels when there are any
  // The source's fine pixels (see Bitmap) and their scale, 0 when it has
  // none: a bitmap's, or the screen's own device pixels. Pixel (x, y) of the
  // source is the block at (x - left, y - top) times the scale of the image,
  // where (left, top) is fineOrigin().
  int fineScale() const;
  const QImage& fine() const;
  QPoint fineOrigin() const { return grabbed_ ? origin_ : QPoint(); }
  // The colours of an 8-bit source's fine indices.
  const std::array<uint32_t, 256>* fineColors() const;

private:
  Target* target_ = nullptr;
  std::shared_ptr<Bitmap> grabbed_;
  QImage grabbedFine_; // the screen's device pixels of the grabbed area
  QPoint origin_;
};

} // namespace gdi::detail
