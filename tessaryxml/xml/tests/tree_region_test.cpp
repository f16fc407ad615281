// Trees read from text live in their parse's region: nodes move between trees, subtrees
// outlive their old trees, and every tag use, region and pool block comes back in the end.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>

#include <gtest/gtest.h>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/tag_table.h"
#include "tessaryxml/xml/tests/document_test_support.h"
#include "tessaryxml/xml/tree_region.h"

namespace tessaryxml {
namespace {

using testing::parse;
using testing::str;
using testing::Tree;
using testing::write;

// What must be back where it was once every tree of a test is gone.
struct Baseline {
  int64_t regions = TreeRegion::liveRegions();
  int64_t blocks = NodePool::liveBlocks();
  void expectRestored(const std::vector<std::string>& tags) const {
    EXPECT_EQ(TreeRegion::liveRegions(), regions);
    EXPECT_EQ(NodePool::liveBlocks(), blocks);
    for (const std::string& tag : tags)
      EXPECT_EQ(TagTable::userCount(tag), 0u) << tag;
  }
};

std::string attr(const TreeNode* node, const char* name) {
  StringBuffer out;
  node->attributeValueOf(name, out);
  return out.getString();
}

// unit, repeated to at least `bytes` bytes.
std::string repeated(const std::string& unit, size_t bytes) {
  std::string s;
  while (s.size() < bytes)
    s += unit;
  return s;
}

// More distinct tags than the reader caches, repeated, so that cached tags are pushed out
// and come back while their counts must stay exact.
std::string manyTags() {
  std::string s = "<rg-many>";
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 150; ++i)
      s += "<rg-t" + std::to_string(i) + " a=\"" + std::to_string(i) + "\"/>";
  return s + "</rg-many>";
}

TEST(TreeRegion, ParsedTreesGiveBackTagsRegionsAndBlocks) {
  std::vector<std::string> many = {"rg-many"};
  for (int i = 0; i < 150; ++i)
    many.push_back("rg-t" + std::to_string(i));
  struct Case {
    std::string text;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {"<rg-r a=\"1\"><rg-c>x &amp; y</rg-c><rg-c/><![CDATA[z]]></rg-r>", {"rg-r", "rg-c"}},
      // Last root wins: the first tree is dropped while the region lives on.
      {"<rg-first><rg-c/></rg-first><rg-second><rg-c>t</rg-c></rg-second>",
       {"rg-first", "rg-second", "rg-c"}},
      // An unfinished second root next to a finished one, and unclosed elements.
      {"<rg-done/><rg-open><rg-c>", {"rg-done", "rg-open", "rg-c"}},
      {"<?xml version=\"1.0\"?><!DOCTYPE d><rg-open><rg-c a='1'>text", {"rg-open", "rg-c"}},
      {manyTags(), many},
      // Chains of one tag, whose start and end tags the reader takes in one step.
      {"<rg-n><rg-n><rg-n a=\"1\">x</rg-n></rg-n><rg-n/></rg-n><rg-n><rg-n>", {"rg-n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const Baseline before;
    {
      Tree root = parse(c.text);
      ASSERT_NE(root, nullptr);
      EXPECT_FALSE(write(root.get()).empty());
    }
    before.expectRestored(c.tags);
  }
}

TEST(TreeRegion, CountsEachNodesUseOfItsTag) {
  const Baseline before;
  {
    Tree root = parse(manyTags());
    // Three rounds of each tag, one use per node, whatever the reader's cache did.
    EXPECT_EQ(TagTable::userCount("rg-t0"), 3u);
    EXPECT_EQ(TagTable::userCount("rg-t149"), 3u);
    EXPECT_EQ(TagTable::userCount("rg-many"), 1u);
    root->firstChild()->setTag("rg-renamed");
    EXPECT_EQ(TagTable::userCount("rg-t0"), 2u);
    EXPECT_EQ(TagTable::userCount("rg-renamed"), 1u);
    Tree chain = parse("<rg-n><rg-n><rg-n>x</rg-n></rg-n><rg-n/><rg-m><rg-n/></rg-m></rg-n>");
    EXPECT_EQ(TagTable::userCount("rg-n"), 5u);
  }
  before.expectRestored({"rg-t0", "rg-t149", "rg-many", "rg-renamed", "rg-n"});
}

TEST(TreeRegion, ASmallDocumentTakesLittleMemory) {
  // Many small documents may be kept at once: none may hold a whole page for a few nodes.
  Tree small = parse("<rg-r><rg-a x=\"1\">t</rg-a><rg-b/></rg-r>");
  ASSERT_NE(small->region(), nullptr);
  EXPECT_LE(small->region()->pageBytes(), 1024u);
  EXPECT_EQ(small->firstChild()->region(), small->region());
  // A large one fills whole pages.
  std::string text = "<rg-r>";
  for (int i = 0; i < 5000; ++i)
    text += "<rg-a x=\"" + std::to_string(i) + "\">t</rg-a>";
  Tree large = parse(text + "</rg-r>");
  EXPECT_GE(large->region()->pageBytes(), 5000 * sizeof(TreeNode));
  EXPECT_EQ(large->lastChild()->region(), large->region());
}

TEST(TreeRegion, ALargeDocumentsPagesGrowWithIt) {
  // Nodes of a document of many megabytes in 64 KiB pages took a fault for every 4 KiB of
  // them; its pages grow instead, so a few hold them all (674 pages of 64 KiB before).
  std::string text = "<rg-r>";
  while (text.size() < (size_t{9} << 20))
    text += "<rg-a x=\"12345\">t</rg-a>";
  const Baseline before;
  {
    Tree large = parse(text + "</rg-r>");
    ASSERT_NE(large, nullptr);
    const TreeRegion* region = large->region();
    EXPECT_LE(region->pageCount(), 24u);
    EXPECT_EQ(attr(large->lastChild(), "x"), "12345");
    EXPECT_EQ(large->lastChild()->region(), region);
  }
  before.expectRestored({"rg-r", "rg-a"});
}

TEST(TreeRegion, EveryLiveRegionIsFoundFromItsNodes) {
  // Nodes name their region by a number that is given again once its region is gone: many
  // documents kept at once, half of them dropped and as many read again, each node must
  // still find its own region and its texts.
  const Baseline before;
  std::vector<Tree> kept;
  const auto read = [&](int i) {
    kept.push_back(parse("<rg-r><rg-a x=\"" + std::to_string(i) + "\">t" + std::to_string(i) +
                         "</rg-a></rg-r>"));
  };
  for (int i = 0; i < 150; ++i)
    read(i);
  for (size_t i = 0; i < kept.size(); i += 2)
    kept[i].reset();
  for (int i = 150; i < 300; ++i)
    read(i);
  std::vector<const TreeRegion*> seen;
  int live = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i]) continue;
    SCOPED_TRACE(i);
    ++live;
    const TreeNode* a = kept[i]->firstChild();
    const std::string n = std::to_string(i);
    ASSERT_NE(kept[i]->region(), nullptr);
    EXPECT_EQ(a->region(), kept[i]->region());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), a->region()), seen.end());
    seen.push_back(a->region());
    EXPECT_EQ(attr(a, "x"), n);
    EXPECT_EQ(str(a->content()), "t" + n);
  }
  EXPECT_EQ(live, 225);
  EXPECT_EQ(TreeRegion::liveRegions(), before.regions + live);
  kept.clear();
  before.expectRestored({"rg-r", "rg-a"});
}

TEST(TreeRegion, DetachedSubtreeOutlivesItsParsedTree) {
  const Baseline before;
  TreeNode* root =
      parse("<rg-old><rg-a x=\"1\">text &lt; here<rg-b y='2'>deep</rg-b></rg-a><rg-z/></rg-old>")
          .release();
  TreeNode* a = root->firstChild();
  // Nobody stands on the old tree: detaching deletes it.
  a->detach();
  Tree detached(a);
  EXPECT_EQ(TagTable::userCount("rg-old"), 0u);
  EXPECT_EQ(TagTable::userCount("rg-z"), 0u);
  // The region stays for the subtree: its texts, attributes and tags are intact.
  EXPECT_EQ(TreeRegion::liveRegions(), before.regions + 1);
  EXPECT_EQ(str(a->tagView()), "rg-a");
  EXPECT_EQ(str(a->content()), "text < here");
  EXPECT_EQ(attr(a, "x"), "1");
  EXPECT_EQ(attr(a->firstChild(), "y"), "2");
  EXPECT_EQ(write(a), "<rg-a x=\"1\">text &lt; here<rg-b y=\"2\">deep</rg-b>\n</rg-a>\n");
  detached.reset();
  before.expectRestored({"rg-old", "rg-a", "rg-b", "rg-z"});
}

TEST(TreeRegion, NodesMovedIntoAnotherTreeKeepTheirRegion) {
  const Baseline before;
  Tree host(newRootNode("rg-host"));
  {
    Tree parsed = parse("<rg-doc><rg-item k=\"v\">moved</rg-item><rg-rest/></rg-doc>");
    parsed->addRef(); // keeps the old tree while its child leaves
    TreeNode* item = parsed->firstChild();
    item->detach();
    ASSERT_TRUE(host->attachChild(item));
    parsed->release();
  }
  // The parsed document is gone; the moved node still reads from its region.
  EXPECT_EQ(TagTable::userCount("rg-doc"), 0u);
  EXPECT_EQ(write(host.get()), "<rg-host><rg-item k=\"v\">moved</rg-item>\n</rg-host>\n");
  host.reset();
  before.expectRestored({"rg-host", "rg-doc", "rg-item", "rg-rest"});
}

TEST(TreeRegion, ATreeLetsGoOfARegionItNoLongerUses) {
  // A long-lived tree takes parsed nodes in and gives them back: the regions must not pile
  // up in it.
  Tree host(newRootNode("rg-host"));
  host->addRef();
  const int64_t regions = TreeRegion::liveRegions();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TreeNode* doc =
        parse("<rg-doc><rg-item>" + std::to_string(i) + "</rg-item></rg-doc>").release();
    ASSERT_TRUE(host->attachChild(doc));
    EXPECT_EQ(TreeRegion::liveRegions(), regions + 1);
    doc->detach();
    doc->deleteTree();
    EXPECT_EQ(TreeRegion::liveRegions(), regions);
  }
  host->release();
}

TEST(TreeRegion, SwappedContentLeavesItsRegion) {
  const Baseline before;
  Tree first = parse("<rg-one><rg-p a=\"1\">first text</rg-p></rg-one>");
  {
    Tree second = parse("<rg-two><rg-q b=\"2\">second text</rg-q></rg-two>");
    first->firstChild()->swapContent(second->firstChild());
  }
  // What came from the second document's region outlives it.
  TreeNode* p = first->firstChild();
  EXPECT_EQ(str(p->tagView()), "rg-q");
  EXPECT_EQ(str(p->content()), "second text");
  EXPECT_EQ(attr(p, "b"), "2");
  EXPECT_EQ(attr(p, "a"), "");
  EXPECT_EQ(TagTable::userCount("rg-p"), 0u);
  EXPECT_EQ(TagTable::userCount("rg-q"), 1u);
  first.reset();
  before.expectRestored({"rg-one", "rg-two", "rg-p", "rg-q"});
}

TEST(TreeRegion, ChildrenSwappedAcrossParsedTreesFollowTheirNewTrees) {
  const Baseline before;
  Tree first = parse("<rg-one><rg-x><rg-k1>one</rg-k1></rg-x></rg-one>");
  Tree second = parse("<rg-two><rg-y><rg-k2>two</rg-k2><rg-k3/></rg-y></rg-two>");
  ASSERT_TRUE(first->firstChild()->swapWithChildren(second->firstChild()));
  second.reset();
  EXPECT_EQ(write(first.get()),
            "<rg-one><rg-y><rg-k2>two</rg-k2>\n<rg-k3></rg-k3>\n</rg-y>\n</rg-one>\n");
  first.reset();
  before.expectRestored({"rg-one", "rg-two", "rg-x", "rg-y", "rg-k1", "rg-k2", "rg-k3"});
}

TEST(TreeRegion, ChangedParsedNodesGiveBackWhatTheyTook) {
  const Baseline before;
  {
    Tree root = parse("<rg-r><rg-a x=\"1\">t</rg-a><rg-b/></rg-r>");
    TreeNode* a = root->firstChild();
    a->addAttribute("added", std::string(300, 'v').c_str()); // outgrows the embedded block
    a->appendContent(std::string(200, 'c'));
    EXPECT_EQ(attr(a, "x"), "1");
    EXPECT_EQ(attr(a, "added").size(), 300u);
    newChildNode(root->childAt(1), "rg-new");
    EXPECT_EQ(a->nextSibling(), root->childAt(1));
  }
  before.expectRestored({"rg-r", "rg-a", "rg-b", "rg-new"});
}

// Whether each system page from `from` on, for `bytes`, is in memory: all (1), none (0) or
// some (-1).
int residency(const void* from, size_t bytes) {
  const auto start = (reinterpret_cast<uintptr_t>(from) + 4095) & ~uintptr_t{4095};
  std::vector<unsigned char> pages(bytes / 4096);
  if (mincore(reinterpret_cast<void*>(start), pages.size() * 4096, pages.data()) != 0) return -2;
  const auto in = static_cast<size_t>(
      std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
  return in == pages.size() ? 1 : in == 0 ? 0 : -1;
}

TEST(TreeRegion, ALargeTextsRestOfNodesComesAsOnePlannedPage) {
  // A large text's nodes past the first part read come in one page sized from that part and
  // filled in at once; the part of it left unused at the end goes back to the system.
  constexpr size_t kText = size_t{16} << 20;
  const Baseline before;
  TreeRegion* region = TreeRegion::createForText(kText);
  TreeRegion::addUser(region);
  const size_t read = TreeRegion::planningPoint(kText);
  ASSERT_EQ(read, kText / 32);
  EXPECT_EQ(TreeRegion::planningPoint(kText / 4), SIZE_MAX);
  // Three bytes of nodes for each byte read.
  for (size_t carved = 0; carved < 3 * read; carved += 64)
    region->allocate(64);
  const size_t pagesBefore = region->pageBytes();
  region->planNodes(read, kText - read);
  char* first = nullptr;
  while (region->pageBytes() == pagesBefore)
    first = static_cast<char*>(region->allocate(64));
  const size_t planned = region->pageBytes() - pagesBefore;
  const size_t rest = 3 * (kText - read);
  EXPECT_GE(planned, rest - (size_t{2} << 20));
  EXPECT_LE(planned, rest + rest / 8);
  // Filled in already, and given back from past the last node once the parse is over.
  const size_t tail = size_t{8} << 20;
  EXPECT_EQ(residency(first + 4096, tail), 1);
  region->giveBackUnused();
  EXPECT_EQ(residency(first + 4096, tail), 0);
  // What was given back is still the region's: a node carved across it is written whole.
  auto* later = static_cast<char*>(region->allocate(8192));
  std::memset(later, 7, 8192);
  EXPECT_EQ(residency(later + 4096, 4096), 1);
  TreeRegion::release(region);
  before.expectRestored({});
}

TEST(TreeRegion, TheReaderPlansTheRestOfALargeDocumentsNodes) {
  // Pages that grew as the reader went took 14 for these records' 170 MB of nodes: planned
  // once the first thirty-second of them is read, the rest takes one.
  const std::string record = "<rg-p x=\"3\">v</rg-p>";
  const std::string records = repeated(record, size_t{24} << 20);
  Tree tree = parse("<r>" + records + "</r>");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(static_cast<size_t>(tree->numChildren()), records.size() / record.size());
  EXPECT_LE(tree->region()->pageCount(), 9u);
}

TEST(TreeRegion, LargeTextsWhoseNodesDoNotFollowThePlanReadWhole) {
  // The plan guesses from the first part read: a rest with far fewer or far more nodes than
  // that part is read whole all the same.
  // Eleven bytes of nodes per byte of text, then none, and the other way round.
  const std::string dense = "<q></q>";
  const std::string record = "<rg-p x=\"2\">u</rg-p>";
  const std::string head = repeated(dense, size_t{1} << 20);
  const std::string prose((size_t{8} << 20) + 3, 'w');
  const std::string records = repeated(record, size_t{9} << 20);
  struct Case {
    std::string text;
    size_t children;
    const char* lastTag;
  };
  const Case cases[] = {
      {"<r>" + head + prose + "</r>", head.size() / dense.size(), "q"},
      {"<r>" + prose + records + "</r>", records.size() / record.size(), "rg-p"},
  };
  for (const Case& c : cases) {
    Tree tree = parse(c.text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(static_cast<size_t>(tree->numChildren()), c.children);
    EXPECT_STREQ(tree->lastChild()->tag(), c.lastTag);
    EXPECT_TRUE(tree->content() == prose);
    // The rest is planned at eight bytes of nodes per byte of text at most, however dense the
    // first part: the first case's plan would be some 110 MB, for 9.4 MB of text.
    EXPECT_LE(tree->region()->pageBytes(), 9 * c.text.size());
  }
}

// Parsed attributes stay in the text of their start tag, each value moved down to follow
// its name: they read back whole, change in place, and move out whole when they grow.
TEST(TreeRegion, ParsedAttributesLeftInTheTextReadAndChange) {
  const Baseline before;
  const std::string longValue(40, 'L');
  Tree root =
      parse("<rg-r><rg-a  first = \"1\" s='x \"q\" &lt;y&gt;' bare x=\"&amp;amp;\" long=\"" +
            longValue + "\" first=\"dup\"\t e=\"\"/>after<rg-b k='v'>text</rg-b></rg-r>");
  TreeNode* a = root->firstChild();
  struct Case {
    int index;
    const char* name;
    std::string value;
  };
  const Case cases[] = {{0, "first", "1"}, {1, "s", "x \"q\" <y>"}, {2, "bare", ""},
                        {3, "x", "&amp;"}, {4, "long", longValue},  {5, "first", "dup"},
                        {6, "e", ""}};
  ASSERT_EQ(a->attributeCount(), 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(str(a->attributes().name(c.index)), c.name);
    EXPECT_EQ(str(a->attributes().value(c.index)), c.value);
  }
  // The text and the element after the start tag are untouched by the moves.
  EXPECT_EQ(str(root->content()), "after");
  EXPECT_EQ(attr(root->childAt(1), "k"), "v");
  EXPECT_EQ(str(root->childAt(1)->content()), "text");

  a->removeAttribute("first"); // in place: the rest slide down over the tag's own bytes
  EXPECT_EQ(write(a), "<rg-a s=\"x &quot;q&quot; &lt;y>\" bare=\"\" x=\"&amp;amp;\" long=\"" +
                          longValue + "\" e=\"\"></rg-a>\n");
  a->addAttribute("added", "new"); // outgrows the block: moves out
  EXPECT_EQ(attr(a, "long"), longValue);
  EXPECT_EQ(attr(a, "s"), "x \"q\" <y>");
  EXPECT_EQ(attr(a, "added"), "new");
  EXPECT_EQ(a->attributeCount(), 6);
  EXPECT_EQ(str(a->tagView()), "rg-a");
  root.reset();
  before.expectRestored({"rg-r", "rg-a", "rg-b"});
}

#if defined(TX_POOL_ASAN)
TEST(TreeRegion, FreedNodesArePoisonedWhileTheirRegionLives) {
  Tree root = parse("<rg-r><rg-a>t</rg-a><rg-b/></rg-r>");
  root->addRef();
  TreeNode* a = root->firstChild();
  a->detach();
  a->deleteTree(); // the region lives on for the rest of the document
  EXPECT_TRUE(__asan_address_is_poisoned(a));
  EXPECT_EQ(str(root->firstChild()->tagView()), "rg-b");
  root->release();
}
#endif

} // namespace
} // namespace tessaryxml
