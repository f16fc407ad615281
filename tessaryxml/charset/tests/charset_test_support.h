#pragma once
// Helpers of the charset tests: bytes in and out of buffers, UTF-16 byte strings, and a log
// that records what a conversion logged.

#include <cstdint>
#include <string>
#include <vector>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"

namespace tessaryxml {

inline std::string text(const DataBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.getSize());
}

inline const uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// UTF-16 units as little-endian byte pairs.
inline std::string utf16(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// What a conversion logged, as "E:text", "I:text" and "D:keyword=value" lines.

class TestLog : public LogBase {
public:
  bool logError(const char* text) override { return add("E:", text); }
  bool logInfo(const char* text) override { return add("I:", text); }
  bool logDebug(const char* text) override { return add("G:", text); }
  bool logData(const char* keyword, const char* value) override {
    return add("D:", std::string(keyword) + "=" + value);
  }
  bool logDataInt(const char* keyword, int32_t value) override {
    return add("D:", std::string(keyword) + "=" + std::to_string(value));
  }
  // The conversions use nothing else of a log.
  void getXmlLog(StringBuffer&) override {}
  void getHtmlLog(StringBuffer&) override {}
  void getTextLog(StringBuffer&) override {}
  bool logXml(const char*) override { return false; }
  bool clearLog() override {
    entries.clear();
    return true;
  }
  bool enterContext(const char*, bool) override { return false; }
  bool leaveContext() override { return false; }
  bool clearEntries() override { return clearLog(); }
  bool getErrorText(StringBuffer&) override { return false; }
  bool saveXmlLog(bool, const char*) override { return false; }
  bool hadError() override { return false; }

  std::vector<std::string> entries;

private:
  bool add(const char* kind, const std::string& text) {
    entries.push_back(kind + text);
    return true;
  }
};

} // namespace tessaryxml
