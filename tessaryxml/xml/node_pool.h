#pragma once

// The document tree's allocator: small blocks (nodes, attribute blocks, tags, short texts)
// come from 64 KiB slabs, one list of slabs per 16-byte size class; larger blocks come from
// the C allocator. The pool is module-wide, not per tree, so a node may move to another tree
// and a detached subtree may outlive the tree it came from: a block is freed where it lives,
// whichever tree it belongs to now. A slab whose blocks are all freed goes back to the system.
//
// Like the rest of the module's shared state (the tag table, the tree ids) the pool is used
// from one thread at a time. Under AddressSanitizer free blocks are poisoned, so a use after
// free is still caught; liveBlocks() lets tests check that a tree gave back every block.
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
};

extern SizeClass gClasses[];
extern int64_t gLiveBlocks;

} // namespace pool_detail

class NodePool {
public:
  // Blocks of up to this many bytes come from slabs.
  static constexpr size_t kMaxSlabBlock = 512;

  // Never null: memory that cannot be had throws std::bad_alloc.
  static void* allocate(size_t size) {
    using namespace pool_detail;
    if (size - 1 < kMaxSlabBlock) {
      SizeClass& c = gClasses[(size - 1) / kGranule];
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
          ++gLiveBlocks;
          return block;
        }
      }
    }
    return allocateSlow(size);
  }

  // size must be the size the block was allocated with. Only a slab that becomes listed or
  // empty takes the slow path.
  static void release(void* block, size_t size) noexcept {
    using namespace pool_detail;
    if (block && size - 1 < kMaxSlabBlock) {
      auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(kSlabSize - 1));
      // The current slab, or one already listed with free cells that keeps a live block.
      if (s == s->owner->current || (s->listed && s->live > 1)) {
        auto* cell = static_cast<FreeCell*>(block);
        cell->next = s->freeList;
        s->freeList = cell;
        TX_POISON(cell, s->owner->blockSize);
        --s->live;
        --gLiveBlocks;
        return;
      }
    }
    releaseSlow(block, size);
  }

  // Whole 64 KiB pages for the parse regions, from and back to the slabs' cache.
  static constexpr size_t kPageSize = pool_detail::kSlabSize;
  static void* takePage();
  static void givePage(void* page) noexcept;

  // Blocks allocated and not yet released, slab and large ones alike.
  static int64_t liveBlocks();
  // Slabs currently held from the system.
  static int64_t slabCount();

private:
  static void* allocateSlow(size_t size);
  static void releaseSlow(void* block, size_t size) noexcept;
};

} // namespace tessaryxml
