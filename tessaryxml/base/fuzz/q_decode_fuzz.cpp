// Q decoding of any text, and the encode-decode round trip of any bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tessaryxml/base/content_coding.h"

using namespace tessaryxml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ContentCoding coding;
  // The decoder measures a count of 0 itself, so give it a terminated copy.
  const std::string input(reinterpret_cast<const char*>(data), size);
  uint32_t n = 0;
  ByteBlock decoded = coding.decodeQ(input.c_str(), static_cast<int32_t>(size), &n);
  if (n > size || (decoded && decoded[n] != 0)) std::abort();

  uint32_t length = 0;
  CharBlock encoded = coding.encodeQ(data, static_cast<uint32_t>(size), &length);
  if (size == 0) return 0;
  uint32_t back = 0;
  ByteBlock again = coding.decodeQ(encoded.get(), static_cast<int32_t>(length), &back);
  if (back != size || std::memcmp(again.get(), data, size) != 0) std::abort();
  return 0;
}
