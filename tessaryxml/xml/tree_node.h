#pragma once

// The document tree: element nodes that share one TreeInfo per tree. A node has an interned
// tag, attributes, one content text (UTF-8, with a CDATA flag) and child elements kept as a
// doubly linked list whose first member's back link is the last child, so that a node needs
// no field of its own for it; index access to the children goes through an array built on
// first use and kept beside the tree, not in the node.
// Nodes made by the program and their small blocks come from NodePool. Nodes the reader made
// live in the parse's TreeRegion with their attributes, and their contents stay inside its
// text. Such a node takes content, attributes or an index of its own only when changed, and
// is then counted as loose by its tree. Every node holds a use of its tag.
//
// Only roots are deleted (deleteTree, or deleting a tree that holds them); deleting,
// writing, searching and reference sums walk the tree without recursion, so any depth the
// reader accepts is safe.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/com/types.h"
#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/xml/attribute_set.h"
#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/tag_table.h"
#include "tessaryxml/xml/tree_info.h"
#include "tessaryxml/xml/tree_region.h"

namespace tessaryxml {

class OutBuffer;

class TreeNode {
public:
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  // A node that is the root of a new tree: the tag is set when not empty, the content copied
  // when not empty.
  static TreeNode* create(const char* tag, const char* content);

  // Tag. A node without a tag compares as the empty text.
  void setTag(const char* text);
  void setTag(std::string_view text);
  bool hasTag() const { return tag_ != nullptr; }
  // Null when the node has no tag.
  const char* tag() const { return tag_ ? tag_->text() : nullptr; }
  std::string_view tagView() const { return tag_ ? tag_->view() : std::string_view(); }
  const TagName* tagName() const { return tag_; }
  // The tag as a new COM string; null when the node has no tag.
  BSTR tagToBstr() const;

  // Content. Null text: empties an existing content.
  void setContent(const char* text);
  void setContentBytes(const void* bytes, size_t count);
  void setContentFromBuffer(const DataBuffer& data);
  void appendContentBytes(const DataBuffer& data);
  void appendContent(std::string_view bytes);
  // Creates an empty content when there is none.
  void ensureContent();
  // The content exists and is not empty.
  bool hasContent() const { return contentLength_ > 0; }
  bool contentExists() const { return content_ != nullptr; }
  // NUL-terminated; "" when there is no content.
  const char* contentText() const { return content_ ? content_ : ""; }
  std::string_view content() const { return {contentText(), contentLength_}; }
  // The content as a new COM string; null when there is no content.
  BSTR contentToBstr() const;
  bool cdata() const { return cdata_ != 0; }
  void setCdata(bool on) { cdata_ = on ? 1 : 0; }

  // Attributes (AttributeSet); duplicates allowed, lookups take the first match.
  const AttributeSet& attributes() const { return attributes_; }
  int attributeCount() const { return attributes_.count(); }
  void attributeName(int index, StringBuffer& out) const { attributes_.nameAt(index, out); }
  bool attributeValue(int index, StringBuffer& out) const {
    return attributes_.valueAt(index, out);
  }
  bool attributeValueOf(const char* name, StringBuffer& out) const {
    return attributes_.valueOf(name, out);
  }
  bool hasAttrWithValue(const char* name, const char* value) const {
    return attributes_.hasValue(name, value);
  }
  bool hasAttrMatching(const char* name, const char* pattern) const {
    return attributes_.matchesValue(name, pattern);
  }
  void addAttribute(const char* name, const char* value) {
    markLoose();
    attributes_.add(name, value);
  }
  // Removes every attribute of the name, then appends the pair.
  void updateAttribute(const char* name, const char* value);
  void removeAttribute(const char* name) { attributes_.remove(name); }
  void removeAllAttributes() { attributes_.clear(); }

  // Navigation.
  TreeNode* parent() const { return parent_; }
  TreeNode* firstChild() const { return firstChild_; }
  TreeNode* lastChild() const { return firstChild_ ? firstChild_->prev_ : nullptr; }
  TreeNode* nextSibling() const { return next_; }
  // The first child's back link is its parent's last child, whose next link is null.
  TreeNode* previousSibling() const { return prev_ && prev_->next_ ? prev_ : nullptr; }
  int numChildren() const { return static_cast<int>(childCount_); }
  // Null for an index outside 0..numChildren()-1.
  TreeNode* childAt(int index) const;
  TreeNode* firstChildWithTag(const char* tag) const;
  TreeNode* nthChildWithTag(int n, const char* tag) const;
  int countChildrenWithTag(const char* tag) const;
  TreeNode* root() const { return tree_->root; }
  TreeInfo* treeInfo() const { return tree_; }
  // The parse region the node lives in; null for a node made by the program.
  const TreeRegion* region() const { return regionOf(); }
  int treeId() const { return static_cast<int>(tree_->treeId); }

  // References held by the XML objects standing on nodes.
  void addRef() {
    ++refCount_;
    ++tree_->refCount;
  }
  void release() {
    --refCount_;
    --tree_->refCount;
  }
  int refCount() const { return refCount_; }
  int treeRefCount() const { return tree_->refCount; }
  // Deletes the root of this node's tree and with it the whole tree.
  void deleteTree();
  int subtreeRefCount() const;
  // Points this node and all its descendants at the record.
  void setTree(TreeInfo* tree);

  // Restructuring.
  // Takes the node out of its parent into a tree of its own, carrying its references; the
  // old tree is deleted when no reference is left on it.
  void detach();
  // A new last child with the tag (none when null or empty).
  TreeNode* newChild(const char* tag);
  // Appends the root of another tree as the last child; false and no change for a node with
  // a parent or of this tree.
  bool attachChild(TreeNode* node);
  // Exchanges tag, content and attributes.
  void swapContent(TreeNode* other);
  // swapContent and the children with their subtrees; refused (false, no change) for the
  // node itself, an ancestor or a descendant.
  bool swapWithChildren(TreeNode* other);

  // Breadth-first searches of this node and its descendants; with an after node, only the
  // nodes that come after it in that order are tested.
  TreeNode* searchTag(const TreeNode* after, const char* tag) const;
  TreeNode* searchTagWithAttr(const TreeNode* after, const char* tag, const char* attrName,
                              const char* pattern) const;
  TreeNode* searchTagWithContent(const TreeNode* after, const char* tag, const char* pattern) const;
  TreeNode* searchContent(const TreeNode* after, const char* pattern) const;
  // This node or the first following sibling that has a child with the tag whose content
  // matches the pattern.
  TreeNode* findNextRecord(const char* tag, const char* pattern) const;

  // Stable sorts of the children by a key text (unsigned bytes); ascending non-zero sorts
  // ascending. A missing key is the empty text.
  void sortByTag(int ascending);
  void sortByContent(int ascending);
  void sortByAttribute(const char* name, int ascending);
  void sortRecordsByContent(const char* tag, int ascending);
  void sortRecordsByAttribute(const char* tag, const char* name, int ascending);

  // Declaration and prolog of the node's tree.
  void setEncoding(const char* name);
  void getEncoding(StringBuffer& out, bool& found) const;
  void setStandalone(const char* text);
  void getStandalone(StringBuffer& out, bool& found) const;
  void setProlog(const char* text);
  TreeNode* declaration() const { return tree_->declaration; }

  // Writes the subtree as XML text; the root of a tree also writes the declaration and the
  // prolog.
  void serialize(StringBuffer& out) const;
  void serialize(OutBuffer& out) const;

private:
  friend class XmlReader;

  TreeNode() = default;
  // A region node: every field set by the constructor, so that the flags' word is written
  // whole, never read back from memory the region has not touched yet.
  TreeNode(uint32_t regionId, [[maybe_unused]] size_t extra)
      : regionId_(regionId), loose_(0)
#ifdef TX_POOL_ASAN
        ,
        extraBytes_(static_cast<uint32_t>(extra))
#endif
  {
  }
  ~TreeNode() = default;
  // Default-initialised member by member: zeroing the whole object first costs more.
  static TreeNode* allocate() {
    return new (NodePool::allocate(sizeof(TreeNode))) TreeNode;
  }
  // A node in the region with extra bytes after it (its embedded attributes), holding
  // nothing of its own.
  static TreeNode* allocateIn(TreeRegion* region, size_t extra) {
    return new (region->allocate(sizeof(TreeNode) + extra)) TreeNode(region->id(), extra);
  }
  void* extraBytes() {
    return this + 1;
  }
  TreeRegion* regionOf() const {
    return TreeRegion::fromId(regionId_);
  }
  bool inRegion() const {
    return regionId_ != 0;
  }
  // The room of an owned content, kept in the 4 bytes before it; 0 for a borrowed one.
  uint32_t contentCapacity() const {
    uint32_t room = 0;
    if (ownsContent_) std::memcpy(&room, content_ - sizeof(uint32_t), sizeof room);
    return room;
  }
  // The node now holds something of its own: its tree visits it when it is freed.
  void markLoose() const {
    if (!loose_) {
      loose_ = 1;
      ++tree_->looseNodes;
    }
  }
  // Counts the subtree's nodes by region and looseness.
  void takeCensus(NodeCensus& census) const;
  // Before the node's tag, content and attributes go to another node: the content becomes
  // a copy of its own, and its region's tag counts no longer hold.
  void takeOwnership();
  // Frees the node and its subtree, and the tree record when the node is its root.
  static void destroy(TreeNode* top) noexcept;
  static void freeOne(TreeNode* node) noexcept;
  // Gives back what a loose node holds of its own: content buffer, attribute block, index.
  void freeOwn() noexcept;
  void setTagName(TagName* name);
  void freeContent() noexcept;
  // An owned content block with room for that many bytes and a 0; answers its text.
  static char* newContentBlock(uint32_t room);
  void reserveContent(size_t total);
  void appendChildLink(TreeNode* child) {
    if (childCount_ == kMaxChildren) throw std::bad_alloc();
    child->parent_ = this;
    child->next_ = nullptr;
    if (TreeNode* first = firstChild_) {
      TreeNode* last = first->prev_;
      last->next_ = child;
      child->prev_ = last;
      first->prev_ = child;
    } else {
      firstChild_ = child;
      child->prev_ = child;
    }
    ++childCount_;
    if (indexed_) appendToIndex(child);
  }
  // Takes the child out of this node's list (not out of its tree).
  void unlinkChild(TreeNode* child);
  void appendToIndex(TreeNode* child);
  void dropIndex() const;
  void setDeclarationAttribute(const char* name, const char* value);
  void getDeclarationAttribute(const char* name, StringBuffer& out, bool& found) const;
  template <class Key> void sortChildren(Key key, int ascending);

  TreeInfo* tree_ = nullptr;
  TagName* tag_ = nullptr;
  // NUL-terminated; owned when ownsContent_ (a pool block, its room in the 4 bytes before
  // it), otherwise inside its region's text or a constant.
  char* content_ = nullptr;
  uint32_t contentLength_ = 0;
  // The region the node lives in, by its id; 0 for a pool node. Held in 32 bits beside the
  // content's length: the reader writes a node for every element, and its size is most of
  // the memory a parse touches.
  uint32_t regionId_ = 0;
  AttributeSet attributes_;
  TreeNode* parent_ = nullptr;
  TreeNode* next_ = nullptr;
  // The previous sibling; for the first child, the last one.
  TreeNode* prev_ = nullptr;
  TreeNode* firstChild_ = nullptr;
  int32_t refCount_ = 0;
  // The flags packed beside the child count: the reader writes a node for every element,
  // and its size is most of the memory a parse touches. The count takes the top bits, so
  // that adding a child is one addition to the word.
  static constexpr uint32_t kMaxChildren = (1u << 28) - 1;
  uint32_t cdata_ : 1 = 0;
  uint32_t ownsContent_ : 1 = 0;
  // Holds something of its own (always for a pool node); counted in tree_->looseNodes.
  mutable uint32_t loose_ : 1 = 1;
  // Has an index of its children beside the tree.
  mutable uint32_t indexed_ : 1 = 0;
  uint32_t childCount_ : 28 = 0;
#ifdef TX_POOL_ASAN
  // Bytes that follow the node in its region, poisoned with it once freed.
  uint32_t extraBytes_ = 0;
#endif
};

// Creating nodes. A null parent makes a new root.
TreeNode* newRootNode(const char* tag);
TreeNode* newRootNodeWithBytes(const char* tag, const DataBuffer& bytes);
TreeNode* newChildNode(TreeNode* parent, const char* tag);
TreeNode* newChildNodeWithBytes(TreeNode* parent, const char* tag, const DataBuffer& bytes);

} // namespace tessaryxml
