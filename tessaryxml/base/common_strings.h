#pragma once

#include <mutex>

#include "tessaryxml/base/hash_map.h"

namespace tessaryxml {

// The module's table of shared tag texts: each distinct tag is held once, counted by its
// users. Shared buffers must never be changed in place. The table serves every thread: each
// call runs under the table's lock.
class CommonStrings {
public:
  CommonStrings() : map_(400) {}
  CommonStrings(const CommonStrings&) = delete;
  CommonStrings& operator=(const CommonStrings&) = delete;
  virtual ~CommonStrings() = default;

  // Adds one user of the text and answers the buffer every user shares.
  StringBuffer* intern(const char* text);
  // Drops one user; the last one removes the entry and its buffer.
  void release(const char* text);
  // Users of a text, 0 when absent.
  int32_t userCount(const char* text) const;

private:
  mutable std::mutex mutex_;
  HashMap map_;
};

// The single table, created on first use and kept until the module is unloaded.
CommonStrings& commonStrings();

} // namespace tessaryxml
