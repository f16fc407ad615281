/*
 * Exercises TreeNode from single tags and contents up to moves between trees, searches, sorts and
 * very deep documents. Trees mostly live in a Tree handle that frees them at the end of the test;
 * a detached node gets a handle of its own, and a reference on the old root keeps the old tree
 * alive meanwhile. After structural changes expectLinksConsistent compares the sibling chain, the
 * back links and the child index. Tests that watch memory or shared tags compare the pool's block
 * count or the tag table's user count once the trees are gone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/tests/document_test_support.h"

namespace tessaryxml {
namespace {

using testing::parse;
using testing::str;
using testing::Tree;
using testing::write;

// Joins the children's tags in sibling order, so <r><a/><b/></r> gives "a,b" and a node without
// children gives an empty string.
std::string tags(const TreeNode* parent) {
  std::string all;
  for (const TreeNode* c = parent->firstChild(); c; c = c->nextSibling()) {
    if (!all.empty()) all += ",";
    all += str(c->tagView());
  }
  return all;
}

// The sibling links, walked backwards, must agree with the forward order.
void expectLinksConsistent(const TreeNode* parent) {
  std::vector<const TreeNode*> forward;
  for (const TreeNode* c = parent->firstChild(); c; c = c->nextSibling()) {
    EXPECT_EQ(c->parent(), parent);
    forward.push_back(c);
  }
  ASSERT_EQ(forward.size(), static_cast<size_t>(parent->numChildren()));
  std::vector<const TreeNode*> backward;
  for (const TreeNode* c = parent->lastChild(); c; c = c->previousSibling())
    backward.push_back(c);
  // The loop below indexes backward by the size of forward, so unequal sizes must stop here. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(backward.size(), forward.size());
  for (size_t i = 0; i < forward.size(); ++i) {
    // With three children, forward[0] has to be backward[2]. The index lookup must name the same
    // node.
    EXPECT_EQ(forward[i], backward[forward.size() - 1 - i]);
    EXPECT_EQ(parent->childAt(static_cast<int>(i)), forward[i]);
  }
}

TEST(TreeNode, TreeIdsFollowCreationOrder) {
  Tree a(newRootNode("a"));
  Tree b(newRootNode("b"));
  // The ids are consecutive only because no other tree is created between the two calls.
  EXPECT_EQ(b->treeId(), a->treeId() + 1);
  TreeNode* child = newChildNode(b.get(), "c");
  EXPECT_EQ(child->treeId(), b->treeId());
  b->addRef(); // keeps b's tree when the child leaves it
  child->detach();
  Tree detached(child);
  // Detaching makes the child the root of a new tree, which takes the next id after b's.
  EXPECT_EQ(child->treeId(), b->treeId() + 1);
  // release only lowers the count; the handle b still owns the tree and deletes it at the end of
  // the test.
  b->release();
}

TEST(TreeNode, TagsAreSharedAndCountedByTheirNodes) {
  // An unusual tag keeps the counts below free of nodes made elsewhere on this thread.
  const char* tag = "tree-node-test-shared-tag";
  {
    Tree root(newRootNode(tag));
    newChildNode(root.get(), tag);
    TreeNode* other = newChildNode(root.get(), tag);
    EXPECT_EQ(TagTable::userCount(tag), 3u);
    EXPECT_EQ(root->tagName(), other->tagName());
    other->setTag("elsewhere");
    EXPECT_EQ(TagTable::userCount(tag), 2u);
    // The argument points into the node's own shared name, and this node is its only user. If the
    // old name were released before the new one was acquired, the text would be gone while still
    // needed.
    other->setTag(other->tag());
    EXPECT_EQ(str(other->tagView()), "elsewhere");
  }
  EXPECT_EQ(TagTable::userCount(tag), 0u);
}

TEST(TreeNode, NullAndEmptyTagsDiffer) {
  Tree root(newRootNode(""));
  // An empty tag given at creation means no tag, while setTag("") stores a tag that is empty.
  EXPECT_FALSE(root->hasTag());
  root->setTag("");
  EXPECT_TRUE(root->hasTag());
  EXPECT_EQ(str(root->tagView()), "");
  root->setTag(static_cast<const char*>(nullptr));
  EXPECT_FALSE(root->hasTag());
  EXPECT_EQ(root->tag(), nullptr);
}

TEST(TreeNode, ContentIsSetEmptiedAndAppended) {
  Tree root(newRootNode("r"));
  EXPECT_FALSE(root->contentExists());
  // Null on a node without content leaves it without any; further down, null on a node that has
  // content leaves content that exists but is empty.
  root->setContent(nullptr);
  EXPECT_FALSE(root->contentExists());
  root->setContent("abc");
  EXPECT_TRUE(root->hasContent());
  root->appendContent(root->content()); // its own bytes
  EXPECT_EQ(str(root->content()), "abcabc");
  // The source lies inside the content being replaced: byte 3 of "abcabc" starts the second "abc".
  root->setContent(root->contentText() + 3);
  EXPECT_EQ(str(root->content()), "abc");
  root->setContent(nullptr);
  EXPECT_TRUE(root->contentExists());
  EXPECT_FALSE(root->hasContent());
  DataBuffer bytes;
  // The buffer calls go by size, so the 0 byte in the middle counts: 3 bytes now, 6 after the
  // append.
  bytes.append("x\0y", 3);
  root->setContentFromBuffer(bytes);
  EXPECT_EQ(root->content(), std::string_view("x\0y", 3));
  root->appendContentBytes(bytes);
  EXPECT_EQ(root->content().size(), 6u);
  DataBuffer none;
  root->setContentFromBuffer(none);
  EXPECT_FALSE(root->hasContent());
}

TEST(TreeNode, UpdateAttributeMovesItBehindTheOthers) {
  Tree root(newRootNode("r"));
  root->addAttribute("a", "1");
  root->addAttribute("b", "2");
  root->addAttribute("a", "3");
  // Both entries named a go, and a single new one is added behind b.
  root->updateAttribute("a", "4");
  EXPECT_EQ(write(root.get()), "<r b=\"2\" a=\"4\"></r>\n");
  root->removeAllAttributes();
  EXPECT_EQ(root->attributeCount(), 0);
}

TEST(TreeNode, ChildLookupsByTagAndIndex) {
  Tree root(parse("<r><a>1</a><b/><a>3</a><a>4</a><c/></r>"));
  EXPECT_EQ(str(root->firstChildWithTag("a")->content()), "1");
  // Positions count from 0 among the matching children only: 1 is the second a, and 3 is past the
  // last of the three.
  EXPECT_EQ(str(root->nthChildWithTag(1, "a")->content()), "3");
  EXPECT_EQ(root->nthChildWithTag(3, "a"), nullptr);
  EXPECT_EQ(root->nthChildWithTag(-1, "a"), nullptr);
  EXPECT_EQ(root->countChildrenWithTag("a"), 3);
  EXPECT_EQ(root->countChildrenWithTag("never-a-tag-anywhere"), 0);
  EXPECT_EQ(root->firstChildWithTag("A"), nullptr);
  EXPECT_EQ(root->childAt(-1), nullptr);
  EXPECT_EQ(root->childAt(5), nullptr);
  EXPECT_EQ(str(root->childAt(3)->content()), "4");
  // childAt has already been used with five children, so this append shows that the lookup by
  // index takes in a later child.
  newChildNode(root.get(), "d");
  EXPECT_EQ(str(root->childAt(5)->tagView()), "d");
  EXPECT_EQ(str(root->childAt(4)->tagView()), "c");
  expectLinksConsistent(root.get());
}

TEST(TreeNode, EmptyTagMatchesNodesWithoutTag) {
  Tree root(newRootNode("r"));
  newChildNode(root.get(), nullptr);
  newChildNode(root.get(), "x")->setTag("");
  EXPECT_EQ(root->countChildrenWithTag(""), 2);
  EXPECT_EQ(root->countChildrenWithTag(nullptr), 2);
}

TEST(TreeNode, ReferenceCountsAddUpOverTheTree) {
  Tree root(parse("<r><a><b/></a><c/></r>"));
  TreeNode* a = root->firstChild();
  TreeNode* b = a->firstChild();
  a->addRef();
  b->addRef();
  b->addRef();
  // One reference on a and two on b make 3, for the whole tree and for a's subtree alike, since b
  // lies below a.
  EXPECT_EQ(root->treeRefCount(), 3);
  EXPECT_EQ(a->subtreeRefCount(), 3);
  EXPECT_EQ(root->lastChild()->subtreeRefCount(), 0);
  b->release();
  b->release();
  a->release();
  EXPECT_EQ(root->treeRefCount(), 0);
}

TEST(TreeNode, DetachCarriesReferencesAndDropsAnUnreferencedOldTree) {
  const int64_t blocksBefore = NodePool::liveBlocks();
  // The handle gives up the tree because detach will delete it; a handle still holding root would
  // delete it a second time.
  TreeNode* root = parse("<detach-old><a/><b><c/></b><d/></detach-old>").release();
  TreeNode* b = root->childAt(1);
  // The reference is on c, below b, so it leaves with b and the old tree is left with none.
  b->firstChild()->addRef();
  b->detach();
  // Nobody stood on the old tree: it is gone.
  EXPECT_EQ(TagTable::userCount("detach-old"), 0u);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(b->nextSibling(), nullptr);
  EXPECT_EQ(b->previousSibling(), nullptr);
  EXPECT_EQ(b->root(), b);
  EXPECT_EQ(b->treeRefCount(), 1);
  EXPECT_EQ(b->firstChild()->treeInfo(), b->treeInfo());
  b->firstChild()->release();
  // No handle holds b, so its tree is deleted by hand before the blocks are compared.
  b->deleteTree();
  EXPECT_EQ(NodePool::liveBlocks(), blocksBefore);
}

TEST(TreeNode, DetachKeepsAReferencedOldTree) {
  Tree root(parse("<r><a/><b/><c/></r>"));
  root->addRef();
  TreeNode* b = root->childAt(1);
  b->detach();
  Tree detached(b);
  EXPECT_EQ(tags(root.get()), "a,c");
  expectLinksConsistent(root.get());
  // The reference taken on root stays with the old tree, and the detached one starts with none.
  EXPECT_EQ(root->treeRefCount(), 1);
  EXPECT_EQ(b->treeRefCount(), 0);
  b->detach(); // a root: nothing
  EXPECT_EQ(b->root(), b);
  root->release();
}

// The first child's back link stands for the last child: taking out either end, or the
// only child, and appending afterwards must leave both directions and the index in step.
TEST(TreeNode, DetachAtEitherEndKeepsTheLinks) {
  struct Case {
    const char* text;
    int detach;
    const char* left;
    const char* afterAppend;
  };
  // Each case gives the text, the index of the child to detach, the tags left, and the tags after
  // "n" is appended.
  const Case cases[] = {
      {"<r><a/><b/><c/></r>", 0, "b,c", "b,c,n"},
      {"<r><a/><b/><c/></r>", 2, "a,b", "a,b,n"},
      {"<r><a/><b/></r>", 1, "a", "a,n"},
      {"<r><a/></r>", 0, "", "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tree root(parse(c.text));
    root->addRef();
    for (int i = 0; i < root->numChildren(); ++i) // the index exists before the change
      root->childAt(i);
    TreeNode* gone = root->childAt(c.detach);
    gone->detach();
    Tree detached(gone);
    EXPECT_EQ(tags(root.get()), c.left);
    expectLinksConsistent(root.get());
    if (root->firstChild()) {
      // The stored back link of a first child leads to the last child, and previousSibling must
      // not let that show.
      EXPECT_EQ(root->firstChild()->previousSibling(), nullptr);
    }
    newChildNode(root.get(), "n");
    EXPECT_EQ(tags(root.get()), c.afterAppend);
    expectLinksConsistent(root.get());
    EXPECT_EQ(str(root->lastChild()->tagView()), "n");
    root->release();
  }
}

TEST(TreeNode, AttachChildMovesATreeWithItsReferences) {
  Tree host(newRootNode("host"));
  // A successful attachChild makes guest part of host's tree, so only host's handle may delete it.
  TreeNode* guest = parse("<?xml version=\"1.0\"?><guest><x/></guest>").release();
  ASSERT_NE(guest->declaration(), nullptr);
  guest->firstChild()->addRef();
  ASSERT_TRUE(host->attachChild(guest));
  EXPECT_EQ(host->treeRefCount(), 1);
  EXPECT_EQ(guest->firstChild()->treeInfo(), host->treeInfo());
  // The declaration belongs to the tree, not the node. After the move guest answers host's, and
  // its own does not appear in the text written below.
  EXPECT_EQ(guest->declaration(), host->declaration());
  EXPECT_EQ(write(host.get()), "<host><guest><x></x>\n</guest>\n</host>\n");
  // A node with a parent, or one of the same tree, is refused.
  Tree other(newRootNode("other"));
  EXPECT_FALSE(other->attachChild(guest));
  // guest now lies below host, so taking host as a child would close a cycle.
  EXPECT_FALSE(guest->attachChild(host.get()));
  EXPECT_FALSE(host->attachChild(host.get()));
  EXPECT_FALSE(host->attachChild(nullptr));
  guest->firstChild()->release();
}

TEST(TreeNode, SwapContentExchangesTagContentAndAttributesOnly) {
  Tree root(parse("<r><a k=\"1\">text<x/></a><b/></r>"));
  TreeNode* a = root->firstChild();
  TreeNode* b = root->lastChild();
  a->swapContent(b);
  // The child x stays under a, which now carries the tag b, while the text and k go to the other
  // node.
  EXPECT_EQ(write(root.get()), "<r><b><x></x>\n</b>\n<a k=\"1\">text</a>\n</r>\n");
  // The node that was b had no content, yet after the exchange a has content that exists and is
  // empty.
  EXPECT_TRUE(a->contentExists());
  EXPECT_FALSE(a->hasContent());
}

TEST(TreeNode, SwapWithChildrenMovesSubtreesAndCounts) {
  Tree left(parse("<l><l1/><l2/></l>"));
  Tree right(parse("<r><r1><deep/></r1></r>"));
  right->firstChild()->firstChild()->addRef();
  left->firstChild()->addRef();
  left->firstChild()->addRef();
  ASSERT_TRUE(left->swapWithChildren(right.get()));
  EXPECT_EQ(write(left.get()), "<r><r1><deep></deep>\n</r1>\n</r>\n");
  EXPECT_EQ(write(right.get()), "<l><l1></l1>\n<l2></l2>\n</l>\n");
  // References travel with the children they stand on: the one on deep arrives here, and the two
  // on l1 go to right.
  EXPECT_EQ(left->treeRefCount(), 1);
  EXPECT_EQ(right->treeRefCount(), 2);
  TreeNode* deep = left->firstChild()->firstChild();
  EXPECT_EQ(deep->treeInfo(), left->treeInfo());
  expectLinksConsistent(left.get());
  expectLinksConsistent(right.get());
  deep->release();
  right->firstChild()->release();
  right->firstChild()->release();
}

TEST(TreeNode, SwapWithChildrenRefusesItsOwnLine) {
  // The four nodes form one line, so any two of them are ancestor and descendant, and exchanging
  // their subtrees would put a node inside itself.
  Tree root(parse("<r><a><b><c/></b></a></r>"));
  const std::string before = write(root.get());
  TreeNode* a = root->firstChild();
  TreeNode* c = a->firstChild()->firstChild();
  EXPECT_FALSE(a->swapWithChildren(a));
  EXPECT_FALSE(a->swapWithChildren(c));
  EXPECT_FALSE(c->swapWithChildren(a));
  EXPECT_FALSE(root->swapWithChildren(c));
  EXPECT_EQ(write(root.get()), before);
}

TEST(TreeNode, SearchesGoLevelByLevel) {
  // The x at depth 1 comes after the x at depth 2 in the document.
  Tree root(parse("<x><a><x id=\"deep\">c</x></a><x id=\"near\">b</x></x>"));
  // A null start lets root itself be tested; a given node makes the search resume just behind it
  // in level order.
  EXPECT_EQ(root->searchTag(nullptr, "x"), root.get());
  TreeNode* near = root->searchTag(root.get(), "x");
  ASSERT_NE(near, nullptr);
  EXPECT_TRUE(near->hasAttrWithValue("id", "near"));
  TreeNode* deep = root->searchTag(near, "x");
  ASSERT_NE(deep, nullptr);
  EXPECT_TRUE(deep->hasAttrWithValue("id", "deep"));
  EXPECT_EQ(root->searchTag(deep, "x"), nullptr);
  // An after node outside the subtree: nothing is tested.
  Tree other(newRootNode("x"));
  EXPECT_EQ(root->searchTag(other.get(), "x"), nullptr);
  EXPECT_EQ(root->searchTagWithAttr(nullptr, "x", "id", "d*"), deep);
  EXPECT_EQ(root->searchTagWithAttr(nullptr, "x", "id", "z*"), nullptr);
  EXPECT_EQ(root->searchTagWithContent(nullptr, "x", "c"), deep);
  // A null tag asks for nodes without a tag, not for any tag, and every node here has one.
  EXPECT_EQ(root->searchTagWithContent(nullptr, nullptr, "*"), nullptr);
  // The first child a has no content of its own, so this also shows that "*" matches empty
  // content.
  EXPECT_EQ(root->searchContent(root.get(), "*"), root->firstChild());
  EXPECT_EQ(root->searchContent(nullptr, "b"), near);
  EXPECT_EQ(root->searchTag(nullptr, "never-a-tag-anywhere"), nullptr);
}

TEST(TreeNode, FindNextRecordStartsAtItself) {
  Tree root(parse("<r><rec><k>a</k></rec><rec><k>b1</k><k>b2</k></rec><rec><k>b3</k></rec></r>"));
  TreeNode* first = root->firstChild();
  EXPECT_EQ(first->findNextRecord("k", "a"), first);
  EXPECT_EQ(first->findNextRecord("k", "b*"), first->nextSibling());
  // Only the first child with the tag counts.
  EXPECT_EQ(first->findNextRecord("k", "b3"), root->lastChild());
  EXPECT_EQ(first->findNextRecord("k", "b2"), nullptr);
}

TEST(TreeNode, SortsAreStableAndRelinkTheSiblings) {
  Tree root(parse("<r><b/><a/><c/></r>"));
  TreeNode* oldFirst = root->firstChild();
  root->sortByTag(1);
  EXPECT_EQ(tags(root.get()), "a,b,c");
  // The nodes themselves are relinked, not their contents exchanged: the old first node, b, now
  // follows a.
  EXPECT_EQ(root->firstChild()->nextSibling(), oldFirst);
  expectLinksConsistent(root.get());
  root->sortByTag(0);
  EXPECT_EQ(tags(root.get()), "c,b,a");
  expectLinksConsistent(root.get());

  Tree byContent(parse("<r><n>2</n><e/><n>1</n><m>2</m></r>"));
  byContent->sortByContent(1);
  EXPECT_EQ(write(byContent.get()), "<r><e></e>\n<n>1</n>\n<n>2</n>\n<m>2</m>\n</r>\n");
  byContent->sortByContent(0);
  // Equal keys keep their order in both directions, n before m, so a descending sort is not simply
  // the ascending one reversed.
  EXPECT_EQ(write(byContent.get()), "<r><n>2</n>\n<m>2</m>\n<n>1</n>\n<e></e>\n</r>\n");

  Tree byAttr(parse("<r><x k=\"b\"/><y/><z k=\"a\"/><w k=\"\u00e9\"/></r>"));
  byAttr->sortByAttribute("k", 1);
  EXPECT_EQ(tags(byAttr.get()), "y,z,x,w"); // unsigned bytes: é sorts after ASCII
}

TEST(TreeNode, RecordSortsTreatAMissingKeyAsEmpty) {
  Tree root(parse("<r><rec id=\"1\"><k>b</k></rec><rec id=\"2\"/><rec id=\"3\"><k>a</k></rec>"
                  "<rec id=\"4\"><j>z</j></rec></r>"));
  root->sortRecordsByContent("k", 1);
  std::string ids;
  for (const TreeNode* c = root->firstChild(); c; c = c->nextSibling()) {
    std::string_view v;
    c->attributes().find("id", &v);
    ids += str(v);
  }
  // Records 2 and 4 have no k and tie as empty, keeping their order; then come 3 with "a" and 1
  // with "b".
  EXPECT_EQ(ids, "2431");
  Tree attrs(parse("<r><rec><k v=\"2\"/></rec><rec><k/></rec><rec><k v=\"1\"/></rec></r>"));
  attrs->sortRecordsByAttribute("k", "v", 0);
  EXPECT_EQ(write(attrs.get()), "<r><rec><k v=\"2\"></k>\n</rec>\n<rec><k v=\"1\"></k>\n</rec>\n"
                                "<rec><k></k>\n</rec>\n</r>\n");
}

TEST(TreeNode, DeclarationAndProlog) {
  Tree root(newRootNode("r"));
  StringBuffer value;
  // Starting from true shows that getEncoding sets the flag itself when there is nothing to find.
  bool found = true;
  root->getEncoding(value, found);
  EXPECT_FALSE(found);
  root->setStandalone("yes");
  root->setEncoding("utf-8");
  root->setEncoding("windows-1252");
  root->getEncoding(value, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(std::string(value.getString()), "windows-1252");
  root->getStandalone(value, found);
  EXPECT_TRUE(found);
  // The second encoding replaced the first, which leaves version, encoding and standalone. The
  // text below has encoding first although standalone was set earlier.
  EXPECT_EQ(root->declaration()->attributeCount(), 3);
  root->setProlog("<!DOCTYPE r>");
  EXPECT_EQ(write(root.get()),
            "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\" ?>\n"
            "<!DOCTYPE r>\n<r></r>\n");
  root->setProlog("");
  EXPECT_EQ(root->treeInfo()->prolog, nullptr);
  // Only the root writes them.
  TreeNode* child = newChildNode(root.get(), "c");
  EXPECT_EQ(write(child), "<c></c>\n");
}

TEST(TreeNode, VeryDeepTreesAreWrittenAndFreedWithoutRecursion) {
  const int64_t blocksBefore = NodePool::liveBlocks();
  {
    Tree root(newRootNode("d"));
    TreeNode* n = root.get();
    for (int i = 0; i < 300000; ++i)
      n = n->newChild("d");
    n->setContent("bottom");
    EXPECT_EQ(root->subtreeRefCount(), 0);
    const std::string text = write(root.get());
    // Each of the 300001 elements takes 8 bytes: 3 for <d>, 4 for </d> and 1 for the line end. The
    // word "bottom" adds 6.
    EXPECT_EQ(text.size(), 300001u * 8 + 6);
    EXPECT_EQ(root->searchContent(nullptr, "bottom"), n);
  }
  {
    // The same depth read from text, unclosed, as the reader accepts it.
    std::string text;
    for (int i = 0; i < 300000; ++i)
      text += "<d>";
    Tree read(parse(text + "bottom"));
    ASSERT_NE(read, nullptr);
    // Here the first <d> is the root itself, so there is one element fewer than above.
    EXPECT_EQ(write(read.get()).size(), 300000u * 8 + 6);
  }
  // Both trees lived in inner scopes, so their handles have freed them before this count is taken.
  EXPECT_EQ(NodePool::liveBlocks(), blocksBefore);
}

} // namespace
} // namespace tessaryxml
