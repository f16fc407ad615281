/*
 * Allocates, measures and frees BSTRs, each one malloc block holding a 32-bit byte length, the
 * text and a two-byte NUL. The three allocating calls meet in allocate, which returns a pointer
 * just past the length. Freeing and measuring step back over that prefix, so they work only on
 * pointers made here.
 */
#include "platform/com/bstr.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// Keeps the whole block, prefix and NUL included, within 32 bits.
constexpr size_t kMaxBytes = 0xFFFFFFFFu - kPrefix - sizeof(OLECHAR);

BSTR allocate(const void* bytes, size_t byteLength) {
  if (byteLength > kMaxBytes) return nullptr;
  char* block = static_cast<char*>(std::malloc(kPrefix + byteLength + sizeof(OLECHAR)));
  if (!block) return nullptr;
  // A string of many megabytes (a whole document) takes its memory in large pages where the
  // system gives them: a fault for every 4 KiB of fresh memory cost more than filling it.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  if (byteLength >= 2 * kLargePage) {
    // The start rounds up and the end down, so only whole large pages inside the block are
    // advised: a block at 3 MiB with 4 MiB of text gives 4 to 6 MiB.
    const uintptr_t from =
        (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + byteLength) & ~(kLargePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  const uint32_t prefix = static_cast<uint32_t>(byteLength);
  std::memcpy(block, &prefix, kPrefix);
  if (bytes) {
    std::memcpy(block + kPrefix, bytes, byteLength);
  } else {
    std::memset(block + kPrefix, 0, byteLength);
  }
  // Written bytewise because an odd byteLength leaves the NUL unaligned.
  block[kPrefix + byteLength] = 0;
  block[kPrefix + byteLength + 1] = 0;
  return reinterpret_cast<BSTR>(block + kPrefix);
}

} // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  size_t n = 0;
  while (psz[n])
    ++n;
  return allocate(psz, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT len) {
  if (len > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return allocate(psz, size_t{len} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len) {
  return allocate(psz, len);
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<char*>(bstr) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const char*>(bstr) - kPrefix, kPrefix);
  return prefix;
}

UINT SysStringLen(BSTR bstr) {
  // An odd last byte is not counted: 5 bytes are 2 characters.
  return SysStringByteLen(bstr) / sizeof(OLECHAR);
}

} // extern "C"
