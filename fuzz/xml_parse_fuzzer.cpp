// The forgiving reader over any bytes, then the writer and the reader again over what was
// written; and the same bytes through the input step that brings them to UTF-8 (byte-order
// marks, the declared encoding). Checks that the trees hold together (links, counts,
// terminated contents) and that every pool block goes back when they are deleted, which the
// leak checker cannot see for itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/tree_walk.h"
#include "tessaryxml/xml/parse_engine.h"
#include "tessaryxml/xml/xml_reader.h"

using namespace tessaryxml;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkTree(const TreeNode* root) {
  if (!root) return;
  check(root->parent() == nullptr && root->root() == root);
  walkSubtree(root, [&](const TreeNode* n) {
    check(n->treeInfo() == root->treeInfo());
    check(n->contentText()[n->content().size()] == 0);
    int count = 0;
    const TreeNode* prev = nullptr;
    for (const TreeNode* c = n->firstChild(); c; c = c->nextSibling()) {
      check(c->parent() == n && c->previousSibling() == prev);
      check(n->childAt(count) == c);
      prev = c;
      ++count;
    }
    check(prev == n->lastChild() && count == n->numChildren());
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocksBefore = NodePool::liveBlocks();
  TreeNode* root = nullptr;
  {
    ParseEngine engine(data, size);
    parseXmlText(engine, nullptr, nullptr, &root);
  }
  checkTree(root);
  if (root) {
    StringBuffer text;
    root->serialize(text);
    TreeNode* again = nullptr;
    ParseEngine engine(text);
    parseXmlText(engine, nullptr, nullptr, &again);
    checkTree(again);
    if (again) {
      StringBuffer second;
      again->serialize(second);
      again->deleteTree();
    }
    root->deleteTree();
  }
  DataBuffer bytes;
  bytes.append(data, static_cast<uint32_t>(size));
  TreeNode* converted = nullptr;
  if (parseDataBuffer(bytes, nullptr, nullptr, &converted)) checkTree(converted);
  if (converted) converted->deleteTree();
  check(NodePool::liveBlocks() == blocksBefore);
  return 0;
}
