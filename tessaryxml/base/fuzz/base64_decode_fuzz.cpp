// Base64 decoding of any text, and the encode-decode round trip of any bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tessaryxml/base/content_coding.h"

using namespace tessaryxml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ContentCoding coding;
  const auto count = static_cast<uint32_t>(size);
  uint32_t n = 0;
  ByteBlock decoded = coding.decodeBase64(reinterpret_cast<const char*>(data), count, &n);
  // Four Base64 characters carry at most three bytes, so the output cannot outgrow the text.
  if (n > size) std::abort();

  StringBuffer text;
  coding.encodeBase64(data, count, text);
  uint32_t back = 0;
  ByteBlock again =
      coding.decodeBase64(text.getString(), static_cast<uint32_t>(text.getSize()), &back);
  // The length is compared first, so memcmp reads no more than was decoded; it is skipped for
  // empty input, where there is nothing to compare.
  if (back != count || (count > 0 && std::memcmp(again.get(), data, size) != 0)) std::abort();
  return 0;
}
