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

  // Lending. A sink that keeps what it takes in one run of memory may lend a producer the
  // room behind it, so that the producer writes there directly instead of handing its bytes
  // over to be copied. lend answers the room's start and its size in room (at least want
  // bytes where the sink can; 0 when it takes nothing now), and in history how many of the
  // bytes it took before lie right in front of the room, in order; null when it does not
  // lend. The producer writes into the room and then says with commit how many bytes it
  // wrote there (false: the sink refused them), before any other call on the sink: the
  // room and the bytes in front of it may move at the next lend. A sink that lends never
  // has to be written to; write stays for the producers that copy.
  virtual unsigned char* lend(uint32_t want, uint32_t& room, uint64_t& history) {
    (void)want;
    room = 0;
    history = 0;
    return nullptr;
  }
  virtual bool commit(uint32_t n) { return n == 0; }

  uint64_t total = 0; // bytes taken so far
  bool done = false;  // the producer upstream has delivered everything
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
