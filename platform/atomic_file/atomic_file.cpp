// Replacing a file by a temporary file renamed over it. The rename is what
// makes the change whole: until it happens the old file is untouched, and
// after it the new one is complete and flushed. What remains to get right is
// around it: which file a link means, whose file it is and who may write it,
// what permissions the new one gets, and what a killed save leaves behind.
//
// A temporary file carries its writer's process id and is locked while the
// writer lives, so a later save can tell a leftover from a save still at work
// (in this process, in another one, or in another process namespace).

#include "platform/atomic_file/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

namespace atomicfile {
namespace {

constexpr int kMostLinks = 40;       // as the system follows them
constexpr size_t kLongestName = 255; // bytes of one name in a folder
constexpr size_t kTagLength = 6;     // the random part of a temporary name
constexpr size_t kLongestPid = 10;   // digits of a process id
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr int kMostDamagedCopies = 1000;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The file a path finally names, following symbolic links (dangling ones too).
bool resolveLinks(const std::string& path, std::string& target, int& error) {
  target = path;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(target.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
      error = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    const std::string link(buffer, static_cast<size_t>(n));
    if (link[0] == '/') {
      target = link;
    } else {
      const size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  error = ELOOP;
  return false;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string randomTag() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
               (static_cast<uint64_t>(getpid()) << 40) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string tag;
  for (size_t i = 0; i < kTagLength; ++i, x /= 62)
    tag += kDigits[x % 62];
  return tag;
}

bool isTag(std::string_view s) {
  if (s.size() != kTagLength) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The process id of a temporary file's name after the prefix ("<pid>-<tag>"),
// or 0 when the name is not of that form.
pid_t writerOf(std::string_view rest) {
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > kLongestPid) return 0;
  if (!isTag(rest.substr(dash + 1))) return 0;
  long long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of this prefix whose writer is gone: its
// process no longer runs and nobody holds the file's lock.
void removeLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const pid_t writer = writerOf(name.substr(prefix.size()));
    if (writer == 0 || kill(writer, 0) == 0 || errno != ESRCH) continue;
    const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirFd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// A copy of the file's bytes under a name nobody has taken, where the file
// system has no second names for a file.
bool copyExclusively(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  const int out = fstat(in, &st) == 0 && S_ISREG(st.st_mode)
                      ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0666)
                      : -1;
  if (out < 0) {
    const int error = errno;
    close(in);
    errno = error;
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;)
    ok = n > 0 ? writeAll(out, std::string_view(buffer, static_cast<size_t>(n))) : errno == EINTR;
  const int error = ok ? 0 : errno;
  close(in);
  ok = fsync(out) == 0 && ok;
  ok = close(out) == 0 && ok;
  if (!ok) {
    unlink(to.c_str());
    errno = error ? error : EIO;
  }
  return ok;
}

Stamp stampOfTarget(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) return {};
  Stamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

} // namespace

FolderLock::FolderLock(const std::string& folder)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_); // and with it the lock
}

std::string Result::reason() const {
  if (stage == Changed) return "it was changed since it was read";
  return error ? std::strerror(error) : std::string();
}

Stamp stampOf(const std::string& path) {
  return stampOfTarget(finalTarget(path));
}

std::string finalTarget(const std::string& path) {
  std::string target;
  int error = 0;
  return resolveLinks(path, target, error) ? target : path;
}

std::string temporaryPrefix(const std::string& path) {
  const size_t room = kLongestName - 1 - kTemporaryMark.size() - kLongestPid - 1 - kTagLength;
  return "." + nameOf(path).substr(0, room) + std::string(kTemporaryMark);
}

Replacement::Replacement(const std::string& path, const Stamp* expected) {
  if (expected) expected_ = *expected;
  hasExpected_ = expected != nullptr;
  result_ = start(path);
}

Replacement::~Replacement() {
  abandon(result_.stage, result_.error);
}

Result Replacement::start(const std::string& path) {
  if (path.empty()) return {Result::NotStarted, ENOENT};
  int error = 0;
  if (!resolveLinks(path, target_, error)) return {Result::NotStarted, error};
  const std::string name = nameOf(target_);
  if (name.empty() || name == "." || name == "..") return {Result::NotStarted, EISDIR};
  if (hasExpected_ && stampOfTarget(target_) != expected_) return {Result::Changed, 0};

  struct stat old {};
  const bool existed = stat(target_.c_str(), &old) == 0;
  if (!existed && errno != ENOENT) return {Result::NotStarted, errno};
  if (existed) {
    if (S_ISDIR(old.st_mode)) return {Result::NotStarted, EISDIR};
    if (!S_ISREG(old.st_mode)) return startInPlace();
    // Read-only for everyone is read-only for root too, as the read-only mark
    // was on the system the program was designed for.
    if ((old.st_mode & 0222) == 0) return {Result::NotStarted, EACCES};
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      return {Result::NotStarted, errno};
  }

  folder_ = folderOf(target_);
  const std::string prefix = temporaryPrefix(target_);
  removeLeftovers(folder_, prefix);
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    temp_ = folder_ + "/" + prefix + std::to_string(getpid()) + "-" + randomTag();
    // The mode is filtered by the umask (or the folder's default ACL).
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      temp_.clear();
      return {Result::NotStarted, errno};
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    return {Result::NotStarted, EEXIST};
  }
  flock(fd_, LOCK_EX | LOCK_NB); // in use, for the leftover sweep of other processes

  if (existed) {
    // The file stays its owner's: one that cannot be given back is refused.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(fd_, old.st_uid, old.st_gid) != 0 && old.st_uid != geteuid())
      return abandon(Result::NotStarted, EPERM);
    if (fchmod(fd_, old.st_mode & 07777) != 0) return abandon(Result::NotStarted, errno);
  }
  return {Result::Writing};
}

// A pipe or a device has no contents to lose: it is written as it is. A pipe
// nobody reads refuses at once instead of keeping the writer waiting.
Result Replacement::startInPlace() {
  fd_ = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return {Result::NotStarted, errno};
  const int flags = fcntl(fd_, F_GETFL);
  if (flags != -1) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return {Result::Writing};
}

Result Replacement::abandon(Result::Stage stage, int error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  result_ = {stage, error};
  return result_;
}

bool Replacement::write(std::string_view bytes) {
  if (result_.stage != Result::Writing) return false;
  if (writeAll(fd_, bytes)) return true;
  abandon(Result::NotWritten, errno);
  return false;
}

Result Replacement::finish() {
  if (result_.stage != Result::Writing) return result_;
  if (temp_.empty()) {
    // Written in place.
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return abandon(Result::NotWritten, errno);
    result_ = {};
    return result_;
  }
  if (fsync(fd_) != 0 && errno != EINVAL) return abandon(Result::NotWritten, errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) return abandon(Result::NotWritten, errno);
  Result done;
  {
    // The last look and the rename, with no other careful writer between them.
    std::optional<FolderLock> lock;
    if (hasExpected_) {
      lock.emplace(folder_);
      if (stampOfTarget(target_) != expected_) return abandon(Result::Changed, 0);
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) return abandon(Result::NotWritten, errno);
    temp_.clear();
    done.stamp = stampOfTarget(target_);
  }
  // The rename itself made durable.
  const int dirFd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  result_ = done;
  return result_;
}

Result replace(const std::string& path, std::string_view bytes, const Stamp* expected) {
  Replacement replacement(path, expected);
  replacement.write(bytes);
  return replacement.finish();
}

std::string keepDamagedCopy(const std::string& path, bool moveAway) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return {};
  auto keptAs = [&](const std::string& copy) -> std::string {
    if (moveAway && unlink(path.c_str()) != 0) return {};
    return copy;
  };
  for (int n = 1; n <= kMostDamagedCopies; ++n) {
    const std::string copy = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    struct stat st {};
    if (lstat(copy.c_str(), &st) == 0) {
      if (st.st_dev == file.st_dev && st.st_ino == file.st_ino) return keptAs(copy);
      continue;
    }
    if (errno != ENOENT) return {};
    if (link(path.c_str(), copy.c_str()) == 0) return keptAs(copy);
    if (errno == EEXIST) continue;
    if (copyExclusively(path, copy)) return keptAs(copy);
    if (errno == EEXIST) continue;
    return {};
  }
  errno = EEXIST;
  return {};
}

} // namespace atomicfile
