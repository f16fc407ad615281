#pragma once

// The two ends of a data stream: a DataSource gives bytes out, a DataSink takes them.
// Counts are of bytes; a stage of a pipeline (DataProcessor) is itself a sink.

#include <cstdint>

#include "tessaryxml/base/progress_monitor.h"

namespace tessaryxml {

class DataSink {
public:
  virtual ~DataSink() = default;
  // True when all n bytes were taken.
  virtual bool write(const unsigned char* bytes, uint32_t n) = 0;
  virtual uint64_t totalBytes() { return total; }
  virtual uint64_t pendingBytes() = 0;
  // How many bytes the sink takes now; true when that is more than 0.
  virtual bool freeSpace(uint32_t& free) = 0;

  uint64_t total = 0;  // bytes taken so far
  bool done = false;   // the producer upstream has delivered everything
  ProgressMonitor* progress = nullptr;

protected:
  void advanceProgress(uint32_t n) {
    if (progress && n > 0) progress->advance(n, nullptr);
  }
};

class DataSource {
public:
  virtual ~DataSource() = default;
  // Up to n bytes into buffer; count says how many. False when the read failed.
  virtual bool read(unsigned char* buffer, uint32_t n, uint32_t& count) = 0;
  virtual bool atEnd() = 0;

  uint64_t total = 0; // bytes given out so far
  ProgressMonitor* progress = nullptr;

protected:
  void advanceProgress(uint32_t n) {
    if (progress && n > 0) progress->advance(n, nullptr);
  }
};

} // namespace tessaryxml
