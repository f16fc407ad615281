#pragma once
// Fresh memory of many megabytes (a whole document's text, a parse's nodes) asked for in large
// pages where the system gives them, as it does for memory so marked: on a virtual machine a
// fault for every 4 KiB page cost more than writing the text into it. Such memory may also be
// filled in at once, and its unused end given back.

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

namespace large_pages_detail {
// The whole system pages inside [block, block + bytes), as a range that may be empty.
inline void innerPages(void* block, size_t bytes, uintptr_t* from, uintptr_t* to) {
  constexpr uintptr_t kPage = 4096;
  *from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  *to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
}
} // namespace large_pages_detail

// Has the system fill in the memory now, in one call, rather than fault by fault as it is
// first written: on a virtual machine whose host takes back what the guest freed a few seconds
// before, memory first written late in a long parse cost ten times what it cost at the start.
// A system without the call fills it in as before.
inline void fillInAtOnce(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  uintptr_t from, to;
  large_pages_detail::innerPages(block, bytes, &from, &to);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

// The memory of the whole system pages in the range goes back to the system; they read as
// zero when next touched. For the unused end of a block that stays allocated.
inline void giveBackPages(void* block, size_t bytes) {
  uintptr_t from, to;
  large_pages_detail::innerPages(block, bytes, &from, &to);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace tessaryxml
