#pragma once

#include <cstdint>

#include "tessaryxml/base/fire_com_event.h"

namespace tessaryxml {

// Turns a count of work done into a whole percentage and tells the sink each time the
// percentage rises. The sink is not owned and must outlive the monitor.
class ProgressMonitor {
public:
  ProgressMonitor(int32_t eventId, int32_t subId, FireComEvent* sink, uint32_t total)
      : total_(total), eventId_(eventId), subId_(subId), sink_(sink) {}
  virtual ~ProgressMonitor() = default;

  void reset(uint32_t total) {
    total_ = total;
    done_ = 0;
  }
  void advance(uint32_t amount, void* extra);
  void setPosition(uint32_t position, void* extra);
  // Reports 100 percent if it was not yet reached.
  void finish();

  uint32_t total() const { return total_; }
  uint32_t done() const { return done_; }
  // 100 for a total of 0; the scaling keeps done * 100 inside 32 bits.
  static uint32_t percentage(uint32_t done, uint32_t total);

private:
  void moveTo(uint64_t done, void* extra);

  uint32_t total_;
  uint32_t done_ = 0;
  int32_t eventId_;
  int32_t subId_;
  FireComEvent* sink_;
};

} // namespace tessaryxml
