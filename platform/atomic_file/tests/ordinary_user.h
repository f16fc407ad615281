#pragma once
// For tests of file faults: running code as an ordinary user (root ignores
// permissions, so a test run as root drops to "nobody" in a child process),
// and a small file system to fill up.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace atomicfile::testing {

struct User {
  uid_t uid;
  gid_t gid;
};

// "nobody" when the process runs as root ({0, 0} when there is no such
// user), the process's own user otherwise.
inline User ordinaryUser() {
  if (geteuid() != 0) return {getuid(), getgid()};
  const passwd* nobody = getpwnam("nobody");
  return nobody ? User{nobody->pw_uid, nobody->pw_gid} : User{0, 0};
}

// Runs job in a child process as the ordinary user, under the umask given.
// The job's answer, or "child failed: ..." when the child could not become
// that user or did not finish.
inline std::string runAsOrdinaryUser(const std::function<std::string()>& job, mode_t mask = 022) {
  int fds[2];
  if (pipe(fds) != 0) return "child failed: no pipe";
  const User user = ordinaryUser();
  const pid_t child = fork();
  if (child < 0) return "child failed: no process";
  if (child == 0) {
    close(fds[0]);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
      _exit(3);
    if (geteuid() == 0) _exit(4); // still root: permissions would mean nothing
    umask(mask);
    const std::string answer = "answer:" + job();
    const bool sent =
        write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    _exit(sent ? 0 : 5);
  }
  close(fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.rfind("answer:", 0) != 0)
    return "child failed: status " + std::to_string(status);
  return answer.substr(7);
}

// Mounts a file system of `size` (such as "64k") at folder, seen by this
// process alone (it gets a mount namespace of its own the first time). Needs
// root; false with the reason otherwise.
inline bool mountSmallFileSystem(const std::string& folder, const std::string& size,
                                 std::string& why) {
  static bool own = false;
  if (!own) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      why = std::string("no mount namespace of our own (run as root): ") + std::strerror(errno);
      return false;
    }
    own = true;
  }
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) != 0) {
    why = std::string("cannot mount a small file system: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Fills the file system that holds folder to its last byte, with a file
// named "filler" there; false when what stopped the writes was not a full
// disk.
inline bool fillFileSystem(const std::string& folder) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  const bool full = errno == ENOSPC;
  close(fd);
  return full;
}

} // namespace atomicfile::testing
