#pragma once

// DetermineAscii: a histogram of the first 800 bytes of a stream that tells text from binary.

#include <cstdint>

namespace tessaryxml {

class DetermineAscii {
public:
  static constexpr uint32_t kLimit = 800;

  DetermineAscii() { reset(); }
  virtual ~DetermineAscii() = default;

  void reset();
  void count(const unsigned char* bytes, uint64_t n);
  // Binary when the bytes 0-6 and 128-255 outnumber a quarter of the bytes 7-127.
  bool isBinary() const;
  uint32_t bytesCounted() const { return counted_; }

private:
  uint32_t counters_[256];
  uint32_t counted_ = 0;
};

} // namespace tessaryxml
