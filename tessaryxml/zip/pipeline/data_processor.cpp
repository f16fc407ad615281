/*
 * Numbers each stage from a process-wide counter and manages its work buffer, which is either
 * allocated and freed here or borrowed and merely forgotten; ownsWork_ tells which.
 */
#include "tessaryxml/zip/pipeline/data_processor.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace tessaryxml {
namespace {
std::atomic<int32_t> nextProcessorNumber{1};
}

DataProcessor::DataProcessor() : MemoryDataSink(kRingSize) {
  char text[32];
  std::snprintf(text, sizeof text, "processor_%d",
                nextProcessorNumber.fetch_add(1, std::memory_order_relaxed));
  name_.setString(text);
}

DataProcessor::~DataProcessor() {
  releaseWorkBuffer();
  source = nullptr;
  sink = nullptr;
}

void DataProcessor::releaseWorkBuffer() {
  if (ownsWork_) std::free(work_);
  ownsWork_ = false;
  work_ = nullptr;
  workSize_ = 0;
}

void DataProcessor::setOwnWorkBuffer(uint32_t n) {
  // Releasing first leaves a null block of size 0 if the allocation below throws.
  releaseWorkBuffer();
  if (n == 0) return;
  work_ = static_cast<unsigned char*>(std::malloc(n));
  if (!work_) throw std::bad_alloc();
  ownsWork_ = true;
  workSize_ = n;
}

void DataProcessor::setBorrowedWorkBuffer(unsigned char* block, uint32_t n) {
  releaseWorkBuffer();
  work_ = block;
  // A null block gets size 0 whatever n says.
  workSize_ = block ? n : 0;
}

} // namespace tessaryxml
