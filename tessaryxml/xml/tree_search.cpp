// Breadth-first searches, the record walk and the sorts of the children.

#include <algorithm>
#include <cstring>
#include <vector>

#include "tessaryxml/base/text_match.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {
namespace {

// Finds nodes by tag, attribute or content below a start node, and reorders the children of one
// node. The tree searches share a single level-order walk that takes the test as a lambda; passing
// the last hit back as the after node continues a search. The sorts share one template that takes
// a key function and relinks the existing nodes, so no node is created or copied.
std::string_view textOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

// Level order from start: start, its children, then the grandchildren by parent and
// position, and so on. With an after node only the nodes that follow it are tested.
template <class Test>
TreeNode* searchLevelOrder(const TreeNode* start, const TreeNode* after, Test test) {
  // Nodes are never popped: head moves along the vector, which ends up holding each node reached
  // so far and its children.
  std::vector<const TreeNode*> queue{start};
  bool testing = after == nullptr;
  for (size_t head = 0; head < queue.size(); ++head) {
    const TreeNode* n = queue[head];
    if (testing) {
      if (test(n)) return const_cast<TreeNode*>(n);
    } else if (n == after) {
      // The after node itself is not tested. With A over B and C, and D under B, after = B leaves
      // C and D to test. An after node outside the subtree makes the search return null.
      testing = true;
    }
    // Children are queued even while testing is off, since a node ahead of the after node can have
    // descendants that follow it in level order.
    for (const TreeNode* c = n->firstChild(); c; c = c->nextSibling())
      queue.push_back(c);
  }
  return nullptr;
}

bool contentMatches(const TreeNode* n, const char* pattern) {
  return matchWildcardSafe(n->contentText(), pattern, true);
}

// Sort keys compare as C texts of unsigned bytes: up to the first 0 byte.
std::string_view sortKey(std::string_view text) {
  // An empty view may hold a null pointer, which memchr must not be given even for zero bytes.
  if (text.empty()) return {};
  const void* zero = std::memchr(text.data(), 0, text.size());
  return zero ? text.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text.data()))
              : text;
}

} // namespace

TreeNode* TreeNode::searchTag(const TreeNode* after, const char* tag) const {
  const TagMatch match(tag);
  if (!match.possible()) return nullptr;
  return searchLevelOrder(this, after,
                          [&](const TreeNode* n) { return match.matches(n->tagName()); });
}

TreeNode* TreeNode::searchTagWithAttr(const TreeNode* after, const char* tag, const char* attrName,
                                      const char* pattern) const {
  const TagMatch match(tag);
  if (!match.possible()) return nullptr;
  return searchLevelOrder(this, after, [&](const TreeNode* n) {
    return match.matches(n->tagName()) && n->hasAttrMatching(attrName, pattern);
  });
}

TreeNode* TreeNode::searchTagWithContent(const TreeNode* after, const char* tag,
                                         const char* pattern) const {
  if (!tag) return nullptr;
  const TagMatch match(tag);
  if (!match.possible()) return nullptr;
  return searchLevelOrder(this, after, [&](const TreeNode* n) {
    return match.matches(n->tagName()) && contentMatches(n, pattern);
  });
}

TreeNode* TreeNode::searchContent(const TreeNode* after, const char* pattern) const {
  return searchLevelOrder(this, after,
                          [&](const TreeNode* n) { return contentMatches(n, pattern); });
}

TreeNode* TreeNode::findNextRecord(const char* tag, const char* pattern) const {
  // The walk starts with this node itself, so a caller continuing after a hit must start from the
  // hit's next sibling.
  for (const TreeNode* n = this; n; n = n->next_) {
    const TreeNode* child = n->firstChildWithTag(tag);
    if (child && contentMatches(child, pattern)) return const_cast<TreeNode*>(n);
  }
  return nullptr;
}

template <class Key> void TreeNode::sortChildren(Key key, int ascending) {
  // Besides saving work, this guarantees that items is not empty when its front and the last prev
  // are used below.
  if (childCount_ < 2) return;
  struct Item {
    std::string_view key;
    TreeNode* node;
  };
  // Each key is taken once per child, not once per comparison.
  std::vector<Item> items;
  items.reserve(childCount_);
  for (TreeNode* c = firstChild_; c; c = c->next_)
    items.push_back({sortKey(key(c)), c});
  // Descending order swaps the comparison instead of reversing the result, so children with equal
  // keys keep their document order either way.
  if (ascending)
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
  else
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return b.key < a.key; });
  TreeNode* prev = nullptr;
  for (const Item& item : items) {
    item.node->prev_ = prev;
    if (prev) prev->next_ = item.node;
    prev = item.node;
  }
  // The new last child may still point to its old successor, which would turn the sibling chain
  // into a loop.
  prev->next_ = nullptr;
  firstChild_ = items.front().node;
  firstChild_->prev_ = prev; // the last child
  dropIndex();
}

void TreeNode::sortByTag(int ascending) {
  sortChildren([](const TreeNode* c) { return c->tagView(); }, ascending);
}

void TreeNode::sortByContent(int ascending) {
  sortChildren([](const TreeNode* c) { return c->content(); }, ascending);
}

void TreeNode::sortByAttribute(const char* name, int ascending) {
  const std::string_view n = textOf(name);
  sortChildren(
      [&](const TreeNode* c) {
        std::string_view v;
        // A child without the attribute sorts like one with an empty value: first when ascending,
        // last when descending.
        return c->attributes_.find(n, &v) ? v : std::string_view();
      },
      ascending);
}

void TreeNode::sortRecordsByContent(const char* tag, int ascending) {
  sortChildren(
      [&](const TreeNode* c) {
        const TreeNode* record = c->firstChildWithTag(tag);
        return record ? record->content() : std::string_view();
      },
      ascending);
}

void TreeNode::sortRecordsByAttribute(const char* tag, const char* name, int ascending) {
  const std::string_view n = textOf(name);
  sortChildren(
      [&](const TreeNode* c) {
        const TreeNode* record = c->firstChildWithTag(tag);
        std::string_view v;
        // A missing record and a missing attribute both give the empty key, so such children stay
        // in their existing order among themselves.
        return record && record->attributes_.find(n, &v) ? v : std::string_view();
      },
      ascending);
}

} // namespace tessaryxml
