#pragma once

// CrcProcessor: a pass-through stage that computes the CRC-32 of what it passes on and,
// when asked, the text/binary histogram of its first bytes.

#include <cstdint>

#include "tessaryxml/zip/crc32/zip_crc.h"
#include "tessaryxml/zip/pipeline/determine_ascii.h"
#include "tessaryxml/zip/pipeline/pass_through_processor.h"

namespace tessaryxml {

class CrcProcessor : public PassThroughProcessor {
public:
  const char* processorName() const override { return "CrcProcessor"; }
  void beginStream() override;
  void endStream() override { finalCrc = crc_.result(); }

  bool histogram = false;
  uint32_t finalCrc = 0;
  DetermineAscii ascii;

protected:
  void inspect(const unsigned char* bytes, uint32_t n) override;

private:
  ZipCRC crc_;
};

} // namespace tessaryxml
