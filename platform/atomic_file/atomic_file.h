#pragma once
// The one way the program and the component replace a user's file, so that
// nothing is ever half written or silently given away:
//
//   - the bytes go to a temporary file beside the target, named
//     ".<name>.saving-<pid>-<tag>", are flushed, and the temporary file is
//     renamed over the target only when every byte is there; a temporary file
//     of that form left by a save that was killed is removed by the next save
//     of the same file;
//   - a symbolic link is followed, a dangling one too, so its target is what
//     gets written and the link stays;
//   - an existing file keeps its permissions, owner and group; a file the
//     caller may not write (it is read-only, for everyone alike, or it is
//     another user's) is refused with the system's reason;
//   - a new file gets 0666 less the umask, as any program's new file does;
//   - a target that is not a regular file (a device, a pipe) is written in
//     place: it holds nothing to lose;
//   - a folder that takes no new file, a full disk, any error: the target
//     stays as it was, no temporary file is left, and the answer says why.
//
// Damaged store files are kept beside themselves by the same library, under
// names that never replace an earlier copy.

#include <string>
#include <string_view>

namespace atomicfile {

struct Result {
  enum Stage {
    Written,    // the target holds the new bytes
    NotStarted, // nothing could be made: the target was refused or no file could be created
    NotWritten, // the bytes could not all be written, flushed or put in place
  };
  Stage stage = Written;
  int error = 0; // the system's error number when not written

  explicit operator bool() const { return stage == Written; }
  std::string reason() const; // the system's text for error
};

// Replaces the contents of the file at path with bytes, by the rule above.
Result replace(const std::string& path, std::string_view bytes);

// The start of the names of path's temporary files (".<name>.saving-").
std::string temporaryPrefix(const std::string& path);

// The file path finally names, symbolic links followed (a dangling one to the
// file it would make); path itself when a link cannot be followed.
std::string finalTarget(const std::string& path);

// Keeps the file at path as "<path>.damaged", or "<path>.damaged.2" and so on
// when earlier copies are there; a copy is never replaced, and a name that
// already is this file is taken again. moveAway: the file leaves path;
// otherwise it stays and the copy is a second name of it (or a copy of its
// bytes where the file system has no second names). The copy's name, or ""
// with errno set.
std::string keepDamagedCopy(const std::string& path, bool moveAway);

} // namespace atomicfile
