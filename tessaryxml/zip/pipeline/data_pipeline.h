#pragma once

// DataPipeline: runs its stages in round-robin time slices on the calling thread until the
// first stage's source is done and no stage holds pending bytes.

#include <cstdint>

#include "tessaryxml/base/ext_ptr_array.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/zip/pipeline/data_processor.h"

namespace tessaryxml {

class DataPipeline {
public:
  DataPipeline();
  DataPipeline(const DataPipeline&) = delete;
  DataPipeline& operator=(const DataPipeline&) = delete;
  virtual ~DataPipeline() = default;

  // The stage is not owned.
  void addProcessor(DataProcessor* stage) { processors_.append(stage); }
  // True when the stream ran to its end. A slice that fails, an exception out of a slice, or
  // a pass in which no stage moved anything ends the run early with false; endStream runs
  // on every stage either way.
  bool run();

  const StringBuffer& name() const { return name_; }
  LogBase* log = nullptr;

private:
  ExtPtrArray<DataProcessor> processors_;
  StringBuffer name_;
};

} // namespace tessaryxml
