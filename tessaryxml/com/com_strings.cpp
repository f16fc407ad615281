/*
 * Carries text between BSTRs and byte buffers; a BSTR allocated here belongs to the caller, who
 * must free it.
 */
#include "tessaryxml/com/com_strings.h"

#include <cstdint>
#include <new>

#include "platform/charset/utf.h"
#include "platform/com/bstr.h"

namespace tessaryxml {

void argToUtf8(CharsetConvert& converter, BSTR arg, StringBuffer& out) {
  out.clear();
  converter.bstrToUtf8(arg, out);
}

void argToTrimmedUtf8(CharsetConvert& converter, BSTR arg, StringBuffer& out) {
  argToUtf8(converter, arg, out);
  out.trim();
}

StringBuffer argToAnsi(BSTR arg) {
  if (!arg) return StringBuffer();
  StringBuffer text;
  text.appendWide(arg);
  return text;
}

BSTR utf8ToNewBstr(std::string_view utf8) {
  // Measured first, then written straight into the string's own storage: ill-formed bytes
  // become U+FFFD, never a failure.
  const size_t bytes = charset::utf16BytesForUtf8(utf8.data(), utf8.size());
  // A unit takes two bytes, so half the measured size is the length. A larger count would be cut
  // by the cast below, leaving the buffer too small for the conversion.
  if (bytes / 2 > UINT32_MAX) throw std::bad_alloc();
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(bytes / 2));
  if (!result) throw std::bad_alloc();
  charset::utf8ToUtf16le(utf8.data(), utf8.size(), reinterpret_cast<char*>(result));
  return result;
}

BSTR orEmptyBstr(BSTR text) {
  // A non-null text comes back as the same pointer, not a copy.
  return text ? text : SysAllocStringLen(nullptr, 0);
}

} // namespace tessaryxml
