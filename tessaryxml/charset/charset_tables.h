#pragma once
// Conversions by the component's own single-byte tables: decoding iso-8859-1..9 and
// windows-1250..1258 into UTF-8 or UTF-16, Mac Arabic into UTF-16, and encoding UTF-16 into
// windows-1250..1258 and Mac Cyrillic. UTF-16 is little-endian bytes at any alignment.
//
// These are the inner loops; they write at a pointer the caller has sized for the worst case
// (three UTF-8 bytes or one UTF-16 unit per input byte, one byte per UTF-16 unit or UTF-8 byte).

#include <cstddef>
#include <cstdint>

#include "tessaryxml/charset/charset_table_data.h"

namespace tessaryxml {

// The decoding table of a code page (28591..28599, 1250..1258); null for any other.
const SingleByteDecodeTable* decodeTableFor(uint32_t codePage);
// The encoding table of a code page (1250..1258, 10007); null for any other.
const SingleByteEncodeTable* encodeTableFor(uint32_t codePage);

// Bytes 0x80..0xFF as UTF-16 values (0: no character), for decoding.
size_t decodeSingleByteToUtf8(const SingleByteDecodeTable& table, const uint8_t* in, size_t n,
                              uint8_t* out);
size_t decodeSingleByteToUtf16(const char16_t* upperHalf, const uint8_t* in, size_t n,
                               uint8_t* out);
// Units the table cannot encode are dropped.
size_t encodeUtf16ToSingleByte(const SingleByteEncodeTable& table, const uint8_t* utf16, size_t n,
                               uint8_t* out);
// The same straight from UTF-8, as if it were first decoded leniently to UTF-16 (ill-formed
// sequences become U+FFFD, which no table holds): at most one byte out per byte in, so out
// may be utf8 itself. dropped, when given, counts the characters left out.
size_t encodeUtf8ToSingleByte(const SingleByteEncodeTable& table, const uint8_t* utf8, size_t n,
                              uint8_t* out, size_t* dropped = nullptr);

class QuickConvert {
public:
  // A unit below 0x80 is its own byte; any other is the lowest byte 0x80..0xFF whose entry
  // equals it. notFound is set (and 0 returned) when none does.
  static uint8_t unicodeToByte(char16_t unit, const SingleByteEncodeTable& table, bool& notFound);
};

} // namespace tessaryxml
