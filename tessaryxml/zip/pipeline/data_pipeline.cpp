/*
 * Drives the stages in order: beginStream on each, then passes of one timeSlice per stage, then
 * endStream on each. After a pass, the first source's state, the pending bytes and the summed
 * progress marks decide whether another follows.
 */
#include "tessaryxml/zip/pipeline/data_pipeline.h"

#include <atomic>
#include <cstdio>

namespace tessaryxml {
namespace {
std::atomic<int32_t> nextPipelineNumber{1};
}

DataPipeline::DataPipeline() {
  char text[32];
  std::snprintf(text, sizeof text, "DataPipeline_%d",
                nextPipelineNumber.fetch_add(1, std::memory_order_relaxed));
  name_.setString(text);
}

bool DataPipeline::run() {
  const int32_t count = processors_.getSize();
  for (int32_t i = 0; i < count; ++i)
    processors_[i]->beginStream();

  bool ok = true;
  // count never changes here: the test only lets an empty pipeline return true at once.
  while (count > 0) {
    bool firstSourceDone = false;
    uint64_t pending = 0;
    uint64_t marksBefore = 0, marksAfter = 0;
    for (int32_t i = 0; i < count; ++i) {
      DataProcessor* stage = processors_[i];
      stage->log = log;
      marksBefore += stage->progressMark();
      try {
        // A failed slice does not cut the pass short; the later stages still get theirs.
        if (stage->timeSlice() < 0) ok = false;
      } catch (...) {
        if (log) log->logError("Exception occured in data pipeline time slice.");
        ok = false;
      }
      if (i == 0) firstSourceDone = stage->sourceDone();
      pending += stage->pendingBytes();
      marksAfter += stage->progressMark();
    }
    if (firstSourceDone && pending == 0) break;
    if (!ok) break;
    if (marksAfter == marksBefore) {
      // Nothing moved in a whole pass, so nothing ever will: the sink refuses for good.
      ok = false;
      break;
    }
  }

  for (int32_t i = 0; i < count; ++i)
    processors_[i]->endStream();
  return ok;
}

} // namespace tessaryxml
