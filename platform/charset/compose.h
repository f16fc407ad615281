#pragma once
// Composition to normalization form C (through ICU's normalizer) for the pages whose decoders
// compose: a base letter and the combining marks after it become one character wherever
// Unicode composes them.

#include <cstddef>
#include <string>

namespace charset {

// Rewrites the text from byte offset `from` on in normalization form C; the bytes before it
// are left alone. Text already in that form is left as it is, and the answer is false.
bool composeUtf16le(std::string& text, size_t from = 0);
bool composeUtf8(std::string& text, size_t from = 0);
// The same for normalization form D (canonical decomposition).
bool decomposeUtf16le(std::string& text);

} // namespace charset
