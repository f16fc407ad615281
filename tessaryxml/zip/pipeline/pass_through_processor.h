#pragma once

// PassThroughProcessor: the common body of the stages that pass their input on unchanged in
// length. Bytes are inspected as they enter the stage and may be transformed in place just
// before they are written to the sink.

#include <cstdint>

#include "tessaryxml/zip/pipeline/data_processor.h"

namespace tessaryxml {

class PassThroughProcessor : public DataProcessor {
public:
  void beginStream() override;
  int timeSlice() override { return source ? sliceFromSource() : sliceFromRing(); }
  uint64_t totalBytes() override { return bytesIn; }
  uint64_t pendingBytes() override { return (source ? pendingCount_ : 0) + ring.heldBytes(); }

  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;

protected:
  virtual void inspect(const unsigned char*, uint32_t) {}
  virtual void transform(unsigned char*, uint32_t) {}

private:
  int sliceFromSource();
  int sliceFromRing();

  unsigned char* pending_ = nullptr;
  uint32_t pendingCount_ = 0;
};

} // namespace tessaryxml
