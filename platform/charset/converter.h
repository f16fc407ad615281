#pragma once
// The system converter, in place of the multi-language service and the national-language
// conversion functions: byte strings between two Windows code pages, through the converter
// that code_pages.h names for each page. UTF-16 (1200) travels as little-endian byte pairs.
//
// Decoding is lenient: a byte sequence the source cannot decode becomes U+FFFD; the composing
// pages' text is composed to normalization form C. Encoding is
// strict: a character the target cannot hold fails the whole call and appends nothing, so a
// caller can find the characters that fail and treat them itself. Output grows as needed and
// stateful encodings are reset before and flushed after every call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/charset/code_pages.h"

namespace charset {

class Converter {
public:
  // A converter from one code page to another; null when this system has no converter for one
  // of them.
  static std::unique_ptr<Converter> create(uint32_t from, uint32_t to);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  uint32_t from() const { return from_; }
  uint32_t to() const { return to_; }

  // Appends the conversion of n bytes to out. False when the target cannot hold a character of
  // the input; out is then as it was. Equal code pages copy the bytes unchanged.
  bool convert(const char* in, size_t n, std::string& out);

  class Side;

private:
  Converter(uint32_t from, uint32_t to, std::unique_ptr<Side> decoder,
            std::unique_ptr<Side> encoder, std::unique_ptr<Side> direct);

  uint32_t from_;
  uint32_t to_;
  bool compose_;                  // the decoder's output is composed (composesOnDecode)
  std::unique_ptr<Side> decoder_; // null when the source is UTF-16 or equals the target
  std::unique_ptr<Side> encoder_; // null when the target is UTF-16 or equals the source
  std::unique_ptr<Side> direct_;  // one step between a page and UTF-8, where the library has it
};

// One conversion through a converter made for it: n bytes of a code page appended to out as
// UTF-16LE, and back. False when there is no converter (or, encoding, a character does not
// fit); out is then as it was.
bool toUtf16(uint32_t codePage, const char* in, size_t n, std::string& out);
bool fromUtf16(uint32_t codePage, const char* in, size_t n, std::string& out);

} // namespace charset
