#pragma once

#include <memory>

#include "tessaryxml/base/log_base.h"
#include "tessaryxml/log/activity_log.h"

namespace tessaryxml {

// LogBase over one ActivityLog. Without a store (its creation failed) every operation but
// clearLog's flag reset is silent and answers false.
class Logger : public LogBase {
public:
  Logger();
  // A logger over the given store; null gives a silent logger.
  explicit Logger(std::unique_ptr<ActivityLog> store);
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;
  ~Logger() override;

  void getXmlLog(StringBuffer& out) override;
  void getHtmlLog(StringBuffer& out) override;
  void getTextLog(StringBuffer& out) override;
  bool logError(const char* text) override;
  bool logInfo(const char* text) override;
  bool logDebug(const char* text) override;
  bool logXml(const char* text) override;
  bool clearLog() override;
  bool enterContext(const char* name, bool flag) override;
  bool leaveContext() override;
  bool logData(const char* keyword, const char* value) override;
  bool logDataInt(const char* keyword, int32_t value) override;
  bool clearEntries() override;
  bool getErrorText(StringBuffer& out) override;
  bool saveXmlLog(bool withDates, const char* fileName) override;
  void setOption(int32_t option) override;
  bool hadError() override { return hadError_; }

  bool setLogName(const char* name);
  const ActivityLog* store() const { return store_.get(); }

private:
  bool addMessage(char level, const char* text);

  std::unique_ptr<ActivityLog> store_;
  bool hadError_ = false;
};

} // namespace tessaryxml
