#pragma once

// The document tree's allocator: small blocks (nodes, attribute blocks, tags, short texts)
// come from 64 KiB slabs, one list of slabs per 16-byte size class; larger blocks come from
// the C allocator. The pool is not per tree, so a node may move to another tree and a
// detached subtree may outlive the tree it came from: a block is freed where it lives,
// whichever tree it belongs to now. A slab whose blocks are all freed goes back to the system.
//
// Each thread has a pool of its own, in its ThreadHeap (thread_heap.h), so that threads
// with trees of their own never share a slab and need no lock. tActive is the pool the
// thread works in: its own, or, while it frees a tree whose thread has ended, that thread's.
// A block is always freed in the pool it came from (ThreadHeap sees to that for trees
// released on other threads). Under AddressSanitizer free blocks are poisoned, so a use
// after free is still caught; liveBlocks() lets tests check that a tree gave back every
// block.
//
// The common cases are inline: a block carved from the current slab of its class, and one
// given back to a slab that stays in use; a call per block showed in the profile of trees
// built node by node. The reader's nodes live in parse regions (TreeRegion), whose pages are
// slabs from the same cache.

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define TX_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TX_POOL_ASAN 1
#endif
#endif

#ifdef TX_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define TX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TX_POISON(p, n) ((void)(p), (void)(n))
#define TX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tessaryxml {

namespace pool_detail {

constexpr size_t kSlabSize = 64 * 1024;
constexpr size_t kGranule = 16;

struct FreeCell {
  FreeCell* next;
};

struct SizeClass;

// A slab starts with this header; its blocks follow, carved by a bump offset and recycled
// through a free list.
struct Slab {
  SizeClass* owner;
  Slab* prev;
  Slab* next;
  FreeCell* freeList;
  uint32_t live;
  uint32_t bump;
  bool listed; // in its class's list of slabs with free cells
};

struct SizeClass {
  uint32_t blockSize = 0;
  Slab* current = nullptr;
  Slab* partial = nullptr; // slabs other than current with free cells
  int64_t liveBlocks = 0;
};

constexpr size_t kMaxSlabBlock = 512;
constexpr size_t kClassCount = kMaxSlabBlock / kGranule;
// Emptied slabs wait in a thread's cache for reuse, up to this many, so that documents parsed
// one after the other do not map and unmap the same memory every time.
constexpr int kCachedSlabs = 1024;

struct PoolState {
  SizeClass classes[kClassCount];
  int64_t largeBlocks = 0;
  int64_t slabs = 0;
  // Cleared once the pool's thread has ended: nothing will be parsed there again.
  bool cachesSlabs = true;
  int cachedSlabs = 0;
  void* slabCache[kCachedSlabs];
};

// The pool this thread works in; null before its first tree.
inline constinit thread_local PoolState* tActive = nullptr;

} // namespace pool_detail

class NodePool {
public:
  // Blocks of up to this many bytes come from slabs.
  static constexpr size_t kMaxSlabBlock = pool_detail::kMaxSlabBlock;

  // Never null: memory that cannot be had throws std::bad_alloc.
  static void* allocate(size_t size) {
    using namespace pool_detail;
    PoolState* pool = tActive;
    if (pool && size - 1 < kMaxSlabBlock) {
      SizeClass& c = pool->classes[(size - 1) / kGranule];
      Slab* s = c.current;
      if (s) {
        void* block = nullptr;
        if (FreeCell* cell = s->freeList) {
          TX_UNPOISON(cell, c.blockSize);
          s->freeList = cell->next;
          block = cell;
        } else if (s->bump + c.blockSize <= kSlabSize) {
          block = reinterpret_cast<char*>(s) + s->bump;
          s->bump += c.blockSize;
          TX_UNPOISON(block, c.blockSize);
        }
        if (block) {
          ++s->live;
          ++c.liveBlocks;
          return block;
        }
      }
    }
    return allocateSlow(size);
  }

  // size must be the size the block was allocated with, and the thread must work in the
  // block's pool. Only a slab that becomes listed or empty takes the slow path.
  static void release(void* block, size_t size) noexcept {
    using namespace pool_detail;
    if (block && size - 1 < kMaxSlabBlock) {
      auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(kSlabSize - 1));
      // The current slab, or one already listed with free cells that keeps a live block.
      SizeClass* c = s->owner;
      if (s == c->current || (s->listed && s->live > 1)) {
        auto* cell = static_cast<FreeCell*>(block);
        cell->next = s->freeList;
        s->freeList = cell;
        TX_POISON(cell, c->blockSize);
        --s->live;
        --c->liveBlocks;
        return;
      }
    }
    releaseSlow(block, size);
  }

  // Whole 64 KiB pages for the parse regions, from and back to the slabs' cache.
  static constexpr size_t kPageSize = pool_detail::kSlabSize;
  static void* takePage();
  static void givePage(void* page) noexcept;

  // Blocks allocated and not yet released, slab and large ones alike, in this thread's pool.
  static int64_t liveBlocks();
  // Slabs this thread's pool currently holds from the system.
  static int64_t slabCount();

  // What a pool holds: for ThreadHeap, which decides when a pool can go.
  static int64_t liveBlocks(const pool_detail::PoolState& pool);
  // Gives the cached slabs back to the system; with cacheFromNowOn false, emptied slabs go
  // straight back from then on.
  static void dropCache(pool_detail::PoolState& pool, bool cacheFromNowOn) noexcept;
  // Gives back the memory of a pool without live blocks.
  static void freeEmpty(pool_detail::PoolState& pool) noexcept;

private:
  static void* allocateSlow(size_t size);
  static void releaseSlow(void* block, size_t size) noexcept;
};

} // namespace tessaryxml
