#include "tessaryxml/xml/node_pool.h"

#include <cstdlib>
#include <new>

namespace tessaryxml {
namespace pool_detail {

SizeClass gClasses[NodePool::kMaxSlabBlock / kGranule];
int64_t gLiveBlocks = 0;

} // namespace pool_detail

namespace {

using namespace pool_detail;

constexpr size_t kHeaderSize = (sizeof(Slab) + kGranule - 1) / kGranule * kGranule;

int64_t gSlabs = 0;

// Emptied slabs wait here for reuse, up to a bound, so that documents parsed one after the
// other do not map and unmap the same memory every time.
constexpr int kCachedSlabs = 1024;
void* gSlabCache[kCachedSlabs];
int gCachedSlabs = 0;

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

void* takeMemory() {
  void* memory =
      gCachedSlabs > 0 ? gSlabCache[--gCachedSlabs] : std::aligned_alloc(kSlabSize, kSlabSize);
  if (!memory) throw std::bad_alloc();
  TX_UNPOISON(memory, kSlabSize);
  return memory;
}

// The memory of an emptied slab or page: kept for reuse while the cache has room.
void giveMemory(void* memory) {
  if (gCachedSlabs < kCachedSlabs) {
    TX_POISON(memory, kSlabSize);
    gSlabCache[gCachedSlabs++] = memory;
    return;
  }
  TX_UNPOISON(memory, kSlabSize);
  std::free(memory);
}

Slab* newSlab(SizeClass& c) {
  void* memory = takeMemory();
  auto* s = static_cast<Slab*>(memory);
  *s = Slab{&c, nullptr, nullptr, nullptr, 0, static_cast<uint32_t>(kHeaderSize), false};
  TX_POISON(static_cast<char*>(memory) + kHeaderSize, kSlabSize - kHeaderSize);
  ++gSlabs;
  return s;
}

void freeSlab(Slab* s) {
  --gSlabs;
  giveMemory(s);
}

bool hasRoom(const Slab* s) {
  return s->freeList || s->bump + s->owner->blockSize <= kSlabSize;
}

void* carve(Slab* s) {
  void* block;
  const uint32_t size = s->owner->blockSize;
  if (s->freeList) {
    FreeCell* cell = s->freeList;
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
  if (size == 0) size = 1;
  if (size > kMaxSlabBlock) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    ++gLiveBlocks;
    return p;
  }
  SizeClass& c = gClasses[(size - 1) / kGranule];
  if (c.blockSize == 0) c.blockSize = static_cast<uint32_t>(((size - 1) / kGranule + 1) * kGranule);
  Slab* s = c.current;
  if (!s || !hasRoom(s)) {
    // The exhausted current slab is dropped from view until one of its blocks is freed.
    if (c.partial) {
      s = c.partial;
      unlink(c, s);
    } else {
      s = newSlab(c);
    }
    c.current = s;
  }
  ++gLiveBlocks;
  return carve(s);
}

void NodePool::releaseSlow(void* block, size_t size) noexcept {
  if (!block) return;
  --gLiveBlocks;
  if (size == 0) size = 1;
  if (size > kMaxSlabBlock) {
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
  if (s == c.current) return;
  if (s->live == 0) {
    if (s->listed) unlink(c, s);
    freeSlab(s);
  } else if (!s->listed) {
    pushPartial(c, s);
  }
}

void* NodePool::takePage() {
  return takeMemory();
}

void NodePool::givePage(void* page) noexcept {
  giveMemory(page);
}

int64_t NodePool::liveBlocks() {
  return gLiveBlocks;
}

int64_t NodePool::slabCount() {
  return gSlabs;
}

} // namespace tessaryxml
