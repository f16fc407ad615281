#include "tessaryxml/zip/pipeline/pass_through_processor.h"

#include <algorithm>

namespace tessaryxml {

void PassThroughProcessor::beginStream() {
  bytesIn = bytesOut = 0;
  pending_ = nullptr;
  pendingCount_ = 0;
}

int PassThroughProcessor::sliceFromSource() {
  bool atEnd = source->atEnd();
  if (pendingCount_ == 0 && !atEnd) {
    uint32_t count = 0;
    if (!source->read(work_, workSize_, count)) return -1;
    atEnd = source->atEnd();
    bytesIn += count;
    pending_ = work_;
    pendingCount_ = count;
    inspect(work_, count);
    noteProgress();
  }
  if (pendingCount_ > 0) {
    uint32_t free = 0;
    sink->freeSpace(free);
    const uint32_t k = std::min(pendingCount_, free);
    if (k > 0) {
      transform(pending_, k);
      bytesOut += k;
      if (!sink->write(pending_, k)) return -1;
      pending_ += k;
      pendingCount_ -= k;
      noteProgress();
    }
  }
  if (pendingCount_ == 0 && atEnd) finishSink();
  return 0;
}

int PassThroughProcessor::sliceFromRing() {
  uint32_t free = 0;
  sink->freeSpace(free);
  const unsigned char* spans[2];
  uint32_t lengths[2];
  ring.peek(spans[0], lengths[0], spans[1], lengths[1]);
  if (lengths[0] == 0) {
    if (done) finishSink();
    return 0;
  }
  uint32_t moved = 0;
  for (int s = 0; s < 2 && free > 0; ++s) {
    const uint32_t k = std::min(lengths[s], free);
    if (k == 0) continue;
    // The ring's bytes are this stage's own, so they may be changed where they lie.
    auto* bytes = const_cast<unsigned char*>(spans[s]);
    bytesIn += k;
    inspect(bytes, k);
    transform(bytes, k);
    bytesOut += k;
    if (!sink->write(bytes, k)) return -1;
    ring.consume(k);
    moved += k;
    free -= k;
  }
  if (moved > 0) noteProgress();
  // The last bytes are out: tell the sink now, since the run may end with this pass.
  if (ring.heldBytes() == 0 && done) finishSink();
  return 0;
}

} // namespace tessaryxml
