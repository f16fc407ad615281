#pragma once

// DeflateProcessor: a pipeline stage that compresses its input into raw deflate data through
// zlib (no header, no checksum), computing the CRC-32, the byte counts and the text/binary
// histogram of its input on the way. With traditional protection switched on it writes the
// 12-byte encryption header first and encrypts the compressed bytes as they leave.

#include <cstdint>
#include <memory>

#include "tessaryxml/zip/crc32/zip_crc.h"
#include "tessaryxml/zip/pipeline/data_processor.h"
#include "tessaryxml/zip/pipeline/determine_ascii.h"
#include "tessaryxml/zip/traditional/pwd_protect.h"

struct z_stream_s;

namespace tessaryxml {

// zlib's allocation hooks, through MemDealer.
void* memDealerAlloc(void* opaque, unsigned items, unsigned size);
void memDealerFree(void* opaque, void* block);

class DeflateProcessor : public DataProcessor {
public:
  static constexpr uint32_t kOutputSize = 25000;

  DeflateProcessor();
  ~DeflateProcessor() override;

  const char* processorName() const override { return "DeflateProcessor"; }
  void beginStream() override;
  void endStream() override { finalCrc = crc_.result(); }
  int timeSlice() override;
  uint64_t totalBytes() override { return bytesIn; }
  // Pending while the stream has not ended or compressed bytes still wait for the sink.
  uint64_t pendingBytes() override;

  int32_t level = 6;
  // A counting pass (the CRC before a protected write) writes no encryption header and
  // encrypts nothing, whatever the zip settings say.
  bool countOnly = false;
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0; // the encryption header included
  uint32_t finalCrc = 0;
  int lastResult = 0;
  DetermineAscii ascii;

private:
  int sliceFromSource();
  int sliceFromRing();
  // Runs deflate over the input; answers the bytes it took, or -1 when zlib failed.
  int64_t compress(const unsigned char* input, uint32_t n);
  void takeInput(const unsigned char* bytes, uint32_t n);
  int passOutput();
  void endDeflateStream();

  std::unique_ptr<z_stream_s> stream_;
  bool streamReady_ = false;
  bool finished_ = false;
  int flushMode_ = 0;
  const unsigned char* pending_ = nullptr;
  uint32_t pendingCount_ = 0;
  std::unique_ptr<unsigned char[]> out_;
  uint32_t produced_ = 0;
  uint32_t sent_ = 0;
  PwdProtect pwd_;
  ZipCRC crc_;
};

} // namespace tessaryxml
