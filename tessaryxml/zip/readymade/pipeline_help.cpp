/*
 * Builds a source, a sink and a stage for each call, runs them once and copies the stage's results
 * out. Deflate, count-only, store and decode go through runOneStage and a DataPipeline. Inflate
 * uses no pipeline: runInflate gives the inflater the whole input as one chunk, with a LimitedSink
 * in front of the real sink to cap the output. The objects live on the stack of the call, so
 * nothing but the outcome, the sink's data and limitPassed remains afterwards.
 */
#include "tessaryxml/zip/readymade/pipeline_help.h"

#include <algorithm>
#include <memory>
#include <string>

#include "tessaryxml/zip/deflate/deflate_processor.h"
#include "tessaryxml/zip/deflate/zip_decode_processor.h"
#include "tessaryxml/zip/inflate/inflate_state.h"
#include "tessaryxml/zip/pipeline/crc_processor.h"
#include "tessaryxml/zip/pipeline/data_pipeline.h"
#include "tessaryxml/zip/pipeline/sources_and_sinks.h"

namespace tessaryxml {
namespace {

MemoryDataSource memorySource(const unsigned char* bytes, uint64_t n) {
  MemoryDataSource source;
  source.setData(bytes, n);
  return source;
}

// Hands bytes on to the sink behind it until they would pass the limit, and refuses the
// write (or the commit) that would: the inflater then stops with the data marked bad. The
// room it lends reaches one byte past the limit, so that a stream that goes on is caught at
// its first byte too many, and one that ends at the limit is not.
class LimitedSink : public DataSink {
public:
  LimitedSink(DataSink& inner, uint64_t limit) : inner_(inner), limit_(limit) {}
  bool write(const unsigned char* bytes, uint32_t n) override {
    // The total never exceeds the limit, so the subtraction can't wrap, whereas total + n could
    // with a limit near the top of the range. With a limit of 100000 and a total of 99999, one
    // more byte passes and two are refused.
    if (n > limit_ - total) {
      passed = true;
      return false;
    }
    if (!inner_.write(bytes, n)) return false;
    // Counts here instead of asking the inner sink, since DataBufferSink keeps no total. A write
    // that the inner sink refused is not counted.
    total += n;
    return true;
  }
  uint64_t pendingBytes() override { return inner_.pendingBytes(); }
  bool freeSpace(uint32_t& free) override { return inner_.freeSpace(free); }
  unsigned char* lend(uint32_t want, uint32_t& room, uint64_t& history) override {
    const uint64_t upTo = limit_ - total;
    // With a limit of UINT64_MAX and nothing written yet, adding 1 would wrap to 0 and lend no
    // room at all.
    const uint64_t left = upTo == UINT64_MAX ? upTo : upTo + 1;
    unsigned char* at =
        inner_.lend(static_cast<uint32_t>(std::min<uint64_t>(want, left)), room, history);
    // The inner sink may lend more than it was asked for, so the room is cut as well. With a limit
    // of 100000 and a total of 99998, three bytes are lent: committing two succeeds, committing
    // three is refused.
    if (room > left) room = static_cast<uint32_t>(left);
    return at;
  }
  bool commit(uint32_t n) override {
    // The byte past the limit may already lie in the lent room, but the inner sink is never told
    // to commit it, so it does not become part of the output.
    if (n > limit_ - total) {
      passed = true;
      return false;
    }
    if (!inner_.commit(n)) return false;
    total += n;
    return true;
  }

  // Set just by the two limit checks, not when the inner sink fails, so that runInflate can tell a
  // passed limit from a full device or bad data.
  bool passed = false;

private:
  DataSink& inner_;
  uint64_t limit_;
};

// The stage must have its work buffer and options before this call. Stage, source and sink stay
// the caller's, which reads the results from the stage after the pipeline is gone.
bool runOneStage(DataProcessor& stage, DataSource& source, DataSink& sink, LogBase* log) {
  DataPipeline pipeline;
  pipeline.log = log;
  stage.setSource(&source);
  stage.sink = &sink;
  pipeline.addProcessor(&stage);
  return pipeline.run();
}

} // namespace

bool PipelineHelp::runDeflate(DataSource& source, DataSink& sink, DeflateOutcome& outcome) {
  // Progress hangs on the source here but on the sink in runInflate, which has no source object.
  source.progress = progress;
  DeflateProcessor stage;
  stage.setOwnWorkBuffer(kWorkSize);
  const bool ok = runOneStage(stage, source, sink, log);
  // The outcome is filled in on failure too, and then describes the part that got through.
  outcome.crc = stage.finalCrc;
  outcome.binary = stage.ascii.isBinary();
  outcome.compressedSize = stage.bytesOut;
  outcome.uncompressedSize = stage.bytesIn;
  return ok;
}

bool PipelineHelp::runCountOnly(DataSource& source, uint32_t& crc) {
  // Declared before the stage so that it is destroyed after it: the stage merely borrows this
  // block.
  auto block = std::make_unique<unsigned char[]>(kWorkSize);
  DeflateProcessor stage;
  stage.countOnly = true;
  stage.setBorrowedWorkBuffer(block.get(), kWorkSize);
  NullDataSink sink;
  const bool ok = runOneStage(stage, source, sink, log);
  crc = stage.finalCrc;
  return ok;
}

bool PipelineHelp::runStore(DataSource& source, DataSink& sink, StoreOutcome& outcome) {
  CrcProcessor stage;
  stage.setOwnWorkBuffer(kWorkSize);
  // The CRC stage looks for binary data only on request. Without this nothing would be counted,
  // and binary would be false for any input.
  stage.histogram = true;
  const bool ok = runOneStage(stage, source, sink, log);
  outcome.crc = stage.finalCrc;
  outcome.binary = stage.ascii.isBinary();
  outcome.byteCount = stage.bytesOut;
  return ok;
}

bool PipelineHelp::runInflate(const unsigned char* bytes, uint64_t n, DataSink& sink) {
  auto inflater = std::make_unique<InflateState2>();
  sink.progress = progress;
  LimitedSink limited(sink, inflateLimit);
  inflater->setSink(&limited);
  int64_t consumed = 0;
  inflater->inflateChunk(bytes, static_cast<int64_t>(n), true, consumed);
  // Assigned on each run, so a limit passed in an earlier call does not linger.
  limitPassed = limited.passed;
  if (limitPassed && log) {
    log->logError("Inflated data is larger than the limit");
    log->logData("limit", std::to_string(inflateLimit).c_str());
  }
  // Data that stops before its last block has ended is as invalid as data that breaks a rule.
  return consumed >= 0 && inflater->streamEnded();
}

bool PipelineHelp::deflateFileToFile(FILE* in, FILE* out, DeflateOutcome& outcome) {
  FileDataSource source(in);
  FileDataSink sink(out);
  return runDeflate(source, sink, outcome);
}

bool PipelineHelp::deflateMemoryToFile(const unsigned char* bytes, uint64_t n, FILE* out,
                                       DeflateOutcome& outcome) {
  MemoryDataSource source = memorySource(bytes, n);
  FileDataSink sink(out);
  return runDeflate(source, sink, outcome);
}

bool PipelineHelp::deflateFileToBuffer(FILE* in, DataBuffer& out, DeflateOutcome& outcome) {
  FileDataSource source(in);
  // The sink appends, so bytes already in the buffer stay in front, and compressedSize covers just
  // the new ones.
  DataBufferSink sink(&out);
  return runDeflate(source, sink, outcome);
}

bool PipelineHelp::deflateMemoryToBuffer(const unsigned char* bytes, uint64_t n, DataBuffer& out,
                                         DeflateOutcome& outcome) {
  MemoryDataSource source = memorySource(bytes, n);
  DataBufferSink sink(&out);
  return runDeflate(source, sink, outcome);
}

bool PipelineHelp::countOnlyDeflateFile(FILE* in, uint32_t& crc) {
  FileDataSource source(in);
  return runCountOnly(source, crc);
}

bool PipelineHelp::countOnlyDeflateMemory(const unsigned char* bytes, uint64_t n, uint32_t& crc) {
  MemoryDataSource source = memorySource(bytes, n);
  return runCountOnly(source, crc);
}

bool PipelineHelp::decodeMemoryToFile(const unsigned char* bytes, uint64_t n, PwdProtect& pwd,
                                      FILE* out) {
  MemoryDataSource source = memorySource(bytes, n);
  FileDataSink sink(out);
  ZipDecodeProcessor stage;
  stage.setOwnWorkBuffer(kWorkSize);
  // The stage works through a pointer to the caller's object, which must therefore stay in place
  // until the run ends.
  stage.pwd = &pwd;
  return runOneStage(stage, source, sink, log);
}

bool PipelineHelp::storeFileToFile(FILE* in, FILE* out, StoreOutcome& outcome) {
  FileDataSource source(in);
  FileDataSink sink(out);
  return runStore(source, sink, outcome);
}

bool PipelineHelp::storeMemoryToFile(const unsigned char* bytes, uint64_t n, FILE* out,
                                     StoreOutcome& outcome) {
  MemoryDataSource source = memorySource(bytes, n);
  FileDataSink sink(out);
  return runStore(source, sink, outcome);
}

bool PipelineHelp::storeFileToBuffer(FILE* in, DataBuffer& out, StoreOutcome& outcome) {
  FileDataSource source(in);
  DataBufferSink sink(&out);
  return runStore(source, sink, outcome);
}

bool PipelineHelp::storeMemoryToBuffer(const unsigned char* bytes, uint64_t n, DataBuffer& out,
                                       StoreOutcome& outcome) {
  MemoryDataSource source = memorySource(bytes, n);
  DataBufferSink sink(&out);
  return runStore(source, sink, outcome);
}

bool PipelineHelp::inflateFileToFile(const char* fileName, FILE* out) {
  try {
    DataBuffer whole;
    // The compressed file is read whole because the inflater gets its input as a single chunk.
    if (!whole.loadFile(fileName, nullptr)) return false;
    FileDataSink sink(out);
    return runInflate(whole.data(), whole.getSize(), sink);
  } catch (...) {
    // Exceptions from loading or inflating end here as a logged failure; inflateFileToBuffer lets
    // them reach its caller.
    if (log) log->logError("Unexpected exception in inflating chunk");
    return false;
  }
}

bool PipelineHelp::inflateFileToBuffer(const char* fileName, DataBuffer& out) {
  DataBuffer whole;
  if (!whole.loadFile(fileName, nullptr)) return false;
  DataBufferSink sink(&out);
  return runInflate(whole.data(), whole.getSize(), sink);
}

bool PipelineHelp::inflateMemoryToFile(const unsigned char* bytes, uint64_t n, FILE* out) {
  FileDataSink sink(out);
  return runInflate(bytes, n, sink);
}

bool PipelineHelp::inflateMemoryToBuffer(const unsigned char* bytes, uint64_t n, DataBuffer& out) {
  DataBufferSink sink(&out);
  return runInflate(bytes, n, sink);
}

} // namespace tessaryxml
