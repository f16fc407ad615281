/*
 * Fills a temporary neighbour of the target and renames it into place, or writes straight into
 * targets that cannot be replaced that way. writeWholeFile lets resolveLinks find the real name
 * and stat tell its kind, then uses writeAll on the temporary file or passes the job to
 * writeInPlace. The order write, owner, mode, fsync, close, rename matters, because the rename
 * must expose only finished, flushed bytes. The cause of a failure travels in errno, so it is
 * saved before close or unlink can overwrite it.
 */
#include "tessaryxml/xml/safe_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaryxml {
namespace {

// The file a path finally names, following symbolic links (also dangling ones).
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) return current;
    // readlink does not end its result with a 0; the buffer held back one byte for it.
    target[n] = 0;
    if (target[0] == '/') {
      current = target;
    } else {
      // A relative target counts from the link's own folder: a/link pointing to ../b becomes
      // a/../b.
      const size_t slash = current.rfind('/');
      current =
          (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
  }
  return current;
}

bool writeAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t written = write(fd, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

WriteResult writeInPlace(const std::string& target, const void* data, size_t n) {
  // A pipe that nobody reads refuses at once instead of keeping the writer waiting.
  const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return WriteResult::CannotCreate;
  const int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode is for the open alone; left on, a full pipe would give EAGAIN, which
  // writeAll takes as a failure.
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool ok = writeAll(fd, data, n);
  int savedErrno = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  errno = savedErrno;
  return ok ? WriteResult::Written : WriteResult::CannotWrite;
}

} // namespace

WriteResult writeWholeFile(const char* path, const void* data, size_t n) {
  if (!path || !*path) {
    errno = ENOENT;
    return WriteResult::CannotCreate;
  }
  const std::string target = resolveLinks(path);
  struct stat old;
  const bool existed = stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return WriteResult::CannotCreate;
  }
  if (existed && !S_ISREG(old.st_mode)) return writeInPlace(target, data, n);

  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = target + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(attempt);
    // O_EXCL refuses a name already taken, so the loop moves on from, say, f.tmp412_0 to
    // f.tmp412_1.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      if (existed && (errno == EACCES || errno == EPERM || errno == EROFS))
        return writeInPlace(target, data, n);
      return WriteResult::CannotCreate;
    }
  }
  if (fd < 0) return WriteResult::CannotCreate;

  bool ok = writeAll(fd, data, n);
  if (ok && existed) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give the file away; the old permissions still apply below.
    }
    // The mode follows the owner because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    ok = fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && fsync(fd) == 0;
  int savedErrno = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    errno = savedErrno;
    return WriteResult::CannotWrite;
  }
  // Make the rename itself durable.
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return WriteResult::Written;
}

} // namespace tessaryxml
