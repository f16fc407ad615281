/*
 * Carries a member's outcome into the object's log and, on failure, into the thread's error
 * information. The flag open_ records whether a context stands open, so openContext enters at most
 * one and succeed leaves it once. A failure passes through logFailure, which closes the context,
 * and then report, which reads the text that closing built.
 */
#include "tessaryxml/com/member_frame.h"

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

MemberFrame::MemberFrame(LogBase& log, RichErrorInfo& errors, FrameKind kind, const char* context)
    : log_(log), errors_(errors), kind_(kind), context_(context) {
  if (kind_ == FrameKind::Logged) log_.clearLog();
  if (kind_ == FrameKind::Logged || kind_ == FrameKind::LoggedKeep) {
    log_.enterContext(context_, true);
    open_ = true;
  }
}

void MemberFrame::openContext() {
  if (open_) return;
  // Only Quiet clears here: Logged did so at entry, and the Keep kinds must retain earlier
  // entries.
  if (kind_ == FrameKind::Quiet) log_.clearLog();
  log_.enterContext(context_, true);
  open_ = true;
}

void MemberFrame::restart() {
  log_.clearLog();
  log_.enterContext(context_, true);
  open_ = true;
}

HRESULT MemberFrame::succeed() {
  if (open_) {
    log_.leaveContext();
    open_ = false;
  }
  return S_OK;
}

void MemberFrame::logItems(std::initializer_list<LogItem> items) {
  for (const LogItem& item : items) {
    if (item.text) {
      log_.logData(item.keyword, item.text);
    } else {
      log_.logDataInt(item.keyword, item.number);
    }
  }
}

void MemberFrame::logFailure(const char* message, std::initializer_list<LogItem> items) {
  openContext();
  log_.logError(message);
  logItems(items);
  // Needed for its closing of the context, not its S_OK, which is dropped.
  succeed();
}

void MemberFrame::logInfo(const char* message, std::initializer_list<LogItem> items) {
  openContext();
  log_.logInfo(message);
  logItems(items);
}

HRESULT MemberFrame::fail(const char* message, std::initializer_list<LogItem> items) noexcept {
  try {
    logFailure(message, items);
    return report();
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT MemberFrame::failAsLogged() noexcept {
  try {
    succeed();
    return report();
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT MemberFrame::report() {
  StringBuffer text;
  log_.getErrorText(text);
  errors_.raise(text);
  return E_FAIL;
}

} // namespace tessaryxml
