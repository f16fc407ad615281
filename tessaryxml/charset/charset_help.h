#pragma once
// The buffer-facing face of the code-page tables: the table decoders and encoder over data
// buffers, and the sanitizer over a buffer.

#include <cstdint>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/charset/charset_table_data.h"

namespace tessaryxml {

// The decoders over a data buffer, for the code pages of the tables (28591..28599,
// 1250..1258); a byte that stands for no character writes nothing. Output is appended; each
// answers false when the buffer cannot take all of it.
class CharsetHelp {
public:
  // A code page without a table appends nothing.
  static bool singleByteToUtf8(uint32_t codePage, const uint8_t* bytes, uint32_t count,
                               DataBuffer& out);
  static bool singleByteToUtf16(uint32_t codePage, const uint8_t* bytes, uint32_t count,
                                DataBuffer& out);
  static bool macArabicToUtf16(const uint8_t* bytes, uint32_t count, DataBuffer& out);
};

// Appends the table encoding of count bytes of UTF-16LE; units without an entry are dropped.
// False when the buffer cannot take all of it.
bool encodeByTableInto(const SingleByteEncodeTable& table, const uint8_t* utf16, uint32_t count,
                       DataBuffer& out);
// The same for count bytes of UTF-8.
bool encodeUtf8ByTableInto(const SingleByteEncodeTable& table, const uint8_t* utf8, uint32_t count,
                           DataBuffer& out);

// Blanks the set of the named code page in the buffer (see sanitizeBytesForCodePage); true
// when at least one byte changed.
bool sanitizeForCodePage(DataBuffer& data, const char* charsetName);

} // namespace tessaryxml
