#include <bit>

#include "platform/charset/utf.h"
#include "platform/com/bstr.h"

namespace com {

// The system converter's codec works on UTF-16LE bytes; char16_t text has
// that layout on the little-endian machines we build for.
static_assert(std::endian::native == std::endian::little);

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out(charset::maxUtf16BytesForUtf8(utf8.size()) / 2, u'\0');
  const size_t bytes =
      charset::utf8ToUtf16le(utf8.data(), utf8.size(), reinterpret_cast<char*>(out.data()));
  out.resize(bytes / 2);
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  std::string out(charset::maxUtf8BytesForUtf16(utf16.size() * 2), '\0');
  const size_t bytes = charset::utf16leToUtf8(reinterpret_cast<const char*>(utf16.data()),
                                              utf16.size() * 2, out.data());
  out.resize(bytes);
  return out;
}

} // namespace com
