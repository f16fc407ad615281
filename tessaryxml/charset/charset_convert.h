#pragma once
// CharsetConvert: byte strings between two charsets chosen by name, and COM strings (UTF-16)
// to and from the component's UTF-8. The cheapest mechanism comes first: the component's own
// single-byte tables, then the UTF-8/UTF-16 codec, then the system converter (MultiLang).
// A conversion that fails appends nothing, and so does one whose result the buffer cannot
// take whole; the table encoding drops the characters it cannot represent and succeeds.

#include <cstdint>
#include <functional>
#include <memory>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/charset/charset_multilang.h"

namespace tessaryxml {

class Utf8Cache;

class CharsetConvert {
public:
  explicit CharsetConvert(LogBase* log = nullptr);
  virtual ~CharsetConvert();
  CharsetConvert(const CharsetConvert&) = delete;
  CharsetConvert& operator=(const CharsetConvert&) = delete;

  // An empty, blank or null name stands for "utf-8". False, logged, and the pair unchanged
  // when the name is not recognised.
  bool setToCharset(const char* name, LogBase* log);
  bool setFromCharset(const char* name, LogBase* log);

  uint32_t fromCodePage() const { return fromCodePage_; }
  uint32_t toCodePage() const { return toCodePage_; }
  const StringBuffer& fromCharsetName() const { return fromName_; }
  const StringBuffer& toCharsetName() const { return toName_; }

  // When set, every successful conversion to Big5 (950) writes ASCII in full width.
  void setFullWidthBig5(bool on) { fullWidthBig5_ = on; }

  bool convert(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log);
  // Without the table shortcuts; the whole-text step of convertWithSubstitutes.
  bool convertDirect(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log);
  bool toUnicode(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log);
  bool fromUnicode(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log);
  bool utf8ToUtf16(const uint8_t* bytes, uint32_t count, DataBuffer& out);

  // COM strings (BSTR, a char16_t pointer with its length before it), in
  // charset_convert_bstr.cpp over the component object runtime.
  // A new BSTR owned by the caller; ill-formed UTF-8 becomes U+FFFD.
  char16_t* utf8ToBstr(const StringBuffer& text);
  // A null BSTR leaves out untouched; otherwise out is replaced by the UTF-8 of all its units.
  // Both set the target charset to utf-8.
  void bstrToUtf8Data(const char16_t* text, DataBuffer& out);
  void bstrToUtf8(const char16_t* text, StringBuffer& out);

  // Rewrites Big5 text in place with the ASCII characters in their full-width forms; false,
  // with the text unchanged, when the longer form does not fit in a buffer.
  bool big5FullWidth(DataBuffer& data);

  // Converts UTF-8 to the target, treating each character that cannot be converted by the
  // error mode: 0 drops it, 1 writes its escape, 2 writes the substitute byte.
  void convertWithSubstitutes(const DataBuffer& source, DataBuffer& out, int errorMode,
                              uint8_t substitute, Utf8Cache& cache);

private:
  bool setCharset(const char* name, bool target, LogBase* log);
  bool convertAppending(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log);
  bool utf8ToUtf16Appending(const uint8_t* bytes, uint32_t count, DataBuffer& out);
  // The table step: false when the target has no encoding table or the input does not
  // convert to UTF-16; otherwise whole says whether out took all of it.
  bool encodeByTable(bool inputIsUtf16, const uint8_t* bytes, uint32_t count, DataBuffer& out,
                     bool& whole);
  bool afterBig5(uint32_t target, DataBuffer& out, uint32_t start);
  // Appends what the multi-language converter's `run` writes to out, with a Big5 target's
  // full-width forms; false, logged, when there is no such converter, or when run fails.
  bool viaMultiLanguage(DataBuffer& out, LogBase* log, const std::function<bool(MultiLang&)>& run);
  void convertPiecesWithSubstitutes(const uint8_t* bytes, uint32_t count, DataBuffer& out,
                                    int errorMode, uint8_t substitute, Utf8Cache& cache);

  std::unique_ptr<MultiLang> multiLang_;
  bool fullWidthBig5_ = false;
  StringBuffer fromName_;
  StringBuffer toName_;
  uint32_t fromCodePage_ = 28591;
  uint32_t toCodePage_ = 28591;
};

} // namespace tessaryxml
