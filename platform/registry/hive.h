#pragma once
// One scope of the registry kept in one text file. Other processes may write
// the same file at any time, so every change is made under an exclusive lock
// on "<file>.lock" against the file's latest content, written to a temporary
// file beside it, flushed, and renamed over the old file; readers notice a new
// file by its identity (device, inode, size, time) and load it again. The
// loaded file stays open, so its inode cannot be reused while we compare.

#include <cstdint>
#include <functional>
#include <string>

struct stat;

#include "platform/registry/key_tree.h"

namespace registry {

class Hive {
public:
  // rootName is the root as the file names it ("HKEY_CURRENT_USER").
  Hive(std::string rootName, std::string path, bool readOnly);
  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  const std::string& path() const { return path_; }
  bool readOnly() const { return readOnly_; }

  // Brings the tree up to date with the file.
  void refresh();
  Key& root() { return root_; }
  // True when changes can be written (the file, or the folder that will hold
  // it, is writable and the store was not made read-only).
  bool writable() const;

  // Runs change against the file's latest content under the lock and writes
  // the result. change answers a registry result code; on anything but
  // success nothing is written, and change must not have altered the tree.
  int32_t modify(const std::function<int32_t(Key&)>& change);

private:
  struct Identity {
    bool fileExists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const Identity&) const = default;
  };

  static Identity identityOf(const struct stat& st);
  void load();
  void resetToEmpty();
  void setDamaged(const std::string& reason, int fd);
  void setUnreadable(int err, int fd);
  int32_t writeFile();
  std::string targetPath() const;

  std::string rootName_;
  std::string path_;
  bool readOnly_;
  bool lockHeld_ = false;
  bool loaded_ = false;
  bool damaged_ = false;   // a damaged file is still in place
  int32_t unreadable_ = 0; // the write error while a file that is there cannot be read
  int heldFd_ = -1;        // the file whose content root_ holds
  Identity identity_;
  Key root_;
};

// Adds the keys a new store starts with (Software, Software\Classes ...).
void addStandardKeys(Key& root);

} // namespace registry
