#pragma once
// Code-page detection, in place of the multi-language service's: it tells only what the bytes
// prove (a byte-order mark, well-formed UTF-8, plain ASCII) and guesses no legacy code page.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace charset {

struct DetectedEncoding {
  uint32_t codePage;
  int confidence; // 0..100
};

// The candidates for the code page of n bytes, best first; empty when nothing can be told.
std::vector<DetectedEncoding> detectCodePages(const char* in, size_t n);

} // namespace charset
