#pragma once

// ActivityLog: the log store behind every Logger. It keeps entries in the order they were
// made, splits messages into lines, tracks nested contexts, builds the error text of a failed
// member when its context is left, and renders the log as text (driven by a line format),
// as HTML and as the XML document "TessaryLog".

#include <cstdint>

#include "tessaryxml/base/ext_ptr_array.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/log/log_entry.h"

namespace tessaryxml {

class ActivityLog {
public:
  ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;
  virtual ~ActivityLog();

  // level is 'E', 'I' or 'D'; the text is cut into one entry per non-empty line.
  void addMessage(char level, const char* text);
  void addContextStart(const char* name, bool flag);
  void leaveContext();
  void addDataItem(const char* keyword, const char* value);
  // Keeps the error text and the error flag.
  void clearEntries();

  void setLineFormat(const char* format) { lineFormat_.setString(format); }
  void setHtml(bool on) { html_ = on; }
  void setName(const char* name) { name_.setString(name); }
  void setOption(int32_t option) { option_ = option; }
  int32_t option() const { return option_; }
  bool errorFlag() const { return errorFlag_; }

  void appendErrorText(StringBuffer& out) const { out.appendBuffer(errorText_); }
  // Appends one line per shown entry; answers the number of entries.
  int32_t renderText(StringBuffer& out) const;
  void renderXml(StringBuffer& out, bool withDates) const;
  // Writes the XML form with its declaration and CR LF line ends.
  bool saveXml(bool withDates, const char* fileName) const;

  int32_t entryCount() const { return entries_.getSize(); }
  const LogEntry* entryAt(int32_t index) const { return entries_.elementAt(index); }

private:
  void expandLine(StringBuffer& out, const LogEntry& entry, const char* messageText) const;
  void buildErrorText(int32_t first);

  StringBuffer lineFormat_;
  ExtPtrArray<LogEntry> entries_;
  StringBuffer indent_;
  int32_t option_ = 15000;
  bool html_ = false;
  StringBuffer name_;
  StringBuffer errorText_;
  bool errorFlag_ = false;
};

} // namespace tessaryxml
