#pragma once
// How texts cross the XML object's interface. Tags, names, values, patterns and contents come
// in as UTF-16 and are turned into the tree's UTF-8 by the object's converter; file names,
// URLs, passwords and charset names go to the ANSI code page directly. Texts go out as BSTRs
// that are empty, never null, when there is no text (the one exception is GetChildContent).

#include <string_view>

#include "platform/com/types.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/charset/charset_convert.h"

namespace tessaryxml {

// The argument as UTF-8; a null BSTR leaves out empty.
void argToUtf8(CharsetConvert& converter, BSTR arg, StringBuffer& out);
// The same, trimmed of leading and trailing tab, LF, CR and blank.
void argToTrimmedUtf8(CharsetConvert& converter, BSTR arg, StringBuffer& out);
// The argument in the ANSI code page; a null BSTR gives an empty text.
StringBuffer argToAnsi(BSTR arg);

// The buffer's bytes, 0 bytes included.
inline std::string_view view(const StringBuffer& text) {
  return {text.getString(), static_cast<size_t>(text.getSize())};
}

// A new BSTR holding the UTF-8 text; empty (not null) for no text.
BSTR utf8ToNewBstr(std::string_view utf8);
// An empty BSTR for a null one.
BSTR orEmptyBstr(BSTR text);

} // namespace tessaryxml
