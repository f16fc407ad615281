#pragma once

// File helpers: sizes, existence, deletion, unique and temporary names, whole-file writes,
// and streams opened with fall-backs and with missing folders created on the way.
//
// File names are UTF-8; "/" and "\" both separate folders. Paths are used whole, however
// long: one the system cannot take fails with its message. Folder chains are created by
// walking folder handles, never by changing the process's current directory. Failures are
// reported through an optional LogBase.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/string_buffer.h"

namespace atomicfile {
class Replacement;
}

namespace tessaryxml {

struct FileCloser {
  void operator()(FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};
using FileStream = std::unique_ptr<FILE, FileCloser>;

class FileSys {
public:
  virtual ~FileSys() = default;

  // -1 on failure; files of 2 GiB and more are outside the 32-bit model and fail too.
  static int32_t getFileSize(const char* fileName, LogBase* log);
  // True when the file can be opened for reading; otherwise the reason is appended.
  static bool fileExists(const char* fileName, StringBuffer* reason);
  static bool deleteFile(const char* fileName, LogBase* log);
  // A path in the folder, named as wanted or, when that is taken, with the thread's
  // identifier and a counter before the extension. Always true.
  static bool makeUniqueFilePath(const char* wanted, const char* folder, StringBuffer& out);
  // makeUniqueFilePath in $TMPDIR, or /tmp.
  static bool getTempFilePath(const char* wanted, StringBuffer& out);
  // Replaces the file with the bytes; the old file stays as it was when the write fails.
  static bool writeFile(const char* fileName, const void* data, size_t count, LogBase* log);
  static bool writeFile(const char16_t* fileName, const void* data, size_t count, LogBase* log);
};

// FileSys::writeFile with the bytes given in chunks, for a writer that keeps none of them. A
// failed write ends it: later writes do nothing, and finish() logs what writeFile would have
// logged and answers false. Unfinished, the old file stays as it was.
class FileReplacement {
public:
  explicit FileReplacement(const char* fileName);
  explicit FileReplacement(const char16_t* fileName);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False once the file could not be made or a write failed.
  bool writing() const;
  bool write(const void* data, size_t count);
  bool finish(LogBase* log);

private:
  std::unique_ptr<atomicfile::Replacement> replacement_; // null for an empty name
  bool byWideName_ = false;
  std::string name_; // logged with a failure by a name that is not wide
};

// fopen with fall-backs: a file in the way of a write is deleted (or moved to the temporary
// folder); one that cannot be appended to loses its read-only mode. Logs nothing.
FileStream openFileWithFallback(const char* fileName, const char* mode);
// Creates one folder (a name without separators) in the current directory: 1 or 0.
int createOneDirectory(const char* name, LogBase* log);
// Creates every missing folder of the path: 1 or 0.
int createDirectoryChain(const char* path, LogBase* log);
// openFileWithFallback, creating the file's missing folders when the first try fails.
FileStream openFileCreatingDirs(const char* path, const char* mode, LogBase* log);

} // namespace tessaryxml
