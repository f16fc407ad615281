/*
 * Turns region blocks from bytes into a RegionBlock and back, assembling each 32-bit word byte by
 * byte so that neither alignment nor the machine's byte order matters. The parser settles the
 * header and the total size before it touches a rectangle, and each failure leaves through refuse
 * with a reason and no partial block. The writer lays out the same fields in the same order but
 * checks nothing, so its input decides whether the parser would take the result.
 */
#include "platform/gdi/region_data.h"

namespace gdi {

namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more never lands in the sign bit
// of an int. The caller must have four readable bytes at p.
uint32_t readU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
int32_t readI32(const uint8_t* p) {
  return static_cast<int32_t>(readU32(p));
}

void writeU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

RegionRect readRect(const uint8_t* p) {
  return RegionRect{readI32(p), readI32(p + 4), readI32(p + 8), readI32(p + 12)};
}

// The window system's coordinate space: widths and heights stay far from
// overflowing 32 bits, whatever a block says.
constexpr int32_t kCoordinateLimit = 1 << 27;

// With both edges within +-134217728 a width is at most 268435456, so later subtractions fit in an
// int32_t.
bool inCoordinateSpace(const RegionRect& r) {
  for (int32_t v : {r.left, r.top, r.right, r.bottom})
    if (v < -kCoordinateLimit || v > kCoordinateLimit) return false;
  return true;
}

RegionParseResult refuse(const char* why) {
  return RegionParseResult{std::nullopt, why};
}

} // namespace

RegionParseResult parseRegionData(const uint8_t* data, size_t size) {
  if (!data || size < kRegionHeaderSize) return refuse("shorter than its header");
  if (readU32(data) != kRegionHeaderSize) return refuse("header size is not 32");
  if (readU32(data + 4) != 1) return refuse("type is not 1 (rectangles)");
  const uint32_t count = readU32(data + 8);
  const uint32_t rectBytes = readU32(data + 12);
  // Multiplied in 64 bits: a count of 0x10000000 would wrap to 0 in 32 bits and agree with a byte
  // count of 0.
  if (uint64_t{count} * 16 != rectBytes) return refuse("rectangle bytes are not 16 per rectangle");
  // Ties the count to the real buffer, which bounds both the reserve and the loop below: two
  // rectangles need exactly 64 bytes.
  if (uint64_t{rectBytes} + kRegionHeaderSize != size) return refuse("size does not match count");

  RegionBlock block;
  block.bound = readRect(data + 16);
  // Only the bound is tested, since the rectangles must lie inside it and so inherit the limit.
  if (!inCoordinateSpace(block.bound))
    return refuse("bounding rectangle beyond the coordinate space");
  block.rects.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const RegionRect r = readRect(data + kRegionHeaderSize + 16 * size_t{i});
    if (r.left >= r.right || r.top >= r.bottom) return refuse("empty or inverted rectangle");
    const RegionRect& b = block.bound;
    if (r.left < b.left || r.top < b.top || r.right > b.right || r.bottom > b.bottom)
      return refuse("rectangle outside the bounding rectangle");
    block.rects.push_back(r);
  }
  return RegionParseResult{std::move(block), {}};
}

std::vector<uint8_t> writeRegionData(const RegionBlock& block) {
  std::vector<uint8_t> out;
  out.reserve(kRegionHeaderSize + 16 * block.rects.size());
  writeU32(out, kRegionHeaderSize);
  writeU32(out, 1);
  writeU32(out, static_cast<uint32_t>(block.rects.size()));
  writeU32(out, static_cast<uint32_t>(16 * block.rects.size()));
  for (const RegionRect* r : {&block.bound}) {
    writeU32(out, static_cast<uint32_t>(r->left));
    writeU32(out, static_cast<uint32_t>(r->top));
    writeU32(out, static_cast<uint32_t>(r->right));
    writeU32(out, static_cast<uint32_t>(r->bottom));
  }
  for (const RegionRect& r : block.rects) {
    writeU32(out, static_cast<uint32_t>(r.left));
    writeU32(out, static_cast<uint32_t>(r.top));
    writeU32(out, static_cast<uint32_t>(r.right));
    writeU32(out, static_cast<uint32_t>(r.bottom));
  }
  return out;
}

} // namespace gdi
