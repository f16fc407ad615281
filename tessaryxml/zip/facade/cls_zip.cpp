/*
 * Wraps an archive and its entries in objects that report failure by null or false plus a log
 * text, and keep exceptions from the archive calls inside. Both append members go through one
 * private method, which checks the arguments and returns a new handle on the added entry. The
 * archive owns the entries and a handle only points at one, so several handles may share an entry,
 * and its log and limit are set anew before use.
 */
#include "tessaryxml/zip/facade/cls_zip.h"

#include <new>

namespace tessaryxml {
namespace {

// Enters the member's log context and leaves it on every way out.
class LogContext {
public:
  LogContext(LogBase& log, const char* name) : log_(log) { log_.enterContext(name, true); }
  ~LogContext() { log_.leaveContext(); }
  LogContext(const LogContext&) = delete;
  LogContext& operator=(const LogContext&) = delete;

private:
  LogBase& log_;
};

} // namespace

ClsZip::ClsZip() : zip_(std::make_unique<TS_BuildZip>()) {}

ClsZip::~ClsZip() = default;

// Null is tested before the first character of the name is read. The exception text tells which
// public member failed, since both share this body.
ClsZipEntry* ClsZip::append(const char* name, const unsigned char* bytes, int32_t n,
                            bool compressed, const char* exceptionText) {
  try {
    if (!name) {
      log_.logError("null parameter");
      return nullptr;
    }
    if (n == 0) {
      log_.logError("Data length must be > 0");
      return nullptr;
    }
    if (!*name) {
      log_.logError("No filename was provided");
      return nullptr;
    }
    if (!zip_) zip_ = std::make_unique<TS_BuildZip>();
    TS_ZipEntry* entry = compressed ? zip_->addCompressedEntry(name, bytes, n, false)
                                    : zip_->addPlainEntry(name, bytes, n, false);
    return new ClsZipEntry(entry);
  } catch (...) {
    log_.logError(exceptionText);
    return nullptr;
  }
}

ClsZipEntry* ClsZip::AppendData(const char* name, const unsigned char* bytes, int32_t n) {
  // The log is cleared before the context is entered, so it holds this call alone. GetEntryByIndex
  // does not clear, and adds to what is there.
  log_.clearLog();
  LogContext context(log_, "AppendData");
  return append(name, bytes, n, false, "Unexpected exception E");
}

ClsZipEntry* ClsZip::AppendCompressed(const char* name, const DataBuffer& data) {
  log_.clearLog();
  LogContext context(log_, "AppendCompressed");
  // Lengths beyond the 32-bit signed model count as no data.
  const uint32_t size = data.getSize();
  // A size of 2147483648, one past INT32_MAX, is passed as 0, so append refuses it instead of
  // seeing a negative length.
  return append(name, data.data(), size > INT32_MAX ? 0 : static_cast<int32_t>(size), true,
                "Unexpected exception M");
}

ClsZipEntry* ClsZip::GetEntryByIndex(int32_t index) {
  LogContext context(log_, "GetEntryByIndex");
  try {
    if (!zip_) {
      log_.logError("No zip file has been opened.");
      return nullptr;
    }
    // Valid indexes run from 0 to count - 1; for an empty archive the logged max_index is -1.
    const int32_t count = zip_->entryCount();
    if (index < 0 || index >= count) {
      log_.logDataInt("index", index);
      log_.logDataInt("max_index", count - 1);
      log_.logError("Bad index");
      return nullptr;
    }
    TS_ZipEntry* entry = zip_->entryAt(index);
    if (!entry) {
      log_.logDataInt("index", index);
      log_.logError("No zip entry found at the given index");
      return nullptr;
    }
    return new ClsZipEntry(entry);
  } catch (...) {
    log_.logError("Unexpected exception U");
    return nullptr;
  }
}

// A null entry is allowed and gives a handle whose members answer "Object not initialized".
ClsZipEntry::ClsZipEntry(TS_ZipEntry* entry) : entry_(entry) {
  if (!entry_) return;
  entry_->attachObserver(this);
  entry_->setLog(&log_);
}

ClsZipEntry::~ClsZipEntry() {
  // The entry may live on in the archive and must not keep a pointer to this handle's log. If the
  // archive went first, subjectGone has already set entry_ to null.
  if (entry_) entry_->setLog(nullptr);
}

bool ClsZipEntry::Inflate(DataBuffer& out) {
  LogContext context(log_, "Inflate");
  // Reset before the early return, so a handle whose entry is gone does not repeat an older
  // answer.
  inflateLimitPassed_ = false;
  if (!entry_) {
    log_.logError("Object not initialized");
    return false;
  }
  // Another handle on the same entry may have put in its own log, or null on its deletion, since
  // this one was built. The limit is likewise stored in the shared entry, so it is handed over on
  // each call.
  entry_->setLog(&log_);
  entry_->inflateLimit = inflateLimit_;
  const bool inflated = entry_->getUncompressedData(out);
  inflateLimitPassed_ = entry_->inflateLimitPassed;
  if (inflated) return true;
  log_.logError("Invalid compressed data to inflate");
  log_.logData("zip_entry", entry_->name().getString());
  return false;
}

bool ClsZipEntry::Copy(DataBuffer& out) {
  LogContext context(log_, "Copy");
  if (!entry_) {
    log_.logError("Object not initialized");
    return false;
  }
  entry_->setLog(&log_);
  if (entry_->getCompressedData(out)) return true;
  log_.logError("Cannot copy compressed data");
  log_.logData("zip_entry", entry_->name().getString());
  return false;
}

} // namespace tessaryxml
