#pragma once
// Internal: regions as the window system's own region type.

#include <QRegion>

#include "platform/gdi/gdi.h"
#include "platform/gdi/region_data.h"

namespace gdi::detail {

// True for rectangles in the window system's banded order.
bool isBanded(const std::vector<RegionRect>& rects);
QRegion regionFromBlock(const RegionBlock& block);
RegionBlock blockFromRegion(const QRegion& region);
QRegion regionValue(HRGN handle); // empty for an unknown handle

} // namespace gdi::detail
