#pragma once

#include <cstdint>

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

// The component's logging interface. Library functions take an optional LogBase pointer as
// their last argument and report through it only when it is not null.
class LogBase {
public:
  virtual ~LogBase() = default;
  virtual void getXmlLog(StringBuffer& out) = 0;
  virtual void getHtmlLog(StringBuffer& out) = 0;
  virtual void getTextLog(StringBuffer& out) = 0;
  virtual bool logError(const char* text) = 0;
  virtual bool logInfo(const char* text) = 0;
  virtual bool logDebug(const char* text) = 0;
  virtual bool logXml(const char* text) = 0;
  virtual bool clearLog() = 0;
  virtual bool enterContext(const char* name, bool flag) = 0;
  virtual bool leaveContext() = 0;
  virtual bool logData(const char* keyword, const char* value) = 0;
  virtual bool logDataInt(const char* keyword, int32_t value) = 0;
  virtual bool clearEntries() = 0;
  virtual bool getErrorText(StringBuffer& out) = 0;
  virtual bool saveXmlLog(bool withDates, const char* fileName) = 0;
  virtual void setOption(int32_t) {}
  virtual bool hadError() = 0;
};

} // namespace tessaryxml
