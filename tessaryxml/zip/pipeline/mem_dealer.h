#pragma once

// MemDealer: the one process-wide allocator through which the compression library
// allocates. Created on first use, kept until the module unloads.

#include <cstddef>

namespace tessaryxml {

class MemDealer {
public:
  static MemDealer& instance();
  // An uninitialised block, or null when memory cannot be had.
  void* allocate(size_t n);
  void release(void* block);
  virtual ~MemDealer() = default;

private:
  MemDealer() = default;
};

} // namespace tessaryxml
