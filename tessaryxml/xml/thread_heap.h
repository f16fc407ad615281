#pragma once

// What the document trees of one thread share: the node pool, the tag table, the ids of the
// parse regions and the children indexes. Each thread that builds trees gets a heap of its
// own with its first tree, so threads with trees of their own never touch the same table and
// take no lock for it; a tree lives in the heap of the thread that made it, and all of it is
// used there.
//
// Objects may still be released on another thread (a client's clean-up thread, a smart
// pointer that goes elsewhere). Such a release is never done in the other thread's heap while
// that thread may be working in it: the reference is handed to the heap's thread, which lets
// go of it the next time it comes into the component (takeHandedReferences, at a point where
// no tree of its own is half changed), or when it ends. Once that thread has ended, the
// releasing thread does the work itself, in that heap, under the heap's lock, which only
// such threads take. A heap outlives its thread while trees of it live, and is freed with the
// last of them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tessaryxml/xml/node_pool.h"

namespace tessaryxml {

class TreeNode;
class TreeRegion;
struct TagName;

class ThreadHeap : public pool_detail::PoolState {
public:
  ThreadHeap(const ThreadHeap&) = delete;
  ThreadHeap& operator=(const ThreadHeap&) = delete;

  // The heap this thread works in, made on first use.
  static ThreadHeap& current() {
    pool_detail::PoolState* pool = pool_detail::tActive;
    return pool ? *static_cast<ThreadHeap*>(pool) : attach();
  }
  // The same, without making one; null before the thread's first tree.
  static ThreadHeap* currentIfAny() { return static_cast<ThreadHeap*>(pool_detail::tActive); }

  // Lets go of one reference an object held on the node, on whatever thread the object is
  // released: the node's tree is deleted with its last reference. heap is the heap the node
  // lives in (the heap current where the object was made).
  static void releaseReference(ThreadHeap* heap, TreeNode* node) noexcept;
  // Lets go of the references other threads handed to this thread's heap. Called where no
  // tree of this thread is in the middle of a change.
  static void takeHandedReferences() noexcept {
    ThreadHeap* heap = currentIfAny();
    if (heap && heap->handed_.load(std::memory_order_acquire)) heap->releaseHanded();
  }

  // Heaps alive in the module: those of running threads, and of ended ones whose trees live.
  static int64_t liveHeaps();

  // The tag table (TagTable): open addressing over a power-of-two array of slots.
  struct TagSlots {
    TagName** slots = nullptr;
    size_t mask = 0;
    size_t count = 0;
  };
  TagSlots tags;

  // The live parse regions by id (TreeRegion); slot 0 stays null. Given-back ids wait in a
  // list that always has room for every id, so that a region is destroyed without allocating.
  struct RegionIds {
    TreeRegion* none[1] = {nullptr};
    TreeRegion** byId = none;
    uint32_t* freeIds = nullptr;
    size_t freeCount = 0;
    size_t idCount = 1;
    size_t idCapacity = 1;
    int64_t live = 0;
  };
  RegionIds regions;

  // The children indexes of the nodes that have one (TreeNode::indexed_).
  std::unordered_map<const TreeNode*, std::vector<TreeNode*>> childIndexes;

private:
  ThreadHeap() = default;
  ~ThreadHeap();
  friend struct ThreadEnd;

  static ThreadHeap& attach();
  // The thread's end: what was handed over is let go of, and from then on the threads that
  // release trees of the heap work in it themselves.
  static void threadEnded(ThreadHeap* heap) noexcept;
  static void destroy(ThreadHeap* heap) noexcept;
  void releaseHanded() noexcept;
  // Nothing of a tree is left.
  bool empty() const;

  std::atomic<bool> handed_{false};
  // The fields below are guarded by lock_.
  std::mutex lock_;
  std::vector<TreeNode*> handedNodes_;
  bool ended_ = false;
};

} // namespace tessaryxml
