/*
 * Compresses a stream step by step: a time slice takes input from a source or from the ring, runs
 * deflate into one output buffer and passes on what the sink has room for. beginStream has to come
 * first, as it builds the zlib stream and clears the counters. The buffer is filled anew only when
 * produced_ is zero, so a slow sink holds back further compression. The end goes in order: input
 * used up, Z_FINISH until zlib reports the end of the stream, output emptied, then finishSink.
 */
#include "tessaryxml/zip/deflate/deflate_processor.h"

#include <zlib.h>

#include <algorithm>

#include "tessaryxml/zip/pipeline/mem_dealer.h"
#include "tessaryxml/zip/settings/zip_settings.h"

namespace tessaryxml {

void* memDealerAlloc(void*, unsigned items, unsigned size) {
  // Widened before multiplying: 65536 items of 65536 bytes would wrap to 0 in 32 bits.
  return MemDealer::instance().allocate(static_cast<size_t>(items) * size);
}

void memDealerFree(void*, void* block) {
  MemDealer::instance().release(block);
}

DeflateProcessor::DeflateProcessor() : out_(new unsigned char[kOutputSize]) {}

DeflateProcessor::~DeflateProcessor() {
  endDeflateStream();
}

void DeflateProcessor::endDeflateStream() {
  // zlib's own blocks would leak if only the z_stream were deleted. The flag limits the call to
  // streams whose setup succeeded.
  if (streamReady_) deflateEnd(stream_.get());
  streamReady_ = false;
  stream_.reset();
}

void DeflateProcessor::beginStream() {
  endDeflateStream();
  stream_ = std::make_unique<z_stream_s>();
  stream_->zalloc = memDealerAlloc;
  stream_->zfree = memDealerFree;
  // Raw deflate: negative window bits (a 32768-byte window), memory level 8.
  streamReady_ = deflateInit2(stream_.get(), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  stream_->data_type = Z_UNKNOWN;
  lastResult = 0;
  flushMode_ = Z_NO_FLUSH;
  finished_ = false;
  crc_.begin();
  finalCrc = 0;
  bytesIn = bytesOut = 0;
  pending_ = nullptr;
  pendingCount_ = produced_ = sent_ = 0;
  ascii.reset();
}

// The 1 keeps the stage pending until Z_STREAM_END, even when no byte is buffered anywhere.
uint64_t DeflateProcessor::pendingBytes() {
  return (finished_ ? 0 : 1) + (produced_ - sent_) + (source ? pendingCount_ : 0) +
         ring.heldBytes();
}

void DeflateProcessor::takeInput(const unsigned char* bytes, uint32_t n) {
  bytesIn += n;
  crc_.update(bytes, n);
  ascii.count(bytes, n);
}

int64_t DeflateProcessor::compress(const unsigned char* input, uint32_t n) {
  stream_->next_in = const_cast<unsigned char*>(input);
  stream_->avail_in = n;
  // Output starts at the front of out_ again, so callers wait for produced_ to be zero; otherwise
  // unsent bytes would be overwritten.
  stream_->next_out = out_.get();
  stream_->avail_out = kOutputSize;
  lastResult = deflate(stream_.get(), flushMode_);
  if (lastResult == Z_STREAM_END) finished_ = true;
  // Z_BUF_ERROR only says that no progress was possible in this call.
  if (lastResult < 0 && lastResult != Z_BUF_ERROR) return -1;
  produced_ = kOutputSize - stream_->avail_out;
  sent_ = 0;
  const uint32_t taken = n - stream_->avail_in;
  // zlib may take input and hold it back without any output, so taken bytes alone count as
  // progress.
  if (taken > 0 || produced_ > 0 || finished_) noteProgress();
  return taken;
}

int DeflateProcessor::passOutput() {
  if (produced_ <= sent_) return 0;
  uint32_t free = 0;
  sink->freeSpace(free);
  const uint32_t k = std::min(free, produced_ - sent_);
  if (k == 0) return 0;
  const bool protect = !countOnly && zipPasswordProtect && zipEncryptAlgorithm == 0;
  // bytesOut is zero until the header is counted, so the header goes out once per stream, ahead of
  // the compressed bytes.
  if (protect && bytesOut == 0) {
    unsigned char header[PwdProtect::kHeaderSize];
    pwd_.setPassword(zipPasswordText().getString());
    pwd_.makeHeader(zipFirstPassCrc, header);
    bytesOut += PwdProtect::kHeaderSize;
    if (!sink->write(header, PwdProtect::kHeaderSize)) return -1;
  }
  unsigned char* bytes = out_.get() + sent_;
  // The cipher's keys move on with the bytes, so only the k bytes leaving now are encrypted, once
  // and in order.
  if (protect) pwd_.encrypt(bytes, k);
  bytesOut += k;
  if (!sink->write(bytes, k)) return -1;
  sent_ += k;
  if (sent_ == produced_) sent_ = produced_ = 0;
  noteProgress();
  return 0;
}

int DeflateProcessor::timeSlice() {
  if (!streamReady_) return -1;
  return source ? sliceFromSource() : sliceFromRing();
}

int DeflateProcessor::sliceFromSource() {
  bool atEnd = source->atEnd();
  if (pendingCount_ > 0 || atEnd) {
    if (atEnd) flushMode_ = Z_FINISH;
  } else {
    uint32_t count = 0;
    // Reached only with no input pending, because the read refills work_, which pending_ points
    // into.
    if (!source->read(work_, workSize_, count)) return -1;
    // Asked again after the read, so that the last block already goes in with Z_FINISH.
    atEnd = source->atEnd();
    takeInput(work_, count);
    pending_ = work_;
    pendingCount_ = count;
    if (atEnd) flushMode_ = Z_FINISH;
    noteProgress();
  }
  if (produced_ == 0 && (pendingCount_ > 0 || (flushMode_ == Z_FINISH && !finished_))) {
    const int64_t taken = compress(pending_, pendingCount_);
    if (taken < 0) return -1;
    pending_ += taken;
    pendingCount_ -= static_cast<uint32_t>(taken);
  }
  if (passOutput() < 0) return -1;
  if (produced_ == 0 && pendingCount_ == 0 && source->atEnd() && finished_) finishSink();
  return 0;
}

int DeflateProcessor::sliceFromRing() {
  const unsigned char *first, *second;
  uint32_t firstLength, secondLength;
  ring.peek(first, firstLength, second, secondLength);
  if (firstLength == 0 && produced_ == 0 && done) {
    flushMode_ = Z_FINISH;
    if (finished_) {
      finishSink();
      return 0;
    }
  }
  if (produced_ == 0 && (firstLength > 0 || (flushMode_ == Z_FINISH && !finished_))) {
    const int64_t taken = compress(first, firstLength);
    if (taken < 0) return -1;
    // Counted before consume gives the bytes up, and only as many as zlib took, since the rest is
    // peeked at again.
    takeInput(first, static_cast<uint32_t>(taken));
    ring.consume(static_cast<uint32_t>(taken));
  }
  return passOutput();
}

} // namespace tessaryxml
