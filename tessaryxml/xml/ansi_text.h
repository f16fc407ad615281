#pragma once

// The component's "ANSI code page" is UTF-8. These are its two conversions to and from
// UTF-16, with the system converter's manners: malformed input becomes U+FFFD, never an error.

#include <cstddef>
#include <string>

namespace tessaryxml {

// Appends the UTF-8 form of n UTF-16 code units; a lone surrogate becomes U+FFFD.
void appendUtf8FromUtf16(std::string& out, const char16_t* text, size_t n);

// The UTF-16 form of n bytes of UTF-8; each invalid byte becomes U+FFFD.
std::u16string utf16FromUtf8(const char* text, size_t n);

// Length of a NUL-terminated UTF-16 text.
size_t utf16Length(const char16_t* text);

} // namespace tessaryxml
