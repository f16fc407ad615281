#include "tessaryxml/com/com_strings.h"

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
  // Straight into the string's own storage: ill-formed bytes become U+FFFD, never a failure.
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(utf8.size()));
  if (!result) throw std::bad_alloc();
  const size_t bytes =
      charset::utf8ToUtf16le(utf8.data(), utf8.size(), reinterpret_cast<char*>(result));
  const UINT units = static_cast<UINT>(bytes / 2);
  if (units == utf8.size()) return result;
  BSTR exact = SysAllocStringLen(result, units);
  SysFreeString(result);
  if (!exact) throw std::bad_alloc();
  return exact;
}

BSTR orEmptyBstr(BSTR text) {
  return text ? text : SysAllocStringLen(nullptr, 0);
}

} // namespace tessaryxml
