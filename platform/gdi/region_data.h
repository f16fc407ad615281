#pragma once
// Region data blocks: a 32-byte header (size 32, type 1 = rectangles, count n,
// rectangle bytes 16 n, bounding rectangle) and n rectangles of four signed
// little-endian 32-bit numbers (left, top, right, bottom; right and bottom
// exclusive). The reader is strict: a block is taken only when every field
// agrees with the bytes and every coordinate lies within +-2^27 (the window
// system's coordinate space); anything else is refused, never trusted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gdi {

struct RegionRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RegionRect&) const = default;
};

struct RegionBlock {
  RegionRect bound;
  std::vector<RegionRect> rects;
};

constexpr size_t kRegionHeaderSize = 32;

// Why a block was refused, for messages and tests; empty when it was taken.
struct RegionParseResult {
  std::optional<RegionBlock> block;
  std::string error;
};

RegionParseResult parseRegionData(const uint8_t* data, size_t size);
std::vector<uint8_t> writeRegionData(const RegionBlock& block);

} // namespace gdi
