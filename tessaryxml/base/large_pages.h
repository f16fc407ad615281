#pragma once
// Fresh memory of many megabytes (a whole document's text) asked for in large pages where the
// system gives them, as it does for memory so marked: on a virtual machine a fault for every
// 4 KiB page cost more than writing the text into it.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace tessaryxml {

inline void adviseLargePages(void* block, size_t bytes) {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  if (bytes < 2 * kLargePage) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLargePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace tessaryxml
