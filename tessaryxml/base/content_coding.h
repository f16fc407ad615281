#pragma once

// ContentCoding: Base64 (standard alphabet, "=" padding) with and without line breaks, the
// Q encoding of RFC 2047 and whole encoded words "=?charset?B?...?=" and "=?charset?Q?...?=".
// Bytes only: the charset name of a word is written and skipped, never interpreted.
//
// The decoders take any text: Base64 skips every character outside its alphabet and stops at
// "=" or NUL; Q drops what cannot appear in its output; a "=?" that does not open a well-formed
// word (charset a token of printable characters without "?", then "?B?" or "?Q?") is text.

#include <cstdint>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

class ContentCoding {
public:
  ContentCoding() = default;
  virtual ~ContentCoding() = default;

  // Lines of 72 characters, each ended by CR LF, and a final CR LF.
  void encodeBase64(const void* bytes, uint32_t count, StringBuffer& out) const;
  void encodeBase64Line(const void* bytes, uint32_t count, StringBuffer& out) const;
  // NUL-terminated; null and length 0 for a count of 0.
  CharBlock encodeBase64Block(const void* bytes, uint32_t count, uint32_t* outLength) const;
  ByteBlock decodeBase64(const char* text, uint32_t count, uint32_t* outCount) const;

  CharBlock encodeQ(const void* bytes, uint32_t count, uint32_t* outLength) const;
  // A count of 0 or less means the text's own length. The block is NUL-terminated.
  ByteBlock decodeQ(const char* text, int32_t count, uint32_t* outCount) const;

  void encodeBWord(const void* bytes, uint32_t count, const char* charset, StringBuffer& out) const;
  void encodeQWord(const void* bytes, uint32_t count, const char* charset, StringBuffer& out) const;
  // Append the text with every encoded word of the form replaced by its decoded bytes.
  void decodeBWords(const StringBuffer& text, DataBuffer& out) const;
  void decodeQWords(const StringBuffer& text, DataBuffer& out) const;

private:
  void decodeWords(const StringBuffer& text, DataBuffer& out, char marker) const;

  int32_t lineLength_ = 72;
};

} // namespace tessaryxml
