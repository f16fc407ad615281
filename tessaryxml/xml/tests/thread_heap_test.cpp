// Trees on several threads: each thread's pool, tag table and regions are its own, and a
// tree released on another thread goes back to the heap it lives in.

#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tessaryxml/xml/tag_table.h"
#include "tessaryxml/xml/thread_heap.h"
#include "tessaryxml/xml/tree_node.h"
#include "tessaryxml/xml/tree_region.h"
#include "tessaryxml/xml/xml_reader.h"

namespace tessaryxml {
namespace {

// A parsed document with a node of the program's own added, referenced once, as an object
// standing on it holds it.
TreeNode* referencedDocument(const std::string& tag) {
  const std::string text = "<" + tag + " a=\"1\"><x>one</x><y>two</y></" + tag + ">";
  TreeNode* root = nullptr;
  EXPECT_TRUE(parseBytes(text.data(), text.size(), nullptr, &root));
  newChildNode(root, "added")->setContent("three");
  root->addRef();
  return root;
}

// What this thread's heap holds.
struct HeapUse {
  int64_t blocks = NodePool::liveBlocks();
  int64_t regions = TreeRegion::liveRegions();
  uint32_t tagUsers(const char* tag) const { return TagTable::userCount(tag); }
};

// Runs work on a thread of its own and waits for it to end.
template <class Work> void onThread(Work work) {
  std::thread(work).join();
}

TEST(ThreadHeap, ThreadsHaveTablesAndPoolsOfTheirOwn) {
  TreeNode* mine = referencedDocument("shared");
  const HeapUse here;
  ASSERT_EQ(here.tagUsers("shared"), 1u);
  onThread([] {
    // Nothing of the main thread's trees is seen here, and nothing of this thread's there.
    EXPECT_EQ(TagTable::userCount("shared"), 0u);
    EXPECT_EQ(NodePool::liveBlocks(), 0);
    TreeNode* theirs = referencedDocument("shared");
    EXPECT_EQ(TagTable::userCount("shared"), 1u);
    EXPECT_EQ(TreeRegion::liveRegions(), 1);
    ThreadHeap::releaseReference(ThreadHeap::currentIfAny(), theirs);
    EXPECT_EQ(TagTable::userCount("shared"), 0u);
    EXPECT_EQ(NodePool::liveBlocks(), 0);
    EXPECT_EQ(TreeRegion::liveRegions(), 0);
  });
  EXPECT_EQ(NodePool::liveBlocks(), here.blocks);
  EXPECT_EQ(TagTable::userCount("shared"), 1u);
  ThreadHeap::releaseReference(ThreadHeap::currentIfAny(), mine);
  EXPECT_EQ(TagTable::userCount("shared"), 0u);
}

TEST(ThreadHeap, ReleaseOnAnotherThreadIsDoneByTheTreesThread) {
  std::promise<std::pair<ThreadHeap*, TreeNode*>> made;
  std::promise<void> released;
  std::promise<HeapUse> before, after;
  std::promise<HeapUse> atStart;
  std::thread owner([&] {
    const HeapUse start;
    TreeNode* root = referencedDocument("owned");
    made.set_value({ThreadHeap::currentIfAny(), root});
    released.get_future().wait();
    // Handed back, not yet let go of: the tree is whole until this thread takes it.
    before.set_value(HeapUse());
    EXPECT_EQ(TagTable::userCount("owned"), 1u);
    EXPECT_EQ(root->firstChild()->content(), "one");
    ThreadHeap::takeHandedReferences();
    after.set_value(HeapUse());
    atStart.set_value(start);
  });
  const auto [heap, root] = made.get_future().get();
  ThreadHeap::releaseReference(heap, root);
  released.set_value();
  const HeapUse start = atStart.get_future().get();
  const HeapUse held = before.get_future().get();
  const HeapUse freed = after.get_future().get();
  owner.join();
  EXPECT_GT(held.blocks, start.blocks);
  EXPECT_EQ(held.regions, start.regions + 1);
  EXPECT_EQ(freed.blocks, start.blocks);
  EXPECT_EQ(freed.regions, start.regions);
}

TEST(ThreadHeap, TreesOutliveTheirThreadAndTheHeapGoesWithTheLast) {
  const int64_t heaps = ThreadHeap::liveHeaps();
  // A thread that ends with nothing alive takes its heap with it.
  onThread(
      [] { ThreadHeap::releaseReference(ThreadHeap::currentIfAny(), referencedDocument("t")); });
  EXPECT_EQ(ThreadHeap::liveHeaps(), heaps);

  ThreadHeap* heap = nullptr;
  TreeNode* first = nullptr;
  TreeNode* second = nullptr;
  onThread([&] {
    first = referencedDocument("first");
    second = referencedDocument("second");
    // Referenced twice: released once here, once elsewhere after the thread has gone.
    first->addRef();
    heap = ThreadHeap::currentIfAny();
    ThreadHeap::releaseReference(heap, first);
  });
  EXPECT_EQ(ThreadHeap::liveHeaps(), heaps + 1);
  // The ended thread's tables are not this thread's: the names are not seen here.
  EXPECT_EQ(TagTable::userCount("first"), 0u);
  std::thread([&] { ThreadHeap::releaseReference(heap, first); }).join();
  EXPECT_EQ(ThreadHeap::liveHeaps(), heaps + 1);
  ThreadHeap::releaseReference(heap, second);
  EXPECT_EQ(ThreadHeap::liveHeaps(), heaps);
}

} // namespace
} // namespace tessaryxml
