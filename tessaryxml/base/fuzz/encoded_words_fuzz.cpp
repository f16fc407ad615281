// Encoded-word decoding of any text in both forms, and the round trip of any bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tessaryxml/base/content_coding.h"

using namespace tessaryxml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ContentCoding coding;
  const StringBuffer text(data, static_cast<int32_t>(size), 0);
  DataBuffer q, b;
  coding.decodeQWords(text, q);
  coding.decodeBWords(text, b);
  // Decoding never makes text longer.
  if (q.getSize() > size || b.getSize() > size) std::abort();

  for (const char form : {'Q', 'B'}) {
    // The plain text on both sides shows that decoding keeps the words and spaces next to an
    // encoded word.
    StringBuffer word("before ");
    if (form == 'Q')
      coding.encodeQWord(data, static_cast<uint32_t>(size), "utf-8", word);
    else
      coding.encodeBWord(data, static_cast<uint32_t>(size), "utf-8", word);
    word.append(" after");
    DataBuffer out;
    if (form == 'Q')
      coding.decodeQWords(word, out);
    else
      coding.decodeBWords(word, out);
    // 13 is the 7 bytes of "before " plus the 6 of " after". For 4 input bytes the result must be
    // 17 long, with the input at 7 to 10 and " after" from 11. Checking the size first keeps the
    // comparisons within the buffer.
    if (out.getSize() != size + 13 || std::memcmp(out.data(), "before ", 7) != 0 ||
        (size > 0 && std::memcmp(out.data() + 7, data, size) != 0) ||
        std::memcmp(out.data() + 7 + size, " after", 6) != 0)
      std::abort();
  }
  return 0;
}
