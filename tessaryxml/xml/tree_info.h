#pragma once

#include <cstdint>

#include "tessaryxml/xml/string_buffer.h"
#include "tessaryxml/xml/tessary_object.h"

namespace tessaryxml {

class TreeNode;

// The record every node of one tree points to. The root owns it; it owns the declaration
// node (a root of its own tree) and the prolog.
class TreeInfo : public TessaryObject {
public:
  // Takes the next tree id of the module; the first is 100.
  TreeInfo();
  TreeInfo(const TreeInfo&) = delete;
  TreeInfo& operator=(const TreeInfo&) = delete;
  ~TreeInfo() override;

  TreeNode* root = nullptr;
  TreeNode* declaration = nullptr;
  StringBuffer* prolog = nullptr;
  uint32_t treeId;
  // The sum of the reference counts of the tree's nodes.
  int32_t refCount = 0;
};

} // namespace tessaryxml
