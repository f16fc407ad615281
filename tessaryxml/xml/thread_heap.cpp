#include "tessaryxml/xml/thread_heap.h"

#include <cstdlib>
#include <utility>

#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {

// Ends the heap of its thread: a thread_local, whose destructor the C++ runtime runs when the
// thread ends, and which keeps the module loaded until then.
struct ThreadEnd {
  ThreadHeap* heap = nullptr;
  ~ThreadEnd() {
    if (heap) ThreadHeap::threadEnded(std::exchange(heap, nullptr));
  }
};

namespace {

std::atomic<int64_t> gLiveHeaps{0};
// A thread that comes back into the component from a destructor that runs after this one
// gets a heap that is never ended: its trees and cache stay until the process ends.
thread_local ThreadEnd tEnd;

void dropReference(TreeNode* node) noexcept {
  node->release();
  if (node->treeRefCount() == 0) node->deleteTree();
}

} // namespace

void ThreadHeap::destroy(ThreadHeap* heap) noexcept {
  gLiveHeaps.fetch_sub(1, std::memory_order_relaxed);
  delete heap;
}

ThreadHeap::~ThreadHeap() {
  NodePool::freeEmpty(*this);
  std::free(tags.slots);
  std::free(regions.freeIds);
  if (regions.byId != regions.none) std::free(regions.byId);
}

ThreadHeap& ThreadHeap::attach() {
  auto* heap = new ThreadHeap;
  gLiveHeaps.fetch_add(1, std::memory_order_relaxed);
  tEnd.heap = heap;
  pool_detail::tActive = heap;
  return *heap;
}

void ThreadHeap::threadEnded(ThreadHeap* heap) noexcept {
  std::unique_lock<std::mutex> lock(heap->lock_);
  for (TreeNode* node : heap->handedNodes_)
    dropReference(node);
  heap->handedNodes_ = {};
  heap->handed_.store(false, std::memory_order_relaxed);
  heap->ended_ = true;
  NodePool::dropCache(*heap, false);
  const bool empty = heap->empty();
  lock.unlock();
  pool_detail::tActive = nullptr;
  if (empty) destroy(heap);
}

void ThreadHeap::releaseHanded() noexcept {
  std::vector<TreeNode*> nodes;
  {
    std::lock_guard<std::mutex> lock(lock_);
    nodes.swap(handedNodes_);
    handed_.store(false, std::memory_order_relaxed);
  }
  for (TreeNode* node : nodes)
    dropReference(node);
}

void ThreadHeap::releaseReference(ThreadHeap* heap, TreeNode* node) noexcept {
  pool_detail::PoolState* active = pool_detail::tActive;
  if (heap == active) {
    dropReference(node);
    return;
  }
  std::unique_lock<std::mutex> lock(heap->lock_);
  if (!heap->ended_) {
    try {
      heap->handedNodes_.push_back(node);
    } catch (...) {
      // Without memory to hand it over the tree stays, rather than be freed on this thread.
      return;
    }
    heap->handed_.store(true, std::memory_order_release);
    return;
  }
  pool_detail::tActive = heap;
  dropReference(node);
  pool_detail::tActive = active;
  const bool empty = heap->empty();
  lock.unlock();
  // Nothing of the heap is left for another thread to reach.
  if (empty) destroy(heap);
}

bool ThreadHeap::empty() const {
  return NodePool::liveBlocks(*this) == 0 && regions.live == 0;
}

int64_t ThreadHeap::liveHeaps() {
  return gLiveHeaps.load(std::memory_order_relaxed);
}

} // namespace tessaryxml
