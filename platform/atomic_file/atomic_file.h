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
//     stays as it was, no temporary file is left, and the answer says why;
//   - given the stamp of the file as the caller read or last wrote it, the
//     file is replaced only while it is still that file: a file another
//     program (or another copy of this one) changed meanwhile is left as it
//     is, and the answer says so.
//
// Damaged store files are kept beside themselves by the same library, under
// names that never replace an earlier copy.

#include <cstdint>
#include <string>
#include <string_view>

namespace atomicfile {

// What a file is at one moment: which file (a replace makes a new one), its
// size and the times its contents and its attributes last changed. A missing
// file has a stamp too, which says so.
struct Stamp {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0, changed = 0; // nanoseconds since the epoch
  bool operator==(const Stamp&) const = default;
};

// The stamp of the file path finally names, symbolic links followed.
Stamp stampOf(const std::string& path);

struct Result {
  enum Stage {
    Written,    // the target holds the new bytes
    NotStarted, // nothing could be made: the target was refused or no file could be created
    NotWritten, // the bytes could not all be written, flushed or put in place
    Changed,    // the target is not the file the caller knew: it was left as it is
    Writing,    // a Replacement under way: started, not yet finished
  };
  Stage stage = Written;
  int error = 0; // the system's error number when not written
  Stamp stamp;   // the new file's, when written

  explicit operator bool() const { return stage == Written; }
  std::string reason() const; // the system's text for error
};

// Replaces the contents of the file at path with bytes, by the rule above.
// With `expected`, only while the file is still the one of that stamp: the
// last look and the rename happen under a lock on the folder that every such
// replace takes, so of two writers that knew the same file one replaces it
// and the other is told it changed.
Result replace(const std::string& path, std::string_view bytes, const Stamp* expected = nullptr);

// The same replace with the bytes given in chunks, for a writer that makes them as it goes and
// keeps none of them. Each write either takes all its bytes or ends the replace, as does
// finish(); one left unfinished is abandoned when it goes: the target stays as it was and the
// temporary file goes.
class Replacement {
public:
  explicit Replacement(const std::string& path, const Stamp* expected = nullptr);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Writing while the chunks may come; otherwise why the replace ended.
  const Result& result() const { return result_; }
  bool write(std::string_view bytes);
  Result finish();

private:
  Result start(const std::string& path);
  Result startInPlace();
  Result abandon(Result::Stage stage, int error);

  std::string target_, folder_, temp_; // temp_ empty: none, or written in place
  Stamp expected_;
  bool hasExpected_ = false;
  int fd_ = -1;
  Result result_;
};

// An exclusive lock on a folder while it lives: the one replace takes for its
// last look at a stamp and its rename. Writers that read a file, merge their
// changes into it and write it back take it around all three. Where the
// folder cannot be opened there is no lock.
class FolderLock {
public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

private:
  int fd_;
};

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
