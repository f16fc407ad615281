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

#include <cstddef>
#include <cstdint>

namespace tessaryxml {

class NodePool {
public:
  // Blocks of up to this many bytes come from slabs.
  static constexpr size_t kMaxSlabBlock = 512;

  // Never null: memory that cannot be had throws std::bad_alloc.
  static void* allocate(size_t size);
  // size must be the size the block was allocated with.
  static void release(void* block, size_t size) noexcept;

  // Blocks allocated and not yet released, slab and large ones alike.
  static int64_t liveBlocks();
  // Slabs currently held from the system.
  static int64_t slabCount();
};

} // namespace tessaryxml
