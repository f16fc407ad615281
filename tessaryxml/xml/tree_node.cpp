#include "tessaryxml/xml/tree_node.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/thread_heap.h"
#include "tessaryxml/xml/tree_walk.h"

namespace tessaryxml {
namespace {

// The content of a node whose content exists but is empty.
char kEmptyContent[1] = {0};

std::string_view textOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

uint32_t checkedLength(size_t n) {
  if (n >= 0x7FFFFFF0u) throw std::bad_alloc();
  return static_cast<uint32_t>(n);
}

} // namespace

#ifdef TX_POOL_ASAN
static_assert(sizeof(TreeNode) <= 96, "a node fits a 96-byte pool block");
#else
static_assert(sizeof(TreeNode) <= 80, "a node takes 80 bytes of its region");
#endif

namespace {

// The children indexes of the nodes that have one (TreeNode::indexed_), beside the trees:
// few nodes are ever reached by index, and a field in every node would make every node
// larger. Kept in the heap of the thread the trees belong to, which a node has whenever it
// has an index.
std::unordered_map<const TreeNode*, std::vector<TreeNode*>>& childIndexes() {
  return ThreadHeap::currentIfAny()->childIndexes;
}

} // namespace

TreeNode* TreeNode::create(const char* tag, const char* content) {
  auto* info = new TreeInfo;
  TreeNode* node;
  try {
    node = allocate();
  } catch (...) {
    delete info;
    throw;
  }
  node->tree_ = info;
  info->root = node;
  info->looseNodes = 1;
  try {
    if (tag && *tag) node->setTag(tag);
    if (content && *content) node->setContent(content);
  } catch (...) {
    destroy(node);
    throw;
  }
  return node;
}

// A region node's memory stays with its region; it is poisoned so that a use of the freed
// node is still caught.
inline void TreeNode::freeOwn() noexcept {
  freeContent();
  attributes_.clear();
  dropIndex();
}

inline void TreeNode::freeOne(TreeNode* node) noexcept {
  TagTable::release(node->tag_);
  if (node->inRegion()) node->regionOf()->forgetTagCounts();
  if (node->loose_) node->freeOwn();
  const bool inRegion = node->inRegion();
#ifdef TX_POOL_ASAN
  const size_t size = sizeof(TreeNode) + node->extraBytes_;
#else
  const size_t size = sizeof(TreeNode);
#endif
  node->~TreeNode();
  if (inRegion)
    TX_POISON(node, size);
  else
    NodePool::release(node, size);
}

void TreeNode::destroy(TreeNode* top) noexcept {
  if (!top) return;
  TreeInfo* info = top->tree_ && top->tree_->root == top ? top->tree_ : nullptr;
  if (info && info->freedWithRegions()) {
    // Every node lies in regions that go with this tree and holds nothing of its own.
    info->root = nullptr;
    delete info;
    return;
  }
  // When the regions go with the tree and still count their nodes' tags, a region node
  // only gives back what it holds of its own (a mixed content, a changed attribute set):
  // its tag goes back with the region's counts and its memory with the region.
  const bool regionsGo = info && info->regionsGoWithTree();
  const auto free = [regionsGo](TreeNode* node) {
    if (regionsGo && node->inRegion()) {
      if (node->loose_) node->freeOwn();
    } else {
      freeOne(node);
    }
  };
  // Document order without a stack, one visit per node: a node's children are spliced in
  // front of its following siblings before it is freed, so the walk only moves forward,
  // through memory in the order the reader allocated it.
  TreeNode* n = top->firstChild_;
  free(top);
  while (n) {
    TreeNode* next = n->next_;
    if (n->firstChild_) {
      n->firstChild_->prev_->next_ = next;
      next = n->firstChild_;
    }
    free(n);
    n = next;
  }
  if (info) {
    info->root = nullptr;
    delete info;
  }
}

void TreeNode::deleteTree() {
  destroy(tree_->root);
}

// Tag.

void TreeNode::setTagName(TagName* name) {
  TagTable::release(tag_);
  tag_ = name;
  if (inRegion()) regionOf()->forgetTagCounts();
}

void TreeNode::setTag(const char* text) {
  if (!text) {
    setTagName(nullptr);
    return;
  }
  setTag(std::string_view(text));
}

void TreeNode::setTag(std::string_view text) {
  if (tag_ && tag_->view() == text) return;
  // Acquire first: the text may be the old tag itself.
  setTagName(TagTable::acquire(text.data(), text.size()));
}

// Content.

void TreeNode::freeContent() noexcept {
  if (ownsContent_)
    NodePool::release(content_ - sizeof(uint32_t), sizeof(uint32_t) + contentCapacity() + 1);
  content_ = nullptr;
  contentLength_ = 0;
  ownsContent_ = 0;
}

char* TreeNode::newContentBlock(uint32_t room) {
  auto* block = static_cast<char*>(NodePool::allocate(sizeof(uint32_t) + size_t{room} + 1));
  std::memcpy(block, &room, sizeof room);
  return block + sizeof(uint32_t);
}

void TreeNode::ensureContent() {
  if (!content_) content_ = kEmptyContent;
}

void TreeNode::reserveContent(size_t total) {
  const uint32_t room = contentCapacity();
  if (room >= total) return;
  size_t cap = std::max<size_t>({total, size_t{room} * 2, 15});
  if (cap >= 0x7FFFFFF0u) cap = total;
  const uint32_t newCap = checkedLength(cap);
  markLoose();
  char* fresh = newContentBlock(newCap);
  const uint32_t length = contentLength_;
  if (length) std::memcpy(fresh, content_, length);
  fresh[length] = 0;
  freeContent();
  content_ = fresh;
  contentLength_ = length;
  ownsContent_ = 1;
}

void TreeNode::setContent(const char* text) {
  if (!text) {
    if (content_) {
      freeContent();
      content_ = kEmptyContent;
    }
    return;
  }
  setContentBytes(text, std::strlen(text));
}

void TreeNode::setContentBytes(const void* bytes, size_t count) {
  if (!bytes) {
    setContent(nullptr);
    return;
  }
  if (count == 0) {
    freeContent();
    content_ = kEmptyContent;
    return;
  }
  const uint32_t n = checkedLength(count);
  markLoose();
  // A fresh block first: the bytes may be this node's own content.
  char* fresh = newContentBlock(n);
  std::memcpy(fresh, bytes, n);
  fresh[n] = 0;
  freeContent();
  content_ = fresh;
  contentLength_ = n;
  ownsContent_ = 1;
}

void TreeNode::setContentFromBuffer(const DataBuffer& data) {
  setContentBytes(data.data(), data.getSize());
}

void TreeNode::appendContentBytes(const DataBuffer& data) {
  if (data.getSize() == 0) return;
  appendContent(std::string_view(reinterpret_cast<const char*>(data.data()), data.getSize()));
}

void TreeNode::appendContent(std::string_view bytes) {
  ensureContent();
  if (bytes.empty()) return;
  const char* from = bytes.data();
  const bool inside = from >= content_ && from < content_ + contentLength_;
  const size_t offset = inside ? static_cast<size_t>(from - content_) : 0;
  reserveContent(size_t{contentLength_} + bytes.size());
  if (inside) from = content_ + offset;
  std::memcpy(content_ + contentLength_, from, bytes.size());
  contentLength_ += static_cast<uint32_t>(bytes.size());
  content_[contentLength_] = 0;
}

// Attributes.

void TreeNode::updateAttribute(const char* name, const char* value) {
  // Copies: the texts may point into the set that is about to change.
  const std::string n(textOf(name));
  const std::string v(textOf(value));
  markLoose();
  attributes_.remove(std::string_view(n));
  attributes_.add(std::string_view(n), std::string_view(v));
}

// Navigation.

namespace {} // namespace

void TreeNode::dropIndex() const {
  if (!indexed_) return;
  childIndexes().erase(this);
  indexed_ = 0;
}

TreeNode* TreeNode::childAt(int index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= childCount_) return nullptr;
  if (index == 0) return firstChild_;
  if (index == numChildren() - 1) return lastChild();
  if (!indexed_) {
    std::vector<TreeNode*> all;
    all.reserve(childCount_);
    for (TreeNode* c = firstChild_; c; c = c->next_)
      all.push_back(c);
    childIndexes().emplace(this, std::move(all));
    markLoose();
    indexed_ = 1;
  }
  return childIndexes().find(this)->second[static_cast<size_t>(index)];
}

TreeNode* TreeNode::firstChildWithTag(const char* tag) const {
  const TagMatch match(tag);
  if (!match.possible()) return nullptr;
  for (TreeNode* c = firstChild_; c; c = c->next_)
    if (match.matches(c->tagName())) return c;
  return nullptr;
}

TreeNode* TreeNode::nthChildWithTag(int n, const char* tag) const {
  const TagMatch match(tag);
  if (n < 0 || !match.possible()) return nullptr;
  for (TreeNode* c = firstChild_; c; c = c->next_)
    if (match.matches(c->tagName()) && n-- == 0) return c;
  return nullptr;
}

int TreeNode::countChildrenWithTag(const char* tag) const {
  const TagMatch match(tag);
  if (!match.possible()) return 0;
  int count = 0;
  for (TreeNode* c = firstChild_; c; c = c->next_)
    if (match.matches(c->tagName())) ++count;
  return count;
}

// References and trees.

int TreeNode::subtreeRefCount() const {
  int sum = 0;
  walkSubtree(this, [&](const TreeNode* n) { sum += n->refCount_; });
  return sum;
}

void TreeNode::setTree(TreeInfo* tree) {
  walkSubtree(this, [&](TreeNode* n) { n->tree_ = tree; });
}

void TreeNode::takeCensus(NodeCensus& census) const {
  walkSubtree(this, [&](const TreeNode* n) {
    if (n->inRegion()) census.addRegionNode(n->regionOf());
    if (n->loose_) ++census.loose;
  });
}

TreeNode* TreeNode::newChild(const char* tag) {
  // Made straight into this tree: no record of its own to create and throw away.
  TreeNode* node = allocate();
  node->tree_ = tree_;
  try {
    if (tag && *tag) node->setTag(tag);
  } catch (...) {
    freeOne(node);
    throw;
  }
  appendChildLink(node);
  ++tree_->looseNodes;
  return node;
}

void TreeNode::appendToIndex(TreeNode* child) {
  childIndexes().find(this)->second.push_back(child);
}

void TreeNode::unlinkChild(TreeNode* child) {
  TreeNode* next = child->next_;
  TreeNode* prev = child->prev_;
  if (firstChild_ == child) {
    // prev is the last child, which stays the last unless it is this child.
    firstChild_ = next;
    if (next) next->prev_ = prev;
  } else {
    prev->next_ = next;
    if (next)
      next->prev_ = prev;
    else
      firstChild_->prev_ = prev; // the last child goes
  }
  --childCount_;
  dropIndex();
  child->prev_ = child->next_ = nullptr;
}

void TreeNode::detach() {
  if (!parent_) return;
  NodeCensus census;
  takeCensus(census);
  auto* info = new TreeInfo;
  try {
    info->addNodes(census);
  } catch (...) {
    delete info;
    throw;
  }
  parent_->unlinkChild(this);
  parent_ = nullptr;

  const int carried = subtreeRefCount();
  TreeInfo* old = tree_;
  info->root = this;
  info->refCount = carried;
  setTree(info);
  old->removeNodes(census);
  old->refCount -= carried;
  if (old->refCount == 0) destroy(old->root);
}

bool TreeNode::attachChild(TreeNode* node) {
  if (!node || node->parent_ || node->tree_ == tree_) return false;
  TreeInfo* old = node->tree_;
  // This tree takes over the other's regions before the other's record lets them go.
  NodeCensus census;
  census.regions = old->regions;
  census.loose = old->looseNodes;
  tree_->addNodes(census);
  const int carried = old->refCount;
  old->root = nullptr;
  delete old;
  appendChildLink(node);
  node->setTree(tree_);
  tree_->refCount += carried;
  return true;
}

void TreeNode::takeOwnership() {
  markLoose();
  // The tag is about to move to another node.
  if (inRegion()) regionOf()->forgetTagCounts();
  if (!ownsContent_ && content_ && content_ != kEmptyContent) {
    // A copy of the text, so that the content can leave the region.
    const std::string_view borrowed(content_, contentLength_);
    content_ = kEmptyContent;
    contentLength_ = 0;
    if (!borrowed.empty()) setContentBytes(borrowed.data(), borrowed.size());
  }
}

void TreeNode::swapContent(TreeNode* other) {
  if (!other || other == this) return;
  // What moves to the other node must not stay borrowed from this node's region.
  takeOwnership();
  other->takeOwnership();
  std::swap(tag_, other->tag_);
  ensureContent();
  other->ensureContent();
  // A content that points into a parsed text travels with its hold on that text.
  std::swap(content_, other->content_);
  std::swap(contentLength_, other->contentLength_);
  const uint32_t owns = ownsContent_;
  ownsContent_ = other->ownsContent_;
  other->ownsContent_ = owns;
  attributes_.swap(other->attributes_);
}

bool TreeNode::swapWithChildren(TreeNode* other) {
  if (!other || other == this) return false;
  for (const TreeNode* n = parent_; n; n = n->parent_)
    if (n == other) return false;
  for (const TreeNode* n = other->parent_; n; n = n->parent_)
    if (n == this) return false;
  swapContent(other);
  if (tree_ != other->tree_) {
    // Each tree takes the regions of the children it gets before it lets go of its own.
    NodeCensus toOther, toThis;
    for (TreeNode* c = firstChild_; c; c = c->next_)
      c->takeCensus(toOther);
    for (TreeNode* c = other->firstChild_; c; c = c->next_)
      c->takeCensus(toThis);
    other->tree_->addNodes(toOther);
    try {
      tree_->addNodes(toThis);
    } catch (...) {
      other->tree_->removeNodes(toOther);
      throw;
    }
    tree_->removeNodes(toOther);
    other->tree_->removeNodes(toThis);
  }
  std::swap(firstChild_, other->firstChild_);
  const uint32_t count = childCount_;
  childCount_ = other->childCount_;
  other->childCount_ = count;
  dropIndex();
  other->dropIndex();
  int toThis = 0;
  for (TreeNode* c = firstChild_; c; c = c->next_) {
    c->parent_ = this;
    toThis += c->subtreeRefCount();
    c->setTree(tree_);
  }
  int toOther = 0;
  for (TreeNode* c = other->firstChild_; c; c = c->next_) {
    c->parent_ = other;
    toOther += c->subtreeRefCount();
    c->setTree(other->tree_);
  }
  other->tree_->refCount += toOther - toThis;
  tree_->refCount += toThis - toOther;
  return true;
}

// Declaration and prolog.

void TreeNode::setDeclarationAttribute(const char* name, const char* value) {
  if (!tree_->declaration) {
    TreeNode* declaration = newRootNode("xml");
    declaration->addAttribute("version", "1.0");
    tree_->declaration = declaration;
  }
  tree_->declaration->updateAttribute(name, value);
}

void TreeNode::getDeclarationAttribute(const char* name, StringBuffer& out, bool& found) const {
  out.clear();
  found = tree_->declaration && tree_->declaration->attributeValueOf(name, out);
}

void TreeNode::setEncoding(const char* name) {
  setDeclarationAttribute("encoding", name);
}

void TreeNode::getEncoding(StringBuffer& out, bool& found) const {
  getDeclarationAttribute("encoding", out, found);
}

void TreeNode::setStandalone(const char* text) {
  setDeclarationAttribute("standalone", text);
}

void TreeNode::getStandalone(StringBuffer& out, bool& found) const {
  getDeclarationAttribute("standalone", out, found);
}

void TreeNode::setProlog(const char* text) {
  delete tree_->prolog;
  tree_->prolog = nullptr;
  if (text && *text) tree_->prolog = new StringBuffer(text);
}

// Creating nodes.

TreeNode* newRootNode(const char* tag) {
  return TreeNode::create(tag, nullptr);
}

TreeNode* newRootNodeWithBytes(const char* tag, const DataBuffer& bytes) {
  TreeNode* node = TreeNode::create(tag, nullptr);
  if (bytes.getSize() > 0) node->setContentFromBuffer(bytes);
  return node;
}

TreeNode* newChildNode(TreeNode* parent, const char* tag) {
  if (!parent) return newRootNode(tag);
  return parent->newChild(tag);
}

TreeNode* newChildNodeWithBytes(TreeNode* parent, const char* tag, const DataBuffer& bytes) {
  TreeNode* node = newChildNode(parent, tag);
  if (bytes.getSize() > 0) node->setContentFromBuffer(bytes);
  return node;
}

} // namespace tessaryxml
