#include "platform/registry/hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/atomic_file/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_file.h"

namespace registry {
namespace fs = std::filesystem;

namespace {

// Holds an exclusive lock on "<file>.lock" for its lifetime.
class FileLock {
public:
  explicit FileLock(const std::string& file) {
    fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_); // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

int32_t errorFromErrno(int err) {
  switch (err) {
  case EACCES:
  case EPERM:
  case EROFS:
    return ERROR_ACCESS_DENIED;
  case ENOSPC:
  case EDQUOT:
    return ERROR_DISK_FULL;
  case ENOMEM:
    return ERROR_NOT_ENOUGH_MEMORY;
  default:
    return ERROR_CANTWRITE;
  }
}

bool readAll(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

} // namespace

void addStandardKeys(Key& root) {
  Key* software = root.ensureChild("Software");
  Key* classes = software->ensureChild("Classes");
  classes->ensureChild("CLSID");
  classes->ensureChild("Interface");
  classes->ensureChild("TypeLib");
}

Hive::Hive(std::string rootName, std::string path, bool readOnly)
    : rootName_(std::move(rootName)), path_(std::move(path)), readOnly_(readOnly) {}

Hive::~Hive() {
  if (heldFd_ >= 0) ::close(heldFd_);
}

// The file a link names, also before it exists: its lock and its writes
// must not change place once the file is made.
std::string Hive::targetPath() const {
  return atomicfile::finalTarget(path_);
}

bool Hive::writable() const {
  if (readOnly_) return false;
  const std::string target = targetPath();
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return false;
  // The folder must take the temporary file; the nearest existing ancestor
  // decides when the folder is still to be made.
  fs::path dir = fs::path(target).parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  while (!fs::exists(dir, ec)) {
    if (!dir.has_parent_path() || dir.parent_path() == dir) return false;
    dir = dir.parent_path();
  }
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

void Hive::resetToEmpty() {
  root_.children.clear();
  root_.values.clear();
  addStandardKeys(root_);
}

Hive::Identity Hive::identityOf(const struct stat& st) {
  Identity id;
  id.fileExists = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = static_cast<uint64_t>(st.st_size);
  id.mtimeSec = st.st_mtim.tv_sec;
  id.mtimeNsec = st.st_mtim.tv_nsec;
  return id;
}

void Hive::refresh() {
  struct stat st;
  const Identity now = ::stat(path_.c_str(), &st) == 0 ? identityOf(st) : Identity{};
  if (loaded_ && now == identity_) return;
  load();
}

void Hive::load() {
  if (heldFd_ >= 0) {
    ::close(heldFd_);
    heldFd_ = -1;
  }
  loaded_ = true;
  damaged_ = false;
  unreadable_ = ERROR_SUCCESS;
  identity_ = Identity{};
  // Non-blocking, so a FIFO or device put in the file's place cannot hang us.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    resetToEmpty();
    return;
  }
  struct stat st;
  std::string text;
  int err = 0;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  } else if (!readAll(fd, text)) {
    err = errno;
  }
  if (err != 0) {
    setUnreadable(err, fd);
    return;
  }
  identity_ = identityOf(st);
  std::string error;
  if (!parseStoreFile(text, rootName_, root_, &error)) {
    setDamaged(error, fd);
    return;
  }
  heldFd_ = fd;
  addStandardKeys(root_);
}

// A file that is there but cannot be read is never written over: its content
// is unknown, not empty. Its identity is kept so the report is made once.
void Hive::setUnreadable(int err, int fd) {
  std::fprintf(stderr, "registry: cannot read %s: %s; using an empty store\n", path_.c_str(),
               err == EINVAL ? "not a regular file" : std::strerror(err));
  if (fd >= 0) ::close(fd);
  resetToEmpty();
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0) identity_ = identityOf(st);
  unreadable_ = errorFromErrno(err);
}

void Hive::setDamaged(const std::string& reason, int fd) {
  resetToEmpty();
  if (writable()) {
    // Move it aside only if it is still the file we read: another process
    // may have replaced it with a sound one meanwhile.
    std::optional<FileLock> lock;
    if (!lockHeld_) lock.emplace(targetPath());
    // "<file>.damaged", or "<file>.damaged.N" when earlier damaged copies are
    // still there: a copy that someone may yet mend is never overwritten.
    struct stat now;
    std::string kept;
    if (::stat(path_.c_str(), &now) == 0 && now.st_ino == identity_.inode &&
        now.st_dev == identity_.device &&
        !(kept = atomicfile::keepDamagedCopy(targetPath(), true)).empty()) {
      std::fprintf(stderr, "registry: %s is damaged (%s); kept as %s, starting empty\n",
                   path_.c_str(), reason.c_str(), kept.c_str());
      ::close(fd);
      identity_ = Identity{};
      return;
    }
  }
  std::fprintf(stderr, "registry: %s is damaged (%s); using an empty store\n", path_.c_str(),
               reason.c_str());
  // Keep the damaged file's identity so it is not reported on every call;
  // writes are refused while it cannot be moved aside.
  heldFd_ = fd;
  damaged_ = true;
}

int32_t Hive::modify(const std::function<int32_t(Key&)>& change) {
  if (!writable()) return ERROR_ACCESS_DENIED;
  const std::string target = targetPath();
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  FileLock lock(target);
  if (!lock.held()) return errorFromErrno(errno);
  lockHeld_ = true;
  if (unreadable_ != ERROR_SUCCESS) loaded_ = false; // a write tries reading once more
  refresh();
  lockHeld_ = false;
  // Neither a damaged file that could not be moved aside nor an unreadable
  // one is ever overwritten.
  if (damaged_) return ERROR_CANTWRITE;
  if (unreadable_ != ERROR_SUCCESS) return unreadable_;
  const int32_t rc = change(root_);
  if (rc != ERROR_SUCCESS) return rc;
  const int32_t written = writeFile();
  if (written != ERROR_SUCCESS) loaded_ = false; // the file still holds the old content
  return written;
}

int32_t Hive::writeFile() {
  const atomicfile::Result written = atomicfile::replace(path_, formatStoreFile(root_, rootName_));
  if (!written) return errorFromErrno(written.error);
  // Hold the new file so the next refresh sees our own write as current.
  if (heldFd_ >= 0) ::close(heldFd_);
  heldFd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (heldFd_ >= 0 && ::fstat(heldFd_, &st) == 0) {
    identity_ = identityOf(st);
  } else {
    loaded_ = false;
  }
  return ERROR_SUCCESS;
}

} // namespace registry
