/*
 * Counts byte values across calls up to a limit, then weighs two classes of them.
 */
#include "tessaryxml/zip/pipeline/determine_ascii.h"

#include <algorithm>
#include <cstring>

namespace tessaryxml {

void DetermineAscii::reset() {
  std::memset(counters_, 0, sizeof counters_);
  counted_ = 0;
}

void DetermineAscii::count(const unsigned char* bytes, uint64_t n) {
  if (!bytes || counted_ >= kLimit) return;
  // With 790 bytes counted, a chunk of 100 adds only 10.
  const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, kLimit - counted_));
  for (uint32_t i = 0; i < k; ++i)
    ++counters_[bytes[i]];
  counted_ += k;
}

bool DetermineAscii::isBinary() const {
  uint32_t text = 0, binary = 0;
  for (int v = 0; v < 256; ++v) {
    if (v >= 7 && v <= 127)
      text += counters_[v];
    else
      binary += counters_[v];
  }
  // Integer division: 7 text bytes tolerate 1 binary byte; with nothing counted, 0 > 0 is false.
  return binary > text / 4;
}

} // namespace tessaryxml
