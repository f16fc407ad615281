#pragma once

// The memory of one parse: the text the reader read (contents stay in it), the nodes the
// reader made (carved in order from pages, never freed one by one) and how many of them
// carry each tag. The reader holds the region while it runs, and every tree with nodes in it
// holds it once (TreeInfo counts its nodes per region), so nodes may move between trees and
// a detached subtree keeps its region alive after its old tree is gone. A tree whose nodes
// hold nothing of their own, in regions that no one else holds, is freed by freeing those
// regions, without visiting its nodes: the tag counts give back the nodes' uses of their
// tags. Once a node of the region gives back its tag by itself, the counts are no longer
// exact and the region's trees are freed node by node.
//
// Pages are poisoned for AddressSanitizer until carved, and the nodes of a tree freed while
// their region lives on are poisoned again.

#include <cstddef>
#include <cstdint>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/thread_heap.h"

namespace tessaryxml {

struct TagName;

class TreeRegion {
public:
  // Wide loads in the reader may look this far past the text's end; the padding is zero.
  static constexpr size_t kTextPadding = 64;

  // A region holding a copy of the bytes, with no users yet.
  static TreeRegion* create(const char* bytes, size_t count);
  // A region whose count bytes of text the caller writes (text()) before reading it.
  static TreeRegion* createForText(size_t count);
  // A region whose text is the block (from the C allocator, count bytes), taken over rather
  // than copied: a document read or converted into memory of its own is read where it lies.
  // The block is freed on failure too. Both throw std::bad_alloc.
  static TreeRegion* adoptText(void* block, size_t count);
  static void addUser(TreeRegion* region) { ++region->users_; }
  static void release(TreeRegion* region) noexcept {
    if (region && --region->users_ == 0) destroy(region);
  }
  size_t users() const { return users_; }

  // The region's number among the live ones of its thread's heap, never 0, so that a node
  // names its region in 32 bits; an id is given again once its region is gone.
  uint32_t id() const { return id_; }
  // The live region of an id in the heap the thread works in; null for 0.
  static TreeRegion* fromId(uint32_t id) { return ThreadHeap::currentIfAny()->regions.byId[id]; }

  // The text, followed by kTextPadding zero bytes.
  char* text() { return text_; }
  size_t size() const { return size_; }

  // bytes, rounded up to 8; lives as long as the region. Throws std::bad_alloc.
  void* allocate(size_t bytes) {
    bytes = (bytes + 7) & ~size_t{7};
    if (bytes <= static_cast<size_t>(limit_ - bump_)) {
      void* block = bump_;
      bump_ += bytes;
      // Nodes are written in order into memory that is cold: asking for it ahead keeps the
      // reader from waiting on every new cache line.
      __builtin_prefetch(bump_ + 2048, 1);
      TX_UNPOISON(block, bytes);
      return block;
    }
    return allocateSlow(bytes);
  }

  // Where a reader of length bytes of text, from the start, has read enough of a large text
  // to guess the memory of the rest of its nodes (planNodes); SIZE_MAX for a smaller text.
  static size_t planningPoint(size_t length) {
    return length >= kLargeText ? length / kPlanningShare : SIZE_MAX;
  }
  // The reader has read `read` bytes of its text and has `left` to go: the nodes of the rest,
  // guessed from those so far, are taken as the next page, filled in by the system at once
  // while the parse is young. A guess too small leaves the rest to ordinary pages; one too
  // large filled in memory for nothing, which goes back at the end (giveBackUnused).
  void planNodes(size_t read, size_t left) noexcept;
  // The parse is over: the open page's memory past its last node goes back to the system.
  void giveBackUnused() noexcept;

  // Room for that many more tag counts. Throws std::bad_alloc.
  void reserveTags(size_t more);
  // nodes more nodes of the region carry a use each of the tag; room for the count must have
  // been reserved.
  void countTag(TagName* name, size_t nodes) noexcept {
    if (tagCount_ < tagCapacity_) tags_[tagCount_++] = TagCount{name, nodes};
  }
  // A node of the region gave back or exchanged its tag by itself.
  void forgetTagCounts() { tagsExact_ = false; }
  bool tagCountsExact() const { return tagsExact_; }

  // The pages holding the region's nodes, and their bytes.
  size_t pageCount() const;
  size_t pageBytes() const { return pageBytes_; }

  // Regions currently alive in this thread's heap.
  static int64_t liveRegions();

private:
  struct Page;

  // A text of this many bytes or more takes its nodes in large pages, planned from the first
  // 1/kPlanningShare of it.
  static constexpr size_t kLargeText = size_t{8} << 20;
  static constexpr size_t kPlanningShare = 32;

  TreeRegion() = default;
  static void destroy(TreeRegion* region) noexcept;
  void* allocateSlow(size_t bytes);
  // A page of size bytes: a pool page where that is a pool page's size. Throws std::bad_alloc.
  static Page* newPage(size_t size);
  // A page of size bytes from the C allocator; null where there is no such memory.
  static Page* ownPage(size_t size) noexcept;

  static TreeRegion* withText(void* memory, char* text, size_t count);

  size_t users_ = 0;
  size_t size_ = 0;
  char* text_ = nullptr;
  bool ownBlock_ = false; // the text is a block of its own, freed with the region
  uint32_t id_ = 0;
  char* bump_ = nullptr;
  char* limit_ = nullptr;
  Page* pages_ = nullptr;
  size_t pageBytes_ = 0;   // kept as pages come, so that sizing the next one walks none
  size_t plannedPage_ = 0; // the next page's size, by planNodes; 0: sized as usual
  struct TagCount {
    TagName* name;
    size_t nodes;
  };
  TagCount* tags_ = nullptr;
  size_t tagCount_ = 0;
  size_t tagCapacity_ = 0;
  bool tagsExact_ = true;
};

} // namespace tessaryxml
