/*
 * Moves text between UTF-8 buffers and COM strings by the length stored with the string, so zero
 * units inside a text survive. bstrToUtf8 builds on bstrToUtf8Data, which tries the system
 * converter only when one already exists and otherwise falls back on the built-in codec.
 */
#include <cstring>
#include <string>

#include "platform/charset/utf.h"
#include "platform/com/bstr.h"
#include "tessaryxml/charset/charset_convert.h"

namespace tessaryxml {

char16_t* CharsetConvert::utf8ToBstr(const StringBuffer& text) {
  std::string units;
  charset::appendUtf8AsUtf16le(text.getString(), static_cast<size_t>(text.getSize()), units);
  // A null source reserves the units and a terminator without filling them; C3 A9 gives one unit
  // in two bytes, so the length is 1.
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(units.size() / 2));
  if (result && !units.empty()) std::memcpy(result, units.data(), units.size());
  return result;
}

void CharsetConvert::bstrToUtf8Data(const char16_t* text, DataBuffer& out) {
  if (!text) return;
  out.clear();
  const uint32_t bytes = SysStringLen(const_cast<BSTR>(text)) * 2;
  setToCharset("utf-8", nullptr);
  const auto* units = reinterpret_cast<const uint8_t*>(text);
  if (multiLang_ && fromUnicode(units, bytes, out, nullptr)) return;
  out.clear();
  std::string utf8;
  charset::appendUtf16leAsUtf8(reinterpret_cast<const char*>(text), bytes, utf8);
  if (!utf8.empty()) out.append(utf8.data(), static_cast<uint32_t>(utf8.size()));
}

void CharsetConvert::bstrToUtf8(const char16_t* text, StringBuffer& out) {
  if (!text) return;
  DataBuffer utf8;
  bstrToUtf8Data(text, utf8);
  out.clear();
  out.appendBytes(utf8.data(), static_cast<int32_t>(utf8.getSize()));
}

} // namespace tessaryxml
