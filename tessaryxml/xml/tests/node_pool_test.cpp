#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/xml/node_pool.h"

namespace tessaryxml {
namespace {

TEST(NodePool, BlocksKeepTheirBytesAndAllGoBack) {
  const int64_t liveBefore = NodePool::liveBlocks();
  const int64_t slabsBefore = NodePool::slabCount();
  struct Block {
    unsigned char* p;
    size_t size;
  };
  std::vector<Block> blocks;
  const size_t sizes[] = {1, 16, 17, 104, 512, 513, 4000};
  for (int i = 0; i < 20000; ++i) {
    const size_t size = sizes[i % 7];
    auto* p = static_cast<unsigned char*>(NodePool::allocate(size));
    std::memset(p, i & 0xFF, size);
    blocks.push_back({p, size});
  }
  EXPECT_EQ(NodePool::liveBlocks(), liveBefore + 20000);
  EXPECT_GT(NodePool::slabCount(), slabsBefore);
  // Free every other block, refill, and check nobody's bytes were overwritten.
  for (size_t i = 0; i < blocks.size(); i += 2)
    NodePool::release(blocks[i].p, blocks[i].size);
  for (size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].p = static_cast<unsigned char*>(NodePool::allocate(blocks[i].size));
    std::memset(blocks[i].p, static_cast<int>(i & 0xFF), blocks[i].size);
  }
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t k = 0; k < blocks[i].size; ++k)
      ASSERT_EQ(blocks[i].p[k], i & 0xFF);
  for (const Block& b : blocks)
    NodePool::release(b.p, b.size);
  EXPECT_EQ(NodePool::liveBlocks(), liveBefore);
  // Emptied slabs go back; each size class may keep the one it allocates from.
  EXPECT_LE(NodePool::slabCount(), slabsBefore + 6);
}

} // namespace
} // namespace tessaryxml
