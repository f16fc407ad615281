#include "tessaryxml/xml/tree_region.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/sysinfo.h>

#include "tessaryxml/base/large_pages.h"
#include "tessaryxml/xml/tag_table.h"

namespace tessaryxml {
namespace {

// Pages are the pool's 64 KiB slabs, so emptied ones are reused by the next parse or the
// pool; a node larger than a page gets memory of its own. A small text's first page is
// sized to the text instead, so that many small documents kept at once stay small.
constexpr size_t kPageBytes = NodePool::kPageSize;
constexpr size_t kSmallestFirstPage = 512;
// Nodes take a few times the bytes of the text they were read from.
constexpr size_t kNodeBytesPerTextByte = 4;
// A large text's pages grow to the size of all before them, up to the largest, and take
// memory in large pages where the system gives them: in 64 KiB pages, a gigabyte's nodes
// took a fault for every 4 KiB, which cost more than reading the text.
constexpr size_t kLargestPage = size_t{32} << 20;
// A planned page is guessed this share too large, so that a text whose records vary a little
// still fits in it.
constexpr size_t kPlanMarginShare = 16;
// However dense the part read, the rest is planned at this many bytes of nodes per byte of
// text at most (short records with an attribute take 7), and at half the free memory.
constexpr size_t kMostPlannedPerTextByte = 8;
// The unused end of the open page goes back to the system from this size on.
constexpr size_t kGivenBackAtLeast = size_t{2} << 20;

uint32_t takeId(ThreadHeap::RegionIds& ids, TreeRegion* region) {
  size_t id;
  if (ids.freeCount > 0) {
    id = ids.freeIds[--ids.freeCount];
  } else {
    if (ids.idCount == ids.idCapacity) {
      const size_t capacity = std::max<size_t>(ids.idCapacity * 2, 64);
      if (capacity - 1 > UINT32_MAX) throw std::bad_alloc();
      auto* freeIds =
          static_cast<uint32_t*>(std::realloc(ids.freeIds, capacity * sizeof(uint32_t)));
      if (!freeIds) throw std::bad_alloc();
      ids.freeIds = freeIds;
      auto* table = static_cast<TreeRegion**>(std::malloc(capacity * sizeof(TreeRegion*)));
      if (!table) throw std::bad_alloc();
      std::memcpy(table, ids.byId, ids.idCount * sizeof(TreeRegion*));
      if (ids.byId != ids.none) std::free(ids.byId);
      ids.byId = table;
      ids.idCapacity = capacity;
    }
    id = ids.idCount++;
  }
  ids.byId[id] = region;
  return static_cast<uint32_t>(id);
}

void giveId(ThreadHeap::RegionIds& ids, uint32_t id) noexcept {
  ids.byId[id] = nullptr;
  ids.freeIds[ids.freeCount++] = id;
}

} // namespace

struct TreeRegion::Page {
  Page* next;
  size_t size; // bytes after the header
  bool pooled; // a pool page rather than memory of its own
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

TreeRegion* TreeRegion::withText(void* memory, char* text, size_t count) {
  ThreadHeap::RegionIds& ids = ThreadHeap::current().regions;
  auto* region = new (memory) TreeRegion;
  region->id_ = takeId(ids, region);
  region->size_ = count;
  region->text_ = text;
  std::memset(text + count, 0, kTextPadding);
  ++ids.live;
  return region;
}

TreeRegion* TreeRegion::createForText(size_t count) {
  if (count > SIZE_MAX - sizeof(TreeRegion) - kTextPadding) throw std::bad_alloc();
  void* memory = std::malloc(sizeof(TreeRegion) + count + kTextPadding);
  if (!memory) throw std::bad_alloc();
  adviseLargePages(memory, sizeof(TreeRegion) + count + kTextPadding);
  try {
    return withText(memory, static_cast<char*>(memory) + sizeof(TreeRegion), count);
  } catch (...) {
    std::free(memory);
    throw;
  }
}

TreeRegion* TreeRegion::create(const char* bytes, size_t count) {
  TreeRegion* region = createForText(count);
  if (count) std::memcpy(region->text(), bytes, count);
  return region;
}

TreeRegion* TreeRegion::adoptText(void* block, size_t count) {
  // Growing a large block by its padding moves no bytes: the allocator maps it anew.
  void* text =
      count <= SIZE_MAX - kTextPadding ? std::realloc(block, count + kTextPadding) : nullptr;
  if (!text) {
    std::free(block);
    throw std::bad_alloc();
  }
  void* memory = std::malloc(sizeof(TreeRegion));
  if (!memory) {
    std::free(text);
    throw std::bad_alloc();
  }
  try {
    TreeRegion* region = withText(memory, static_cast<char*>(text), count);
    region->ownBlock_ = true;
    return region;
  } catch (...) {
    std::free(memory);
    std::free(text);
    throw;
  }
}

void TreeRegion::destroy(TreeRegion* region) noexcept {
  // Nodes that are freed with the region give back their tags here.
  if (region->tagsExact_)
    for (size_t i = 0; i < region->tagCount_; ++i)
      TagTable::releaseUses(region->tags_[i].name, region->tags_[i].nodes);
  std::free(region->tags_);
  for (Page* page = region->pages_; page;) {
    Page* next = page->next;
    if (page->pooled) {
      NodePool::givePage(page);
    } else {
      TX_UNPOISON(page->bytes(), page->size);
      std::free(page);
    }
    page = next;
  }
  // A region exists, so the thread works in a heap: the region's.
  ThreadHeap::RegionIds& ids = ThreadHeap::currentIfAny()->regions;
  --ids.live;
  giveId(ids, region->id_);
  if (region->ownBlock_) std::free(region->text_);
  region->~TreeRegion();
  std::free(region);
}

void* TreeRegion::allocateSlow(size_t bytes) {
  constexpr size_t kPoolPageBytes = kPageBytes - sizeof(Page);
  size_t size = kPoolPageBytes;
  if (!pages_ && size_ < kPoolPageBytes / kNodeBytesPerTextByte)
    size = std::max(size_ * kNodeBytesPerTextByte, kSmallestFirstPage);
  if (size_ >= kLargeText) size = std::min(std::max(pageBytes(), size), kLargestPage);
  Page* page = nullptr;
  if (plannedPage_ >= bytes) {
    // The plan is a guess: where its memory is not to be had, pages are sized as usual.
    const size_t planned = plannedPage_;
    plannedPage_ = 0;
    page = ownPage(planned);
    if (page) {
      size = planned;
      fillInAtOnce(page, sizeof(Page) + size);
    }
  }
  // A node that does not fit a page gets one of its own; the current page stays open.
  const bool own = bytes > size;
  if (own) size = bytes;
  if (!page) page = newPage(size);
  page->next = pages_;
  page->size = size;
  page->pooled = size == kPoolPageBytes;
  pages_ = page;
  pageBytes_ += size;
  TX_POISON(page->bytes(), size);
  if (own) {
    TX_UNPOISON(page->bytes(), bytes);
    return page->bytes();
  }
  bump_ = page->bytes();
  limit_ = bump_ + size;
  return allocate(bytes);
}

TreeRegion::Page* TreeRegion::newPage(size_t size) {
  if (size == kPageBytes - sizeof(Page)) return static_cast<Page*>(NodePool::takePage());
  Page* page = ownPage(size);
  if (!page) throw std::bad_alloc();
  return page;
}

TreeRegion::Page* TreeRegion::ownPage(size_t size) noexcept {
  if (size > SIZE_MAX - sizeof(Page)) return nullptr;
  auto* page = static_cast<Page*>(std::malloc(sizeof(Page) + size));
  if (page) adviseLargePages(page, sizeof(Page) + size);
  return page;
}

void TreeRegion::planNodes(size_t read, size_t left) noexcept {
  if (read == 0) return;
  const size_t open = static_cast<size_t>(limit_ - bump_);
  const double carved = static_cast<double>(pageBytes_ - open);
  double guess = carved / static_cast<double>(read) * static_cast<double>(left);
  guess += guess / kPlanMarginShare;
  guess = std::min(guess, static_cast<double>(left) * kMostPlannedPerTextByte);
  struct sysinfo memory {};
  if (sysinfo(&memory) == 0)
    guess = std::min(guess, static_cast<double>(memory.freeram) * memory.mem_unit / 2);
  // What the open page still holds is taken first; ordinary pages serve a small rest.
  if (guess - static_cast<double>(open) <= static_cast<double>(kLargestPage) ||
      guess > static_cast<double>(SIZE_MAX / 2))
    return;
  plannedPage_ = static_cast<size_t>(guess) - open;
}

void TreeRegion::giveBackUnused() noexcept {
  // Pool pages are too small to be worth it, and are reused whole.
  const size_t open = static_cast<size_t>(limit_ - bump_);
  if (open >= kGivenBackAtLeast) giveBackPages(bump_, open);
}

size_t TreeRegion::pageCount() const {
  size_t count = 0;
  for (const Page* page = pages_; page; page = page->next)
    ++count;
  return count;
}

void TreeRegion::reserveTags(size_t more) {
  if (tagCapacity_ - tagCount_ >= more) return;
  const size_t capacity = std::max(tagCapacity_ * 2, tagCount_ + more);
  auto* tags = static_cast<TagCount*>(std::realloc(tags_, capacity * sizeof(TagCount)));
  if (!tags) throw std::bad_alloc();
  tags_ = tags;
  tagCapacity_ = capacity;
}

int64_t TreeRegion::liveRegions() {
  const ThreadHeap* heap = ThreadHeap::currentIfAny();
  return heap ? heap->regions.live : 0;
}

} // namespace tessaryxml
