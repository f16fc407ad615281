/*
 * Implements region handles on top of QRegion. A handle is resolved by regionOf to an optional
 * region, and callers test both the pointer and its content before reading. Byte blocks come in
 * through parseRegionData and regionFromBlock and go out through blockFromRegion and
 * writeRegionData. QRect's right and bottom are inclusive while RECT and RegionRect exclude
 * theirs, so edges are converted as left + width and top + height.
 */
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/region_data.h"
#include "platform/gdi/regions.h"

namespace gdi {

using namespace detail;

namespace {

int complexity(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Like the system, a rectangle given the wrong way round is normalised.
  const QRect r = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                        QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
  // A rectangle without area still gets a handle, to an empty region, which can serve as a
  // destination for CombineRgn. Given 10, 0, 0, 5 the corners become (0, 0) and (9, 4), 10 by 5
  // pixels.
  return registerRegion(left == right || top == bottom ? QRegion() : QRegion(r));
}

int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
  auto* d = regionOf(dest);
  auto* a = regionOf(source1);
  if (!d || !a || !*a) return RGN_ERROR;
  // Decided before source2 is looked up, because a copy has no use for it and any value may be
  // passed there.
  if (mode == RGN_COPY) {
    *d = **a;
    return complexity(**d);
  }
  auto* b = regionOf(source2);
  if (!b || !*b) return RGN_ERROR;
  // The operators build a new region before the assignment, so dest may also be one of the
  // sources. An unknown mode returns with dest unchanged.
  switch (mode) {
  case RGN_AND:
    *d = a->value() & b->value();
    break;
  case RGN_OR:
    *d = a->value() | b->value();
    break;
  case RGN_XOR:
    *d = a->value() ^ b->value();
    break;
  case RGN_DIFF:
    *d = a->value() - b->value();
    break;
  default:
    return RGN_ERROR;
  }
  return complexity(**d);
}

HRGN ExtCreateRegion(const void* transform, uint32_t bytes, const void* data) {
  if (transform) return nullptr;
  auto parsed = parseRegionData(static_cast<const uint8_t*>(data), bytes);
  if (!parsed.block) return nullptr;
  return registerRegion(regionFromBlock(*parsed.block));
}

uint32_t GetRegionData(HRGN region, uint32_t bytes, void* data) {
  auto* r = regionOf(region);
  if (!r || !*r) return 0;
  const std::vector<uint8_t> block = writeRegionData(blockFromRegion(**r));
  // Null data asks for the size needed; a buffer that is too small gets 0 and is not written to.
  if (!data) return static_cast<uint32_t>(block.size());
  if (bytes < block.size()) return 0;
  std::memcpy(data, block.data(), block.size());
  return static_cast<uint32_t>(block.size());
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto* r = regionOf(region);
  return r && *r && (*r)->contains(QPoint(x, y));
}

int GetRgnBox(HRGN region, RECT* box) {
  auto* r = regionOf(region);
  if (!r || !*r || !box) return RGN_ERROR;
  const QRect b = (*r)->boundingRect();
  *box = b.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return complexity(**r);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto* ra = regionOf(a);
  auto* rb = regionOf(b);
  return ra && rb && *ra && *rb && **ra == **rb;
}

namespace detail {

// Comparing neighbours is enough: a band shares one top and bottom, and the next band must start
// at or below that bottom. Lists of one or none pass.
bool isBanded(const std::vector<RegionRect>& rects) {
  for (size_t i = 1; i < rects.size(); ++i) {
    const RegionRect& a = rects[i - 1];
    const RegionRect& b = rects[i];
    if (a.top == b.top) {
      if (a.bottom != b.bottom || a.right > b.left) return false; // same band, in order, apart
    } else if (b.top < a.bottom) {
      return false; // bands must not overlap
    }
  }
  return true;
}

QRegion regionFromBlock(const RegionBlock& block) {
  QList<QRect> rects;
  rects.reserve(static_cast<qsizetype>(block.rects.size()));
  for (const RegionRect& r : block.rects)
    rects.append(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  if (rects.isEmpty()) return QRegion();
  if (isBanded(block.rects)) {
    QRegion region;
    // setRects takes the list as it stands, without sorting it, which is why the order is checked
    // first.
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
  }
  // Any other well-formed list: joined pairwise, so that large lists stay fast.
  QList<QRegion> parts;
  parts.reserve(rects.size());
  for (const QRect& r : rects)
    parts.append(QRegion(r));
  // Each pass halves the list, an odd last part moving on unjoined: 5 parts become 3, then 2, then
  // 1.
  while (parts.size() > 1) {
    QList<QRegion> next;
    next.reserve(parts.size() / 2 + 1);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
      next.append(parts[i] | parts[i + 1]);
    if (parts.size() % 2) next.append(parts.back());
    parts.swap(next);
  }
  return parts.front();
}

RegionBlock blockFromRegion(const QRegion& region) {
  RegionBlock block;
  for (const QRect& r : region)
    block.rects.push_back(
        RegionRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  const QRect b = region.boundingRect();
  // An empty region keeps the zero bound and has no rectangles, which is written as a bare 32-byte
  // header.
  if (!region.isEmpty())
    block.bound = RegionRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return block;
}

QRegion regionValue(HRGN handle) {
  auto* r = regionOf(handle);
  return r && *r ? **r : QRegion();
}

} // namespace detail

} // namespace gdi
