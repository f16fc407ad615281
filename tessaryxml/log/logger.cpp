/*
 * Forwards logging calls to one ActivityLog and keeps its own hadError_ flag beside the store's
 * error flag. Calls check for a missing store first, so a logger whose store could not be made
 * stays harmless to its callers. The text and HTML getters share the store's line format and HTML
 * switch and set both before rendering, so neither depends on which getter ran before.
 */
#include "tessaryxml/log/logger.h"

#include <new>

namespace tessaryxml {

Logger::Logger() {
  try {
    store_ = std::make_unique<ActivityLog>();
  } catch (...) {
    store_.reset(); // a silent logger is still a usable one
  }
}

Logger::Logger(std::unique_ptr<ActivityLog> store) : store_(std::move(store)) {}

Logger::~Logger() = default;

void Logger::getXmlLog(StringBuffer& out) {
  if (!store_) return;
  store_->setHtml(false);
  store_->renderXml(out, false);
}

void Logger::getHtmlLog(StringBuffer& out) {
  if (!store_) return;
  // The format stays in the store afterwards, replacing the standard one until another getter sets
  // its own.
  store_->setLineFormat("_MESSAGE_<br>");
  store_->setHtml(true);
  store_->renderText(out);
}

void Logger::getTextLog(StringBuffer& out) {
  if (!store_) return;
  store_->setLineFormat("_MESSAGE_\r\n");
  store_->setHtml(false);
  store_->renderText(out);
}

bool Logger::addMessage(char level, const char* text) {
  if (!store_ || !text || !*text) return false;
  StringBuffer copy(text);
  store_->addMessage(level, copy.getString());
  return true;
}

bool Logger::logError(const char* text) {
  // Set before any check, so hadError() answers true even when the text is empty or there is no
  // store.
  hadError_ = true;
  return addMessage('E', text);
}

bool Logger::logInfo(const char* text) {
  return addMessage('I', text);
}

bool Logger::logDebug(const char* text) {
  return addMessage('D', text);
}

bool Logger::logXml(const char* text) {
  if (!store_) return false;
  store_->addDataItem("__xml__", text ? text : "");
  return true;
}

bool Logger::clearLog() {
  hadError_ = false;
  if (!store_) return false;
  store_->clearEntries();
  return true;
}

bool Logger::enterContext(const char* name, bool flag) {
  if (!store_ || !name || !*name) return false;
  store_->addContextStart(name, flag);
  return true;
}

bool Logger::leaveContext() {
  if (!store_) return false;
  store_->leaveContext();
  return true;
}

bool Logger::logData(const char* keyword, const char* value) {
  if (!store_ || !keyword) return false;
  StringBuffer key(keyword);
  key.trim();
  // Trimming comes first, so blanks it removes do not turn into underscores; "bad keyword" becomes
  // "bad_keyword".
  key.replaceChar(' ', '_');
  if (key.isEmpty()) return false;
  store_->addDataItem(key.getString(), value ? value : "");
  return true;
}

bool Logger::logDataInt(const char* keyword, int32_t value) {
  return logData(keyword, intToText(value));
}

// Unlike clearLog, this leaves hadError_ as it is.
bool Logger::clearEntries() {
  if (!store_) return false;
  store_->clearEntries();
  return true;
}

bool Logger::getErrorText(StringBuffer& out) {
  if (!store_) return false;
  store_->appendErrorText(out);
  return true;
}

bool Logger::saveXmlLog(bool withDates, const char* fileName) {
  return store_ && store_->saveXml(withDates, fileName);
}

void Logger::setOption(int32_t option) {
  if (store_) store_->setOption(option);
}

bool Logger::setLogName(const char* name) {
  if (!store_) return false;
  store_->setName(name);
  return true;
}

} // namespace tessaryxml
