#pragma once
// The frame every member of the XML object runs in: what it does to the object's log at
// entry, on success and on failure, and how a failure becomes the thread's COM error
// information.
//
//   frame      at entry                      on failure
//   Logged     clear the log, open context   log inside the open context, report
//   LoggedKeep open context                  as Logged
//   Quiet      nothing                       clear the log, open context, log, report
//   QuietKeep  nothing                       open context (log kept), log, report
//
// The report takes the log's error text (built when the context is left) as the description
// of a COM error object and answers E_FAIL. Plain members (frame N) use no frame; the member
// boundary still keeps exceptions from crossing the interface (see guardPlain).

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/com/types.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/rich_error_info.h"

namespace tessaryxml {

enum class FrameKind { Logged, LoggedKeep, Quiet, QuietKeep };

// One data item of a failure: a keyword with a text or with a number.
struct LogItem {
  LogItem(const char* key, const char* value) : keyword(key), text(value) {}
  LogItem(const char* key, int32_t value) : keyword(key), number(value) {}
  const char* keyword;
  const char* text = nullptr;
  int32_t number = 0;
};

class MemberFrame {
public:
  MemberFrame(LogBase& log, RichErrorInfo& errors, FrameKind kind, const char* context);
  MemberFrame(const MemberFrame&) = delete;
  MemberFrame& operator=(const MemberFrame&) = delete;

  LogBase& log() { return log_; }

  // Leaves an open context; S_OK.
  HRESULT succeed();
  // Logs the error and its data items inside the member's context (opened first in the
  // quiet frames) and leaves the context; no report.
  void logFailure(const char* message, std::initializer_list<LogItem> items = {});
  // Logs an information entry and its data items inside an open context.
  void logInfo(const char* message, std::initializer_list<LogItem> items = {});
  // The failure report: the log's error text becomes the thread's error information. E_FAIL.
  HRESULT report();
  // logFailure and report. Never throws: a log that runs out of memory still answers E_FAIL.
  HRESULT fail(const char* message, std::initializer_list<LogItem> items = {}) noexcept;
  // Leaves the context and reports what the work logged already.
  HRESULT failAsLogged() noexcept;
  // Clears the log and opens the context again (a member's second attempt).
  void restart();

  // Runs the member's work; an exception is logged with the text and reported.
  template <class Work> HRESULT run(Work&& work, const char* unexpected = "Unexpected error.") {
    return runGuarded(std::forward<Work>(work), [&] { return fail(unexpected); });
  }
  // The same with the member's own handling of an exception.
  template <class Work, class OnException>
  HRESULT runGuarded(Work&& work, OnException&& onException) noexcept {
    try {
      return work();
    } catch (...) {
    }
    try {
      return onException();
    } catch (...) {
      // Logging itself ran out of memory: nothing more can be said.
      return E_OUTOFMEMORY;
    }
  }

private:
  void openContext();
  void logItems(std::initializer_list<LogItem> items);

  LogBase& log_;
  RichErrorInfo& errors_;
  FrameKind kind_;
  const char* context_;
  bool open_ = false;
};

// The boundary of a plain member: it logs nothing and reports nothing, but an exception
// (memory running out) must not cross the interface.
template <class Work> HRESULT guardPlain(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

} // namespace tessaryxml
