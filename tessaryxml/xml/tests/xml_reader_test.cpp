#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/tests/document_test_support.h"

namespace tessaryxml {
namespace {

using testing::parse;
using testing::RecordingLog;
using testing::str;
using testing::Tree;
using testing::write;

// The body of a written document, without declaration and prolog.
std::string body(const std::string& text) {
  Tree root(parse(text));
  if (!root) return "(none)";
  std::string all = write(root.get());
  const size_t start = all.find("<" + std::string(root->tag() ? root->tag() : "nothing"));
  return all.substr(start);
}

TEST(XmlReader, ReadsAndWritesTheWayTheComponentDoes) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      // Text pieces around a child are joined by a blank.
      {"<r>x<b/>y</r>", "<r>x y<b></b>\n</r>\n"},
      // Leading blanks go, trailing blanks stay, blank-only runs vanish.
      {"<r>  a  <b/>\n  <c/>  </r>", "<r>a  <b></b>\n<c></c>\n</r>\n"},
      // Layout of every length up to past 16 bytes, of every kind of blank, before markup
      // and before text.
      {"<r>\n<a/>\n \t<b/>\r\n        <c/>\n\t\t\t\t\t\t\t\t\t<d/>\n                 <e/></r>",
       "<r><a></a>\n<b></b>\n<c></c>\n<d></d>\n<e></e>\n</r>\n"},
      {"<r><a/>\n   \r\n\t  x<b/>\n                    y</r>", "<r>x y<a></a>\n<b></b>\n</r>\n"},
      // CDATA only right after markup; after text it is skipped to its first '>'.
      {"<r><![CDATA[<keep> & ]]></r>", "<r><![CDATA[<keep> & ]]></r>\n"},
      {"<r>t<![CDATA[a>b]]></r>", "<r>t b]]&gt;</r>\n"},
      {"<r><![CDATA[c]]>dropped<x/>kept</r>", "<r><![CDATA[c kept]]><x></x>\n</r>\n"},
      {"<r>x<a/><![CDATA[y]]></r>", "<r><![CDATA[xy]]><a></a>\n</r>\n"},
      // Comments are dropped; end-tag names are not compared.
      {"<r><!-- c --><a>1</b></r>", "<r><a>1</a>\n</r>\n"},
      // Unclosed elements are accepted.
      {"<r><a><b>text", "<r><a><b>text</b>\n</a>\n</r>\n"},
      // The last root wins.
      {"<first/><second>2</second>", "<second>2</second>\n"},
      // Entities are decoded once per piece.
      {"<r>a&amp;lt;<b/>c&amp;gt;&lt;&gt;&quot;&apos;&#65;</r>",
       "<r>a&amp;lt; c&amp;gt;&lt;&gt;&quot;&amp;apos;&amp;#65;<b></b>\n</r>\n"},
      // Tags lose '<', attribute names lose quotes and '<'.
      {"<a<b \"q\"=\"1\" 'w'='x'/>", "<ab q=\"1\" w=\"x\"></ab>\n"},
      {"<a q=1 'w'=x/>", "<a q=\"1 \" w=\"x/>\"></a>\n"},
      // Quotes of either kind; an unquoted value runs to the next quote of either kind.
      {"<r a='say \"hi\"' b=\"it's\" c=x y z=\"w\"/>",
       "<r a=\"say &quot;hi&quot;\" b=\"it's\" c=\"x y z=\" w=\"\"></r>\n"},
      {"<r dup=\"1\" dup=\"2\" flag k = \"v\" />",
       "<r dup=\"1\" dup=\"2\" flag=\"\" k=\"v\"></r>\n"},
      // Values with entities or a lone '&', an empty value, a nameless one, and a value cut
      // off by the end of the text.
      {"<r a=\"x &amp; y\" b=\"&lt;1&gt;\" c=\"a&b\" =\"v\" d=\"\"/>",
       "<r a=\"x &amp; y\" b=\"&lt;1>\" c=\"a&amp;b\" d=\"\"></r>\n"},
      {"<r a=\"12", "<r a=\"12\"></r>\n"},
      // Values of every short length moved next to their names, with the next attribute
      // right behind the closing quote or further away.
      {"<r a=\"1\"b=\"22\"c=\"333\"d=\"4444\"e=\"55555\"f=\"666666\"g=\"7777777\"h=\"88888888\""
       "i=\"999999999\"j = '0123456789abcdefg'k=\"\"l=\"x\"/>",
       "<r a=\"1\" b=\"22\" c=\"333\" d=\"4444\" e=\"55555\" f=\"666666\" g=\"7777777\" "
       "h=\"88888888\" i=\"999999999\" j=\"0123456789abcdefg\" k=\"\" l=\"x\"></r>\n"},
      // Names run to their first ending byte wherever it lies, past digits, '-', '.', ':'
      // and bytes above ASCII, and the bytes dropped from them are found as far in.
      {"<ns:a-long.element-name:0123456789 an.attribute-name:with-0123456789=\"v\"/>",
       "<ns:a-long.element-name:0123456789 an.attribute-name:with-0123456789=\"v\">"
       "</ns:a-long.element-name:0123456789>\n"},
      {"<\xC3\xA9l\xC3\xA9ment-\xC3\xA0-nom-tr\xC3\xA8s-long x=\"1\"/>",
       "<\xC3\xA9l\xC3\xA9ment-\xC3\xA0-nom-tr\xC3\xA8s-long x=\"1\"></\xC3\xA9l\xC3\xA9ment-"
       "\xC3\xA0-nom-tr\xC3\xA8s-long>\n"},
      {"<abcdefghijklmnopqrst<uvw abcdefghijklmnopq\"rst'uv<w=\"1\"/>",
       "<abcdefghijklmnopqrstuvw abcdefghijklmnopqrstuvw=\"1\"></abcdefghijklmnopqrstuvw>\n"},
      // Text outside the root is ignored; an empty tag has no name.
      {"junk <r>in</r> more junk", "<r>in</r>\n"},
      {"<>x</>", "<nothing>x</nothing>\n"},
      // The text ends at its first 0 byte.
      {"<r>abc", "<r>abc</r>\n"},
      // A start tag repeating the one before it and an end tag naming the open element are
      // read without scanning their names: a name that only starts like the tag, or goes on
      // past it, or an end tag of another name reads as any other.
      {"<a><a>1</a>2</a>", "<a>2<a>1</a>\n</a>\n"},
      {"<level><levelx>1</levelx></level>", "<level><levelx>1</levelx>\n</level>\n"},
      {"<levelx><level>1</level></levelx>", "<levelx><level>1</level>\n</levelx>\n"},
      // Eight bytes are the longest tag read as one word; nine take the usual way.
      {"<abcdefgh><abcdefgh>1</abcdefgh>2</abcdefgh>",
       "<abcdefgh>2<abcdefgh>1</abcdefgh>\n</abcdefgh>\n"},
      {"<abcdefghi><abcdefghi>1</abcdefghi>2</abcdefghi>",
       "<abcdefghi>2<abcdefghi>1</abcdefghi>\n</abcdefghi>\n"},
      // The repeated tag ends in every way a tag can.
      {"<r><a/><a\tk=\"1\"/><a\n>x</a><a>y</a></r>",
       "<r><a></a>\n<a k=\"1\"></a>\n<a>x</a>\n<a>y</a>\n</r>\n"},
      // A '<' dropped from the first tag is still there in the second.
      {"<r><a<b>1</ab><a<b>2</ab></r>", "<r><ab>1</ab>\n<ab>2</ab>\n</r>\n"},
      // End tags longer or shorter than the open element's tag, or with a blank, close it.
      {"<r><ab>1</abc>2</r>", "<r>2<ab>1</ab>\n</r>\n"},
      {"<r><abc>1</ab>2</r>", "<r>2<abc>1</abc>\n</r>\n"},
      {"<r><a>1</a >2</r>", "<r>2<a>1</a>\n</r>\n"},
      {"<r><a>1</b>2</r>", "<r>2<a>1</a>\n</r>\n"},
      // An end tag cut off by the end of the text.
      {"<r><a>1</a", "<r><a>1</a>\n</r>\n"},
      // Blanks after a '<' are passed over; the byte right after it still says the kind, so
      // "< !x" is a start tag.
      {"<r>< a>1</a>\t<\n b/>< !x/></r>", "<r><a>1</a>\n<b></b>\n<!x></!x>\n</r>\n"},
      {"<r>x<  ", "<r>x</r>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(body(c.text), c.written);
  }
}

TEST(XmlReader, ZeroByteEndsTheText) {
  const std::string text("<r>ab\0cd</r>", 12);
  EXPECT_EQ(body(text), "<r>ab</r>\n");
}

TEST(XmlReader, NoElementGivesNoTree) {
  for (const char* text :
       {"", "   ", "<?xml version=\"1.0\"?>", "no markup", "<!-- only -->", "<"}) {
    SCOPED_TRACE(text);
    ParseEngine engine(text, std::strlen(text));
    TreeNode* root = reinterpret_cast<TreeNode*>(1);
    EXPECT_TRUE(parseXmlText(engine, nullptr, nullptr, &root));
    EXPECT_EQ(root, nullptr);
  }
  ParseEngine engine("<r/>", 4);
  EXPECT_FALSE(parseXmlText(engine, nullptr, nullptr, nullptr));
}

TEST(XmlReader, DeclarationsAndProlog) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>",
       "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<r></r>\n"},
      {"<?xml\tversion='1.0'\r\n encoding='ISO-8859-1' ?><r/>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<r></r>\n"},
      // Without a blank after "xml" it is a processing instruction for the prolog.
      {"<?xml?><r/>", "<?xml?>\n\n<r></r>\n"},
      {"<?pi data?>\n<r/>", "<?pi data?>\n\n<r></r>\n"},
      {"<!DOCTYPE r [<!ENTITY e \"v\">]><r/>", "<!DOCTYPE r [<!ENTITY e \"v\">]>\n\n<r></r>\n"},
      // Instructions inside elements go to the prolog too, after text as well.
      {"<r><?inner x?>t</r>", "<?inner x?>\n\n<r>t</r>\n"},
      {"<r>t<?inner x?>u</r>", "<?inner x?>\n\n<r>t u</r>\n"},
      // The shortest instruction ends at its own question mark.
      {"<?><r/>", "<?>\n\n<r></r>\n"},
      // "xml" is known in any case.
      {"<?XmL version='1.0'?><r/>", "<?xml version=\"1.0\" ?>\n<r></r>\n"},
      // An unquoted value ends at white space instead of swallowing the document.
      {"<?xml version=1.0 encoding=utf-8?><r/>",
       "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<r></r>\n"},
      // The last root takes the prolog as it stood when that root closed.
      {"<?a?><b/><?c?><d/><?e?>", "<?a?>\n<?c?>\n\n<d></d>\n"},
      // An instruction ends at the first "?>" only, near its start or far in.
      {"<?a ? > b?><r/>", "<?a ? > b?>\n\n<r></r>\n"},
      {"<?abcdef?><r/>", "<?abcdef?>\n\n<r></r>\n"},
      {"<?abcdefg?><r/>", "<?abcdefg?>\n\n<r></r>\n"},
      {"<?abcdef?x>yz?><r/>", "<?abcdef?x>yz?>\n\n<r></r>\n"},
      {"<?a-longer-instruction with words?><r/>",
       "<?a-longer-instruction with words?>\n\n<r></r>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tree root(parse(c.text));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(write(root.get()), c.written);
  }
}

TEST(XmlReader, ReportsItsThreeProblems) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    const char* written;
  };
  const Case cases[] = {
      {"<r><a>x</a <b/></r>",
       {"error: Error in closing tag", "data: error_tag=a"},
       "<r><a>x</a>\n<b></b>\n</r>\n"},
      {"<r/></r <x/>", {"error: Error in closing tag"}, "<x></x>\n"},
      {"<r><a/><!-- open", {"error: Unclosed comment"}, "<r><a></a>\n</r>\n"},
      {"<!DOCTYPE r [ <x/>", {"error: Failed to parse DTD"}, nullptr},
      {"<r>fine</r>", {}, "<r>fine</r>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingLog log;
    Tree root(parse(c.text, &log));
    EXPECT_EQ(log.lines, c.lines);
    if (c.written) {
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(write(root.get()), c.written);
    } else {
      EXPECT_EQ(root, nullptr);
    }
  }
}

TEST(XmlReader, DroppedTreesAreFreed) {
  const int64_t before = NodePool::liveBlocks();
  for (const char* text : {"<a><b/></a><c><d>unfinished", "<a/><?xml version=\"1.0\"?>",
                           "<?xml version=\"1.0\"?><?xml version=\"1.1\"?>", "<a/><b/><c/>",
                           "<r>one<x/>two<y/>three</r>"}) {
    SCOPED_TRACE(text);
    parse(text);
    EXPECT_EQ(NodePool::liveBlocks(), before);
  }
  Tree kept(parse("<a/><b>2</b><c><d>unfinished"));
  EXPECT_EQ(str(kept->tagView()), "b");
}

// The percentages a monitor reported, in order.
struct Sink : FireComEvent {
  std::vector<int> seen;
  int32_t fireEvent(int32_t, int32_t, int32_t percent, void*) override {
    seen.push_back(percent);
    return 0;
  }
};

// The percentages reported while the text is read.
std::vector<int> progressOf(const std::string& text) {
  Sink sink;
  ProgressMonitor monitor(103, 0, &sink, 100);
  Tree tree(parse(text, nullptr, &monitor));
  return sink.seen;
}

TEST(XmlReader, ProgressRisesToOneHundred) {
  std::string text = "<r>";
  for (int i = 0; i < 2000; ++i)
    text += "<item>" + std::to_string(i) + "</item>";
  text += "</r>";
  const std::vector<int> seen = progressOf(text);
  ASSERT_GE(seen.size(), 10u);
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(progressOf("").empty());
}

// Progress is reported as if the monitor were moved to the slash of every end tag: the
// same percentages, none skipped, also where end tags lie far apart.
TEST(XmlReader, ProgressFollowsEveryEndTag) {
  struct Case {
    int children;
    int spread;
  };
  // Irregular gaps between end tags, in a small text and in one past the monitor's scaling.
  for (const Case c : {Case{150, 500}, Case{3000, 700}, Case{40, 9000}}) {
    SCOPED_TRACE(c.children);
    std::string text = "<r>";
    for (int i = 0; i < c.children; ++i)
      text += "<c>" + std::string(static_cast<size_t>((i * 7919) % c.spread + 1), 'x') + "</c>";
    text += "</r>";
    Sink expected;
    ProgressMonitor reference(103, 0, &expected, 0);
    reference.reset(static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '<' && text[i + 1] == '/')
        reference.setPosition(static_cast<uint32_t>(i + 1), nullptr);
    reference.finish();
    EXPECT_GT(expected.seen.size(), 20u);
    EXPECT_EQ(progressOf(text), expected.seen);
  }
}

TEST(XmlReader, ContentsOutliveTheEngineAndTheirTree) {
  // The old tree goes when the detached node takes its only reference along.
  TreeNode* root = parse("<r><a>in place &amp; decoded</a><b>x</b></r>").release();
  TreeNode* keep = root->firstChild();
  keep->addRef();
  keep->detach();
  keep->release();
  Tree detached(keep);
  EXPECT_EQ(str(keep->content()), "in place & decoded");
}

TEST(XmlReader, ManyPiecesAndManyTagsStayLinear) {
  std::string text = "<r>";
  for (int i = 0; i < 20000; ++i)
    text += "p<t" + std::to_string(i) + "/>";
  text += "</r>";
  Tree root(parse(text));
  EXPECT_EQ(root->numChildren(), 20000);
  EXPECT_EQ(root->content().size(), 20000u * 2 - 1);
  EXPECT_EQ(str(root->childAt(12345)->tagView()), "t12345");
}

// Hostile texts of 200,000 openers each: whatever the reader searches ahead for, it does not
// search again once the end is known to be missing, and the prolog is not copied per root.
TEST(XmlReader, WorkStaysLinearOnUnclosedConstructs) {
  struct Case {
    const char* name;
    const char* prefix;
    const char* opener;
    const char* rootTag;
  };
  const Case cases[] = {
      {"instruction in an element", "<r>", "<?a ", "r"},
      {"instruction outside the root", "", "<?a ", nullptr},
      {"comment", "<r>", "<!-- ", "r"},
      {"CDATA section", "<r>", "<![CDATA[ ", "r"},
      {"DOCTYPE", "<r>", "<!DOCTYPE ", "r"},
      {"declaration", "<r>", "<?xml ", "r"},
      {"other markup", "<r>", "<!x ", "r"},
      {"instructions between roots", "", "<?a?><b/>", "b"},
  };
  constexpr int kOpeners = 200000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.prefix;
    for (int i = 0; i < kOpeners; ++i)
      text += c.opener;
    ParseEngine engine(text.data(), text.size());
    TreeNode* root = nullptr;
    ASSERT_TRUE(parseXmlText(engine, nullptr, nullptr, &root));
    Tree tree(root);
    if (c.rootTag) {
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(str(root->tagView()), c.rootTag);
    } else {
      EXPECT_EQ(root, nullptr);
    }
    EXPECT_LE(engine.extraWork(), 3 * text.size());
  }
}

TEST(ParseEngine, CursorOperations) {
  ParseEngine e("ab<y<z>>w", 9);
  StringBuffer out;
  e.copyUntil('<', out);
  EXPECT_EQ(std::string(out.getString()), "ab");
  out.clear();
  e.skipPast("<");
  EXPECT_TRUE(e.copyBalanced('<', '>', 1, out));
  EXPECT_EQ(std::string(out.getString()), "y<z>>");
  EXPECT_EQ(e.current(), 'w');
  ParseEngine f("y<z>", 4);
  out.clear();
  EXPECT_FALSE(f.copyBalanced('<', '>', 1, out));
  EXPECT_EQ(std::string(out.getString()), "y<z>");
  EXPECT_TRUE(f.atEnd());
  ParseEngine g("abc>def", 7);
  EXPECT_TRUE(g.skipToBefore('>', '<'));
  EXPECT_EQ(g.current(), '>');
  ParseEngine h("abc<def>", 8);
  EXPECT_FALSE(h.skipToBefore('>', '<'));
  EXPECT_EQ(h.current(), '<');
  ParseEngine i("text?X>rest", 11);
  out.clear();
  EXPECT_TRUE(i.copyThrough("?x>", out));
  EXPECT_EQ(std::string(out.getString()), "text?X>");
  EXPECT_FALSE(i.copyThrough("zz", out));
  EXPECT_EQ(i.current(), 'r');
  ParseEngine j("a-->b", 5);
  EXPECT_TRUE(j.skipPast("-->"));
  EXPECT_EQ(j.current(), 'b');
  EXPECT_FALSE(j.skipPast("-->"));
  ParseEngine k("name=val/x", 10);
  out.clear();
  k.copyUntilAny7(" \t\r\n=/>", out);
  EXPECT_EQ(std::string(out.getString()), "name");
  ParseEngine m("ab\"cd", 5);
  out.clear();
  m.copyUntilAny2("\"'", out);
  EXPECT_EQ(std::string(out.getString()), "ab");
  ParseEngine n("  \t\nx", 5);
  n.skipBlanks();
  EXPECT_EQ(n.current(), 'x');
}

} // namespace
} // namespace tessaryxml
