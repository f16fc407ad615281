#pragma once

#include <cstdint>
#include <string>

namespace tessaryxml {

// A local time as the log records it.
struct LogTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// The local time now; tests may put a fixed clock in its place.
LogTime currentLogTime();
using LogClock = LogTime (*)();
// Null restores the system clock. Returns the clock that was in use.
LogClock setLogClock(LogClock clock);

// One record of an ActivityLog.
class LogEntry {
public:
  enum Kind : char { Message = 'M', ContextStart = 'C', ContextEnd = 'E', DataItem = 'D' };

  LogEntry(Kind k, char lvl, const char* t)
      : time(currentLogTime()), kind(k), level(lvl), text(t ? t : "") {}
  LogEntry(const LogEntry&) = delete;
  LogEntry& operator=(const LogEntry&) = delete;
  virtual ~LogEntry() = default;

  bool isMessage(char lvl) const { return kind == Message && level == lvl; }

  LogTime time;
  Kind kind;
  char level;          // 'E', 'I' or 'D' for messages, 0 otherwise
  std::string text;    // the message line, context name or data value
  std::string keyword; // data items only
  bool continuation = false;
  bool contextFlag = false;
};

} // namespace tessaryxml
