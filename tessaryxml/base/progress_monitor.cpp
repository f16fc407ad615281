/*
 * Each change of position goes through moveTo, which clamps the count to the total and fires only
 * when the whole percentage rises, so a step back is silent.
 */
#include "tessaryxml/base/progress_monitor.h"

namespace tessaryxml {

uint32_t ProgressMonitor::percentage(uint32_t done, uint32_t total) {
  if (total == 0) return 100;
  // Both counts shrink together, which keeps the ratio: 3000000 of 4000000 becomes 300000 of
  // 400000, still 75 percent.
  while (total > 1000000) {
    total /= 10;
    done /= 10;
  }
  return done * 100 / total;
}

void ProgressMonitor::moveTo(uint64_t done, void* extra) {
  const uint32_t before = percentage(done_, total_);
  done_ = done > total_ ? total_ : static_cast<uint32_t>(done);
  const uint32_t after = percentage(done_, total_);
  if (sink_ && after > before)
    sink_->fireEvent(eventId_, subId_, static_cast<int32_t>(after), extra);
}

void ProgressMonitor::advance(uint32_t amount, void* extra) {
  // Summed in 64 bits so that a large step clamps to the total instead of wrapping.
  moveTo(uint64_t(done_) + amount, extra);
}

void ProgressMonitor::setPosition(uint32_t position, void* extra) {
  moveTo(position, extra);
}

void ProgressMonitor::finish() {
  if (done_ != total_) advance(total_ - done_, nullptr);
}

} // namespace tessaryxml
