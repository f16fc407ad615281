// The forgiving reader over any bytes, then the writer and the reader again over what was
// written; and the same bytes through the input step that brings them to UTF-8 (byte-order
// marks, the declared encoding). A node chosen by the input moves from the first tree into
// the second, which must still write it as before once the first tree is gone. Checks that
// the trees hold together (links, counts, terminated contents) and that every pool block,
// parse region and tag goes back when they are deleted, which the leak checker cannot see
// for itself. The reader's work beyond its one pass (searches for missing ends, prolog
// copies) must stay within a few times the text's length on every input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/parse_engine.h"
#include "tessaryxml/xml/tag_table.h"
#include "tessaryxml/xml/tree_region.h"
#include "tessaryxml/xml/tree_walk.h"
#include "tessaryxml/xml/xml_reader.h"

using namespace tessaryxml;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// With indexes, every child is also reached by its index (which gives its parent an index
// of its own, so the tree is freed node by node).
void checkTree(const TreeNode* root, bool indexes = true) {
  if (!root) return;
  check(root->parent() == nullptr && root->root() == root);
  walkSubtree(root, [&](const TreeNode* n) {
    check(n->treeInfo() == root->treeInfo());
    check(n->contentText()[n->content().size()] == 0);
    int count = 0;
    const TreeNode* prev = nullptr;
    for (const TreeNode* c = n->firstChild(); c; c = c->nextSibling()) {
      check(c->parent() == n && c->previousSibling() == prev);
      if (indexes) check(n->childAt(count) == c);
      prev = c;
      ++count;
    }
    check(prev == n->lastChild() && count == n->numChildren());
  });
}

std::string written(const TreeNode* node) {
  StringBuffer text;
  node->serialize(text);
  return std::string(text.getString(), static_cast<size_t>(text.getSize()));
}

// The node at that place in document order, counting round.
TreeNode* nodeAt(TreeNode* root, size_t place) {
  size_t count = 0;
  walkSubtree(root, [&](const TreeNode*) { ++count; });
  size_t i = place % count;
  TreeNode* found = root;
  walkSubtree(root, [&](TreeNode* n) {
    if (i-- == 0) found = n;
  });
  return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocksBefore = NodePool::liveBlocks();
  const int64_t regionsBefore = TreeRegion::liveRegions();
  const size_t tagsBefore = TagTable::size();
  TreeNode* root = nullptr;
  {
    ParseEngine engine(data, size);
    parseXmlText(engine, nullptr, nullptr, &root);
    check(engine.extraWork() <= 5 * size);
  }
  checkTree(root);
  if (root) {
    StringBuffer text;
    root->serialize(text);
    TreeNode* again = nullptr;
    ParseEngine engine(text);
    parseXmlText(engine, nullptr, nullptr, &again);
    check(engine.extraWork() <= 5 * static_cast<size_t>(text.getSize()));
    checkTree(again, false);
    if (again) {
      StringBuffer second;
      again->serialize(second);
      // A node of the first tree (not its root) moves below the second tree's root and
      // outlives the first tree.
      TreeNode* moved = nodeAt(root, size > 0 ? data[size / 2] : 0);
      if (moved->parent()) {
        root->addRef(); // keeps the first tree while the node leaves it
        moved->detach();
        const std::string before = written(moved);
        check(again->attachChild(moved));
        root->release();
        root->deleteTree();
        root = nullptr;
        check(written(moved) == before);
        checkTree(again);
      }
      again->deleteTree();
    }
    if (root) root->deleteTree();
  }
  DataBuffer bytes;
  bytes.append(data, static_cast<uint32_t>(size));
  TreeNode* converted = nullptr;
  if (parseDataBuffer(bytes, nullptr, nullptr, &converted)) checkTree(converted, false);
  if (converted) converted->deleteTree();
  check(NodePool::liveBlocks() == blocksBefore);
  check(TreeRegion::liveRegions() == regionsBefore);
  check(TagTable::size() == tagsBefore);
  return 0;
}
