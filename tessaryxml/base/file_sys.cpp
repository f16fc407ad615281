/*
 * Carries out file and folder work through POSIX calls and turns errno into log text. Whole-file
 * writes go through FileReplacement, which is constructed with a name, fed by write and settled by
 * finish; writeFile runs those steps in one call. openFileCreatingDirs tries openFileWithFallback,
 * has createDirectoryChain make the folders, then tries once more. The chain goes down one folder
 * handle at a time through createOneDirectoryAt. Because errno carries the reason for a failure,
 * it has to be read or saved before another call can change it.
 */
#include "tessaryxml/base/file_sys.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file/atomic_file.h"
#include "platform/com/bstr.h"
#include "tessaryxml/base/native_path.h"

namespace tessaryxml {
namespace {

void logSystemText(LogBase* log, int code, const char* prefix = nullptr) {
  if (!log) return;
  StringBuffer text(prefix);
  text.appendSystemMessage(code);
  log->logError(text.getString());
}

// Opens for reading as the file helpers do: directories cannot be opened as files, and a
// pipe without a writer does not keep the caller waiting.
int openForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // O_RDONLY alone opens a directory successfully, so the type is checked on the open handle.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    // Set after close, which may itself change errno; callers read it to report the reason.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

bool entryExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is missing still counts as an
  // entry.
  return lstat(path.c_str(), &st) == 0;
}

bool isDirectoryAt(int dirFd, const char* name) {
  struct stat st;
  // Flag 0 follows symbolic links, so a link to a folder passes as a folder.
  return fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// createOneDirectory inside an open folder; on success childFd receives the new folder's
// handle (when asked for).
int createOneDirectoryAt(int dirFd, const char* name, LogBase* log, int* childFd) {
  if (!name || !*name || std::strchr(name, '\\') || std::strchr(name, '/')) {
    if (log) {
      log->logInfo("Cannot set directory, bad path");
      log->logData("path", name ? name : "null");
    }
    return 0;
  }
  auto failed = [&] {
    // Saved first, since the logging calls below may overwrite errno.
    const int code = errno;
    if (log) {
      log->logError("Failed to create directory");
      log->logData("path", name);
    }
    logSystemText(log, code, "CreateDirectory: ");
    return 0;
  };
  // An existing folder counts as success. The second look after EEXIST covers a folder made by
  // someone else between the check and mkdirat, while a plain file of that name still fails.
  if (!isDirectoryAt(dirFd, name) && mkdirat(dirFd, name, 0777) != 0 &&
      !(errno == EEXIST && isDirectoryAt(dirFd, name)))
    return failed();
  if (childFd) {
    *childFd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*childFd < 0) return failed();
  }
  return 1;
}

// A path the system cannot take is refused before any folder of it is made.
bool pathFits(const std::string& path, LogBase* log) {
  // PATH_MAX counts the terminating null, so a path of exactly that length is already too long.
  if (path.size() < PATH_MAX) return true;
  logSystemText(log, ENAMETOOLONG);
  if (log) log->logData("path", path.c_str());
  return false;
}

FILE* openStream(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

} // namespace

int32_t FileSys::getFileSize(const char* fileName, LogBase* log) {
  const std::string path = nativePath(fileName);
  const int fd = openForReading(path);
  if (fd < 0) {
    logSystemText(log, errno);
    if (log) {
      log->logData("filename", fileName ? fileName : "");
      log->logError("Failed to open file");
    }
    return -1;
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  // When fstat succeeds, the only failure left is a size beyond int32_t, which sets no errno;
  // EFBIG stands in for it. A file of 2147483647 bytes still passes, one byte more gives -1.
  const int code = known ? EFBIG : errno;
  close(fd);
  if (!known || st.st_size > 0x7FFFFFFF) {
    logSystemText(log, code);
    if (log) {
      log->logData("filename", fileName ? fileName : "");
      log->logError("Failed to get file size");
    }
    return -1;
  }
  return static_cast<int32_t>(st.st_size);
}

bool FileSys::fileExists(const char* fileName, StringBuffer* reason) {
  const int fd = openForReading(nativePath(fileName));
  if (fd < 0) {
    if (reason) reason->appendLastError();
    return false;
  }
  close(fd);
  return true;
}

bool FileSys::deleteFile(const char* fileName, LogBase* log) {
  if (!fileName || !*fileName) {
    if (log) log->logError("Cannot delete file, filename is null or empty");
    return false;
  }
  StringBuffer reason;
  // Existence here means that the file opens for reading, so directories and unreadable files are
  // turned away before unlink is reached.
  if (!fileExists(fileName, &reason)) {
    if (log) {
      log->logData("delete_filename", fileName);
      log->logData("fail_reason", reason.getString());
      log->logInfo("Cannot delete file, file does not exist");
    }
    return false;
  }
  if (unlink(nativePath(fileName).c_str()) == 0) return true;
  const int code = errno;
  if (log) {
    log->logInfo("Cannot delete file");
    log->logData("delete_filename", fileName);
    StringBuffer text("DeleteFile: ");
    text.appendSystemMessage(code);
    log->logInfo(text.getString());
  }
  return false;
}

bool FileSys::makeUniqueFilePath(const char* wanted, const char* folder, StringBuffer& out) {
  StringBuffer dir(folder);
  const char last = dir.lastChar();
  if (last != '/' && last != '\\') dir.appendChar('/');
  StringBuffer name(wanted);
  if (!name.contains(".")) name.append(".tmp");
  // The name contains a dot by now, so strrchr cannot return null. The last dot splits it:
  // "a.b.txt" gives the stem "a.b" and the extension ".txt".
  const char* dot = std::strrchr(name.getString(), '.');
  const std::string stem(name.getString(), static_cast<size_t>(dot - name.getString()));
  const std::string extension(dot);

  out.clear();
  out.appendBuffer(dir);
  out.appendBuffer(name);
  char thread[16];
  std::snprintf(thread, sizeof thread, "%x", static_cast<unsigned>(gettid()));
  // Any directory entry, readable or not, makes a name taken: none is ever written over.
  for (int32_t k = 2; entryExists(nativePath(out.getString())); ++k) {
    out.clear();
    out.appendBuffer(dir);
    out.append(stem.c_str());
    out.append(thread);
    out.appendChar('_');
    out.appendInt(k);
    out.append(extension.c_str());
  }
  return true;
}

bool FileSys::getTempFilePath(const char* wanted, StringBuffer& out) {
  const char* tmp = std::getenv("TMPDIR");
  return makeUniqueFilePath(wanted, tmp && *tmp ? tmp : "/tmp", out);
}

FileReplacement::FileReplacement(const char* fileName) {
  // An empty name leaves replacement_ null; write and finish then return false, and finish logs
  // nothing.
  if (!fileName || !*fileName) return;
  name_ = fileName;
  replacement_ = std::make_unique<atomicfile::Replacement>(nativePath(fileName));
}

FileReplacement::FileReplacement(const char16_t* fileName) : byWideName_(true) {
  if (!fileName || !*fileName) return;
  const std::string name = com::toUtf8(fileName);
  replacement_ = std::make_unique<atomicfile::Replacement>(nativePath(name.c_str()));
}

// Defined here because the header only forward-declares atomicfile::Replacement, and unique_ptr
// needs the complete type to delete it.
FileReplacement::~FileReplacement() = default;

bool FileReplacement::writing() const {
  return replacement_ && replacement_->result().stage == atomicfile::Result::Writing;
}

bool FileReplacement::write(const void* data, size_t count) {
  if (!replacement_) return false;
  // Null data is passed on as an empty chunk, whatever count says.
  return replacement_->write(data ? std::string_view(static_cast<const char*>(data), count)
                                  : std::string_view());
}

bool FileReplacement::finish(LogBase* log) {
  if (!replacement_) return false;
  const atomicfile::Result written = replacement_->finish();
  if (written) return true;
  if (log && !byWideName_) log->logData("filename", name_.c_str());
  logSystemText(log, written.error);
  if (log)
    log->logError(written.stage == atomicfile::Result::NotStarted
                      ? "Failed to open/create file for writing"
                  : byWideName_ ? "Failed to write complete file (2)"
                                : "Failed to write complete file (1)");
  return false;
}

bool FileSys::writeFile(const char* fileName, const void* data, size_t count, LogBase* log) {
  FileReplacement file(fileName);
  // The result can be ignored because a failed write is remembered and makes finish return false.
  file.write(data, count);
  return file.finish(log);
}

bool FileSys::writeFile(const char16_t* fileName, const void* data, size_t count, LogBase* log) {
  FileReplacement file(fileName);
  file.write(data, count);
  return file.finish(log);
}

FileStream openFileWithFallback(const char* fileName, const char* mode) {
  if (!fileName || !mode) return nullptr;
  const std::string path = nativePath(fileName);
  // A stream on a pipe would wait for its other end: pipes are not the component's files.
  struct stat info;
  // stat follows links, so a link to a pipe is refused as well. This must come before the first
  // fopen, which could block.
  if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) return nullptr;
  if (FILE* f = openStream(path, mode)) return FileStream(f);

  if (std::strpbrk(mode, "wW")) {
    struct stat st;
    // lstat looks at the entry itself: a symbolic link to a folder is not a directory here and is
    // unlinked, leaving its target alone.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // An empty folder in the way goes like a file; one with files in it is never moved.
      if (rmdir(path.c_str()) != 0) return nullptr;
    } else if (unlink(path.c_str()) != 0 && entryExists(path)) {
      // The file cannot be deleted: move it out of the way instead.
      const size_t slash = path.rfind('/');
      const std::string bare = slash == std::string::npos ? path : path.substr(slash + 1);
      StringBuffer aside;
      FileSys::getTempFilePath(bare.c_str(), aside);
      // rename cannot cross file systems, so this fails when the temporary folder lies on another
      // one, and the file stays where it was.
      if (rename(path.c_str(), aside.getString()) != 0) return nullptr;
    }
    return FileStream(openStream(path, mode));
  }
  if (std::strpbrk(mode, "rR")) return nullptr;

  // Appending: clear a read-only mode and try again; put it back if that does not help.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || chmod(path.c_str(), st.st_mode | S_IWUSR) != 0)
    return nullptr;
  if (FILE* f = openStream(path, mode)) return FileStream(f);
  // Only the permission bits are put back; the mask drops the file type that st_mode also holds.
  chmod(path.c_str(), st.st_mode & 07777);
  return nullptr;
}

int createOneDirectory(const char* name, LogBase* log) {
  return createOneDirectoryAt(AT_FDCWD, name, log, nullptr);
}

int createDirectoryChain(const char* path, LogBase* log) {
  const std::string p = nativePath(path);
  struct stat st;
  // A path that already leads to a folder is done before the length check and without opening any
  // handle.
  if (!p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 1;
  if (!pathFits(p, log)) return 0;

  size_t at = 0;
  int dirFd = AT_FDCWD;
  if (!p.empty() && p[0] == '/') {
    dirFd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
      if (log) {
        log->logError("Failed to set directory to root directory");
        log->logData("directory", "/");
      }
      return 0;
    }
    at = 1;
  }
  int result = 1;
  while (at < p.size()) {
    size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    // "/a//b" starts at 1 and yields "a", then an empty piece between the two slashes, which is
    // skipped, then "b". A relative path starts at 0 from the current directory.
    const std::string piece = p.substr(at, end - at);
    at = end + 1;
    if (piece.empty()) continue;
    int child = -1;
    result = createOneDirectoryAt(dirFd, piece.c_str(), log, &child);
    // The parent handle is closed once the child is open, so at most two are held at a time.
    // AT_FDCWD is a marker, not a handle, and must not be closed.
    if (dirFd != AT_FDCWD) close(dirFd);
    dirFd = child;
    if (!result) break;
  }
  // AT_FDCWD and the -1 left by a failed step are both negative, so only a real handle is closed.
  if (dirFd >= 0) close(dirFd);
  return result;
}

FileStream openFileCreatingDirs(const char* path, const char* mode, LogBase* log) {
  if (FileStream f = openFileWithFallback(path, mode)) return f;
  const std::string p = nativePath(path);
  const size_t slash = p.rfind('/');
  // Without a slash there is no folder to create, so a second try would change nothing.
  if (slash == std::string::npos) return nullptr;
  if (!pathFits(p, log)) return nullptr;
  if (slash + 1 == p.size()) {
    if (log) log->logError("Failed to create file (B)");
    return nullptr;
  }
  // For "/a.txt" the slash is at 0 and the cut would leave an empty string, so the root is named
  // outright.
  const std::string folder = slash == 0 ? "/" : p.substr(0, slash);
  if (!createDirectoryChain(folder.c_str(), log)) {
    if (log) log->logError("Failed to create file (C)");
    return nullptr;
  }
  return openFileWithFallback(p.c_str(), mode);
}

} // namespace tessaryxml
