#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {

class TreeNode;
class TreeRegion;

// The nodes of a subtree by where they live: how many in each region, and how many hold
// something of their own (pool nodes, and region nodes that took a tag, content, attributes
// or an index of their own).
struct NodeCensus {
  struct Use {
    TreeRegion* region;
    size_t nodes;
  };
  std::vector<Use> regions;
  size_t loose = 0;
  void addRegionNode(TreeRegion* region);
};

// The record every node of one tree points to. The root owns it; it owns the declaration
// node (a root of its own tree) and the prolog, and holds each region its nodes live in.
class TreeInfo : public TessaryObject {
public:
  // Takes the next tree id of the module; the first is 100.
  TreeInfo();
  TreeInfo(const TreeInfo&) = delete;
  TreeInfo& operator=(const TreeInfo&) = delete;
  ~TreeInfo() override;

  // Nodes coming into this tree from the census' regions, and nodes leaving it.
  void addNodes(const NodeCensus& census);
  void removeNodes(const NodeCensus& census) noexcept;
  // The reader's count of nodes in a region this tree already holds.
  size_t* regionNodes(TreeRegion* region);
  // No node holds anything of its own and no one else holds the regions: freeing the
  // regions frees the tree.
  bool freedWithRegions() const;
  // No one else holds the regions and they still count every node's tag: the regions take
  // the nodes' memory and tags with them, whatever the nodes hold of their own.
  bool regionsGoWithTree() const;

  TreeNode* root = nullptr;
  TreeNode* declaration = nullptr;
  StringBuffer* prolog = nullptr;
  uint32_t treeId;
  // The sum of the reference counts of the tree's nodes.
  int32_t refCount = 0;
  // Nodes that hold something of their own (NodeCensus::loose).
  size_t looseNodes = 0;
  std::vector<NodeCensus::Use> regions;
};

} // namespace tessaryxml
