#pragma once
// A parsed tree that no object stands on yet: deleted when it goes out of scope unless an
// object took it, or while objects still stand on some of its nodes.

#include <utility>

#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {

class ParsedTree {
public:
  ParsedTree() = default;
  ParsedTree(const ParsedTree&) = delete;
  ParsedTree& operator=(const ParsedTree&) = delete;
  ~ParsedTree() {
    // Nodes swapped in from another tree may carry the references of their objects: such a
    // tree lives on until the last of those objects lets go.
    if (root_ && root_->treeRefCount() == 0) root_->deleteTree();
  }
  TreeNode** out() { return &root_; }
  TreeNode* get() const { return root_; }
  TreeNode* release() { return std::exchange(root_, nullptr); }

private:
  TreeNode* root_ = nullptr;
};

} // namespace tessaryxml
