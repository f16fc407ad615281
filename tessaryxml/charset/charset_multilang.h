#pragma once
// The component's interface to the system converter (platform/charset), for every conversion
// its own tables do not cover. Each CharsetConvert owns one MultiLangImpl.
//
// A converter for the last pair asked for is kept and reused while the pair stays the same.
// A conversion runs in one step through that converter or in two steps through UTF-16; very
// large inputs take the two-step path. Every conversion writes into buffers of its own, sized
// as it goes: nothing is shared between objects or calls.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/charset/converter.h"
#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

class MultiLang {
public:
  virtual ~MultiLang() = default;
  virtual bool convert(uint32_t source, uint32_t target, const uint8_t* bytes, uint32_t count,
                       DataBuffer& out, LogBase* log) = 0;
  virtual bool convertAppend(uint32_t source, uint32_t target, const uint8_t* bytes, uint32_t count,
                             DataBuffer& out, LogBase* log) = 0;
  virtual bool convertInPlace(uint32_t source, uint32_t target, StringBuffer& text,
                              LogBase* log) = 0;
  virtual bool fromUnicode(uint32_t target, const uint8_t* bytes, uint32_t count, DataBuffer& out,
                           LogBase* log) = 0;
  virtual bool toUnicode(uint32_t source, const uint8_t* bytes, uint32_t count, DataBuffer& out,
                         LogBase* log) = 0;
  virtual bool detectCodePage(const uint8_t* bytes, uint32_t count, uint32_t& codePage,
                              LogBase* log) = 0;
};

class MultiLangImpl : public MultiLang {
public:
  MultiLangImpl();
  ~MultiLangImpl() override;

  // Slots 1..6 of MultiLang; every one appends to out and answers false with nothing appended
  // when it fails.
  bool convert(uint32_t source, uint32_t target, const uint8_t* bytes, uint32_t count,
               DataBuffer& out, LogBase* log) override;
  bool convertAppend(uint32_t source, uint32_t target, const uint8_t* bytes, uint32_t count,
                     DataBuffer& out, LogBase* log) override;
  bool convertInPlace(uint32_t source, uint32_t target, StringBuffer& text, LogBase* log) override;
  bool fromUnicode(uint32_t target, const uint8_t* bytes, uint32_t count, DataBuffer& out,
                   LogBase* log) override;
  bool toUnicode(uint32_t source, const uint8_t* bytes, uint32_t count, DataBuffer& out,
                 LogBase* log) override;
  bool detectCodePage(const uint8_t* bytes, uint32_t count, uint32_t& codePage,
                      LogBase* log) override;

  // True when a converter for the pair is kept.
  bool getConverter(uint32_t source, uint32_t target, LogBase* log);
  std::unique_ptr<charset::Converter> unicodeConverterFrom(uint32_t codePage, LogBase* log);
  std::unique_ptr<charset::Converter> unicodeConverterTo(uint32_t codePage, LogBase* log);

  // Converts by the working pair, in one step or (forced, or without a kept converter) in two
  // through UTF-16; result receives the output.
  bool convertViaUnicode(const uint8_t* bytes, uint32_t count, std::string& result, bool force,
                         LogBase* log);
  bool guardedConvert(const uint8_t* bytes, uint32_t count, std::string& result, bool force,
                      LogBase* log);
  bool convertThroughUtf8(uint32_t source, uint32_t target, const uint8_t* bytes, uint32_t count,
                          DataBuffer& out, LogBase* log);

  // The conversions that stand for the national-language functions.
  bool utf8ToUtf16(const uint8_t* bytes, uint32_t count, DataBuffer& out);
  bool codePageToUtf16(uint32_t codePage, const uint8_t* bytes, uint32_t count, DataBuffer& out);
  bool utf16ToUtf8(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log);
  bool utf16ToCodePage(uint32_t codePage, const uint8_t* bytes, uint32_t count, DataBuffer& out,
                       LogBase* log);

  bool mlangToUnicode(const uint8_t* bytes, uint32_t count, std::string& result, LogBase* log);
  bool mlangFromUnicode(const uint8_t* bytes, uint32_t count, std::string& result, LogBase* log);

private:
  std::unique_ptr<charset::Converter> converter_; // kept for converterSource_..Target_
  uint32_t converterSource_ = 0;
  uint32_t converterTarget_ = 0;
  uint32_t source_ = 28591;
  uint32_t target_ = 28591;
};

// A new converter object; null when the system offers none.
std::unique_ptr<MultiLang> createMultiLanguage(LogBase* log);

// The code-page choice among detected candidates: the first of the highest confidence.
struct DetectedCodePage {
  uint32_t codePage;
  int confidence;
};
uint32_t chooseDetectedCodePage(const DetectedCodePage* entries, int count, LogBase* log);

} // namespace tessaryxml
