#include "tessaryxml/xml/tree_info.h"

#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {
namespace {

// Module-wide and unguarded, like the tag table: trees are used from one thread at a time.
uint32_t gNextTreeId = 100;

} // namespace

TreeInfo::TreeInfo() : treeId(gNextTreeId++) {}

TreeInfo::~TreeInfo() {
  delete prolog;
  if (declaration) declaration->deleteTree();
}

} // namespace tessaryxml
