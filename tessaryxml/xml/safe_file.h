#pragma once

#include <cstddef>

namespace tessaryxml {

// Replaces the contents of a file without ever leaving it half written: the bytes go to a
// new file in the same folder, are flushed, and the new file is renamed over the old one.
// The new file keeps the old one's permissions, and a symbolic link is followed so that its
// target is replaced. On failure the old file is as it was, the temporary file is gone, and
// errno tells why; the answer is false.
//
// A target that is not a regular file (a device, a pipe) is written in place, and so is an
// existing file whose folder does not let a new file be made beside it.
enum class WriteResult { Written, CannotCreate, CannotWrite };
WriteResult writeWholeFile(const char* path, const void* data, size_t n);

inline bool replaceFileContents(const char* path, const void* data, size_t n) {
  return writeWholeFile(path, data, n) == WriteResult::Written;
}

} // namespace tessaryxml
