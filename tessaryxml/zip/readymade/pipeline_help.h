#pragma once

// PipelineHelp: the combinations of source, stage and sink that the zip layer needs, each as
// one call: deflate, count-only deflate, traditional-encryption decode and CRC store between
// FILE streams and memory, and the one-call inflate.
//
// Every call answers false when its stream did not run to the end: a failed read or write, a
// sink that stopped taking bytes, invalid or truncated deflate data, or an inflate whose
// output would pass the call's limit.

#include <cstdint>
#include <cstdio>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/progress_monitor.h"
#include "tessaryxml/zip/traditional/pwd_protect.h"

namespace tessaryxml {

class DataSink;
class DataSource;

// The most bytes one inflate call hands on unless its caller sets another limit. A few
// kilobytes of deflate data can stand for gigabytes; past the limit the call fails instead
// of allocating or writing on.
constexpr uint64_t kDefaultInflateLimit = uint64_t{256} << 20;

struct DeflateOutcome {
  uint32_t crc = 0;
  bool binary = false;
  uint64_t compressedSize = 0;   // the deflate stage's bytes out
  uint64_t uncompressedSize = 0; // its bytes in
};

struct StoreOutcome {
  uint32_t crc = 0;
  bool binary = false;
  uint64_t byteCount = 0; // the CRC stage's bytes out
};

class PipelineHelp {
public:
  static constexpr uint32_t kWorkSize = 60000;

  virtual ~PipelineHelp() = default;

  bool deflateFileToFile(FILE* in, FILE* out, DeflateOutcome& outcome);
  bool deflateMemoryToFile(const unsigned char* bytes, uint64_t n, FILE* out,
                           DeflateOutcome& outcome);
  bool deflateFileToBuffer(FILE* in, DataBuffer& out, DeflateOutcome& outcome);
  bool deflateMemoryToBuffer(const unsigned char* bytes, uint64_t n, DataBuffer& out,
                             DeflateOutcome& outcome);
  // Deflate into nowhere, for the CRC alone; traditional protection is off meanwhile.
  bool countOnlyDeflateFile(FILE* in, uint32_t& crc);
  bool countOnlyDeflateMemory(const unsigned char* bytes, uint64_t n, uint32_t& crc);
  // The PwdProtect's keys must already stand after the encryption header.
  bool decodeMemoryToFile(const unsigned char* bytes, uint64_t n, PwdProtect& pwd, FILE* out);
  bool storeFileToFile(FILE* in, FILE* out, StoreOutcome& outcome);
  bool storeMemoryToFile(const unsigned char* bytes, uint64_t n, FILE* out, StoreOutcome& outcome);
  bool storeFileToBuffer(FILE* in, DataBuffer& out, StoreOutcome& outcome);
  bool storeMemoryToBuffer(const unsigned char* bytes, uint64_t n, DataBuffer& out,
                           StoreOutcome& outcome);
  bool inflateFileToFile(const char* fileName, FILE* out);
  bool inflateFileToBuffer(const char* fileName, DataBuffer& out);
  bool inflateMemoryToFile(const unsigned char* bytes, uint64_t n, FILE* out);
  bool inflateMemoryToBuffer(const unsigned char* bytes, uint64_t n, DataBuffer& out);

  ProgressMonitor* progress = nullptr; // borrowed
  LogBase* log = nullptr;              // borrowed
  // The most bytes each inflate call may hand on; limitPassed tells whether the last inflate
  // failed for that reason (its sink then holds no more than the limit).
  uint64_t inflateLimit = kDefaultInflateLimit;
  bool limitPassed = false;

private:
  bool runDeflate(DataSource& source, DataSink& sink, DeflateOutcome& outcome);
  bool runCountOnly(DataSource& source, uint32_t& crc);
  bool runStore(DataSource& source, DataSink& sink, StoreOutcome& outcome);
  bool runInflate(const unsigned char* bytes, uint64_t n, DataSink& sink);
};

} // namespace tessaryxml
