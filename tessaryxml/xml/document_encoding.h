#pragma once

// How a document's bytes carry its characters, told from its first bytes by XML's own rules:
// a byte-order mark, or else the way the first characters, which are markup or blanks, fall
// into bytes ("<?" as 3C 00 3F 00, 00 00 00 3C, 4C 6F ...). Which single-byte or multi-byte
// page an ASCII-like or EBCDIC document is in, its declaration says.

#include <cstddef>
#include <string>

namespace tessaryxml {

enum class ByteForm {
  Ascii,   // markup in ASCII: UTF-8, or the page the declaration names
  Utf16LE, // the UTF-16 and UCS-4 forms, with or without a mark
  Utf16BE,
  Ucs4LE,   // byte order 4321
  Ucs4BE,   // 1234
  Ucs4Odd2, // the two unusual orders, 2143 and 3412
  Ucs4Odd3,
  Ebcdic, // markup in EBCDIC ("<?xm" as 4C 6F A7 94): the declaration names the page
};

struct FirstBytes {
  ByteForm form = ByteForm::Ascii;
  size_t mark = 0; // bytes of a byte-order mark before the text
};

FirstBytes recogniseByteForm(const unsigned char* bytes, size_t n);

// The text of a UCS-4 form as UTF-16LE, for the converter's own UTF-16 reader; false for a
// count that is not whole characters or a value that is no character.
bool ucs4ToUtf16le(const unsigned char* bytes, size_t n, ByteForm form, std::string& out);

} // namespace tessaryxml
