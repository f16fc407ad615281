#pragma once

// DataProcessor: one stage of a DataPipeline. A stage is a sink with its own 50000-byte ring
// (so stages chain) and reads either from a DataSource or from that ring; each time slice
// moves one bounded chunk and writes no more than its sink's free space allows.

#include <cstdint>

#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/base/tessary_object.h"
#include "tessaryxml/zip/pipeline/sources_and_sinks.h"

namespace tessaryxml {

class DataProcessor : public MemoryDataSink, public TessaryObject {
public:
  static constexpr int32_t kRingSize = 50000;

  DataProcessor();
  DataProcessor(const DataProcessor&) = delete;
  DataProcessor& operator=(const DataProcessor&) = delete;
  ~DataProcessor() override;

  virtual const char* processorName() const = 0;
  virtual void beginStream() {}
  virtual void endStream() {}
  // 0, or -1 when a read from the source or a write to the sink failed.
  virtual int timeSlice() = 0;

  void setSource(DataSource* s) { source = s; }
  void setOwnWorkBuffer(uint32_t n);
  void setBorrowedWorkBuffer(unsigned char* block, uint32_t n);
  bool sourceDone() { return !source || source->atEnd(); }
  const StringBuffer& name() const { return name_; }
  // Grows whenever a slice moved bytes or changed the stream's state; the pipeline stops a
  // stream in which a whole pass moved nothing, so a sink that refuses for ever ends it.
  uint64_t progressMark() const { return progressMark_; }

  DataSource* source = nullptr; // borrowed; null: the stage drains its own ring
  DataSink* sink = nullptr;     // borrowed: the stage's output
  LogBase* log = nullptr;       // borrowed

protected:
  void noteProgress() { ++progressMark_; }
  // Sets the sink's done flag, once.
  void finishSink() {
    if (sink && !sink->done) {
      sink->done = true;
      noteProgress();
    }
  }
  void releaseWorkBuffer();

  bool ownsWork_ = false;
  unsigned char* work_ = nullptr;
  uint32_t workSize_ = 0;

private:
  StringBuffer name_;
  uint64_t progressMark_ = 0;
};

} // namespace tessaryxml
