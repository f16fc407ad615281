#pragma once
// Blanking the bytes a single-byte code page leaves undefined, so that a text declared in it
// converts after all. Each set is exactly the bytes the code page's decoding table turns
// into a blank.

#include <cstddef>
#include <cstdint>

namespace tessaryxml {

// Overwrites with the replacement byte every byte of the set of the named code page:
// "iso-8859-" or "windows-125" followed by exactly one character, matched without regard to
// case. Any other name replaces nothing. Returns the number of bytes replaced.
size_t sanitizeBytesForCodePage(uint8_t* data, size_t n, const char* charsetName,
                                uint8_t replacement);

} // namespace tessaryxml
