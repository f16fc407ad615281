/*
 * Holds the slow paths of the pool and the life of its slabs. A new slab becomes its class's
 * current one; once exhausted and replaced it is on no list, until a release puts it on the
 * partial list, from which it can become current again. A slab other than the current one leaves
 * the pool when its last block is released, and its memory goes to the cache or back to the
 * system.
 */
#include "tessaryxml/xml/node_pool.h"

#include <cstdlib>
#include <new>

#include "tessaryxml/xml/thread_heap.h"

namespace tessaryxml {
namespace {

using namespace pool_detail;

// Rounded up to whole granules, so that the blocks after the header are aligned to 16 bytes.
constexpr size_t kHeaderSize = (sizeof(Slab) + kGranule - 1) / kGranule * kGranule;

// The pool a slow path works in: the thread's own is made by its first block.
PoolState& activePool() {
  return tActive ? *tActive : ThreadHeap::current();
}

void unlink(SizeClass& c, Slab* s) {
  if (s->prev)
    s->prev->next = s->next;
  else
    c.partial = s->next;
  if (s->next) s->next->prev = s->prev;
  s->prev = s->next = nullptr;
  s->listed = false;
}

void pushPartial(SizeClass& c, Slab* s) {
  s->prev = nullptr;
  s->next = c.partial;
  if (c.partial) c.partial->prev = s;
  c.partial = s;
  s->listed = true;
}

void* takeMemory(PoolState& pool) {
  // Memory aligned to its own size lets a release find the slab header by masking a block's
  // address.
  void* memory = pool.cachedSlabs > 0 ? pool.slabCache[--pool.cachedSlabs]
                                      : std::aligned_alloc(kSlabSize, kSlabSize);
  if (!memory) throw std::bad_alloc();
  TX_UNPOISON(memory, kSlabSize);
  return memory;
}

// The memory of an emptied slab or page: kept for reuse while the cache has room.
void giveMemory(PoolState& pool, void* memory) {
  if (pool.cachesSlabs && pool.cachedSlabs < kCachedSlabs) {
    TX_POISON(memory, kSlabSize);
    pool.slabCache[pool.cachedSlabs++] = memory;
    return;
  }
  TX_UNPOISON(memory, kSlabSize);
  std::free(memory);
}

Slab* newSlab(PoolState& pool, SizeClass& c) {
  void* memory = takeMemory(pool);
  auto* s = static_cast<Slab*>(memory);
  *s = Slab{&c, nullptr, nullptr, nullptr, 0, static_cast<uint32_t>(kHeaderSize), false};
  TX_POISON(static_cast<char*>(memory) + kHeaderSize, kSlabSize - kHeaderSize);
  ++pool.slabs;
  return s;
}

void freeSlab(PoolState& pool, Slab* s) {
  --pool.slabs;
  giveMemory(pool, s);
}

bool hasRoom(const Slab* s) {
  // Blocks of 512 bytes after a 48-byte header: 127 fit and bump ends at 65072, where another
  // would pass 65536.
  return s->freeList || s->bump + s->owner->blockSize <= kSlabSize;
}

// The slab must have room. Only its own live count rises here; the class's count is the caller's
// work.
void* carve(Slab* s) {
  void* block;
  const uint32_t size = s->owner->blockSize;
  if (s->freeList) {
    FreeCell* cell = s->freeList;
    // The freed cell is poisoned, so it is opened before its next pointer is read.
    TX_UNPOISON(cell, size);
    s->freeList = cell->next;
    block = cell;
  } else {
    block = reinterpret_cast<char*>(s) + s->bump;
    s->bump += size;
    TX_UNPOISON(block, size);
  }
  ++s->live;
  return block;
}

} // namespace

void* NodePool::allocateSlow(size_t size) {
  PoolState& pool = activePool();
  if (size == 0) size = 1;
  if (size > kMaxSlabBlock) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    ++pool.largeBlocks;
    return p;
  }
  // Size 40 gives index 2 and blocks of 48 bytes; 16 still falls in index 0, 17 in index 1.
  SizeClass& c = pool.classes[(size - 1) / kGranule];
  if (c.blockSize == 0) c.blockSize = static_cast<uint32_t>(((size - 1) / kGranule + 1) * kGranule);
  Slab* s = c.current;
  if (!s || !hasRoom(s)) {
    // The exhausted current slab is dropped from view until one of its blocks is freed.
    if (c.partial) {
      // A listed slab has a free cell, so it needs no check for room.
      s = c.partial;
      unlink(c, s);
    } else {
      s = newSlab(pool, c);
    }
    c.current = s;
  }
  ++c.liveBlocks;
  return carve(s);
}

// size must be the allocated one, as it alone decides between the C allocator and a slab.
void NodePool::releaseSlow(void* block, size_t size) noexcept {
  if (!block) return;
  // A block exists, so the thread works in a pool: the block's.
  PoolState& pool = *tActive;
  if (size == 0) size = 1;
  if (size > kMaxSlabBlock) {
    --pool.largeBlocks;
    std::free(block);
    return;
  }
  auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(kSlabSize - 1));
  SizeClass& c = *s->owner;
  auto* cell = static_cast<FreeCell*>(block);
  cell->next = s->freeList;
  s->freeList = cell;
  TX_POISON(cell, c.blockSize);
  --s->live;
  --c.liveBlocks;
  // The current slab stays even when empty, so taking and releasing one block in turn does not
  // make and free a slab each time.
  if (s == c.current) return;
  if (s->live == 0) {
    // Off the list first, or the list would lead into memory given away.
    if (s->listed) unlink(c, s);
    freeSlab(pool, s);
  } else if (!s->listed) {
    pushPartial(c, s);
  }
}

void* NodePool::takePage() {
  return takeMemory(activePool());
}

// The page goes to the pool the thread works in now. Pages do not count as slabs or live blocks.
void NodePool::givePage(void* page) noexcept {
  giveMemory(*tActive, page);
}

int64_t NodePool::liveBlocks(const PoolState& pool) {
  int64_t live = pool.largeBlocks;
  for (const SizeClass& c : pool.classes)
    live += c.liveBlocks;
  return live;
}

int64_t NodePool::liveBlocks() {
  return tActive ? liveBlocks(*tActive) : 0;
}

// Includes empty current slabs but not cached memory, which left the count when its slab was
// emptied.
int64_t NodePool::slabCount() {
  return tActive ? tActive->slabs : 0;
}

void NodePool::dropCache(PoolState& pool, bool cacheFromNowOn) noexcept {
  while (pool.cachedSlabs > 0) {
    void* memory = pool.slabCache[--pool.cachedSlabs];
    TX_UNPOISON(memory, kSlabSize);
    std::free(memory);
  }
  pool.cachesSlabs = cacheFromNowOn;
}

// The cache is dropped last because freeSlab may still put slabs into it.
void NodePool::freeEmpty(PoolState& pool) noexcept {
  // Without live blocks, a class keeps at most its current slab, empty.
  for (SizeClass& c : pool.classes) {
    if (c.current) freeSlab(pool, c.current);
    c.current = nullptr;
  }
  dropCache(pool, false);
}

} // namespace tessaryxml
