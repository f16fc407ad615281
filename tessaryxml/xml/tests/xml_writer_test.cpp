/*
 * Trees built by hand or parsed from text are written out and compared with the exact expected
 * bytes. The cases fix the line layout, the breaking of long content, the escaping and the order
 * of declaration attributes. Two tests also parse the output again, to show that contents and
 * attribute values survive the round trip.
 */
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/xml/tests/document_test_support.h"

namespace tessaryxml {
namespace {

using testing::parse;
using testing::str;
using testing::Tree;
using testing::write;

// The declaration appears only once an encoding is set; a new root is written without one.
TEST(XmlWriter, NewDocumentWithDeclaration) {
  Tree root(newRootNode("unnamed"));
  EXPECT_EQ(write(root.get()), "<unnamed></unnamed>\n");
  root->setEncoding("utf-8");
  EXPECT_EQ(write(root.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<unnamed></unnamed>\n");
}

// The line feed comes after each end tag and not after a start tag, so the first child shares its
// parent's line and later ones begin their own.
TEST(XmlWriter, ChildrenFollowOnTheParentsLine) {
  Tree root(newRootNode("Settings"));
  root->setEncoding("utf-8");
  newChildNode(root.get(), "a")->setContent("1");
  newChildNode(root.get(), "b");
  EXPECT_EQ(write(root.get()), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                               "<Settings><a>1</a>\n"
                               "<b></b>\n"
                               "</Settings>\n");
}

// A null tag on the root and an emptied one on the child lead to the same substitute name.
TEST(XmlWriter, MissingOrEmptyTagIsWrittenAsNothing) {
  Tree root(newRootNode(nullptr));
  newChildNode(root.get(), "x")->setTag("");
  EXPECT_EQ(write(root.get()), "<nothing><nothing></nothing>\n</nothing>\n");
}

// A break needs a blank or line feed with more than 80 bytes before it on the line, so 200 letters
// in a row stay whole. The count starts again after a break: 79 more letters and a blank cause no
// second one.
TEST(XmlWriter, LongContentBreaksAfterEightyBytes) {
  struct Case {
    std::string content;
    std::string written;
  };
  const std::string a85(85, 'a');
  const std::string a90(90, 'a');
  const Case cases[] = {
      {std::string(200, 'z'), std::string(200, 'z')},
      {a85 + " bbb", a85 + " \nbbb"},
      {a90 + "   \n  bbb", a90 + " \nbbb"}, // the run after the break is dropped
      {a90 + "\nbbb", a90 + "\nbbb"},       // an LF break adds no second LF
      {std::string(80, 'a') + " b", std::string(80, 'a') + " b"}, // n must pass 80
      {a85 + "&" + " tail", a85 + "&amp;\ntail"}, // the blank after an entity is dropped
      {a85 + " " + a85 + " end", a85 + " \n" + a85 + " \nend"},
      {"<\"q\">&", "&lt;&quot;q&quot;&gt;&amp;"},
      // Runs of plain bytes are passed over sixteen at a time: entities on either side of
      // such a step, and the first possible break inside one.
      {std::string(15, 'a') + "<" + std::string(16, 'b') + ">c",
       std::string(15, 'a') + "&lt;" + std::string(16, 'b') + "&gt;c"},
      {std::string(31, 'a') + "\"" + std::string(40, 'b'),
       std::string(31, 'a') + "&quot;" + std::string(40, 'b')},
      {std::string(80, 'a') + "  " + std::string(20, 'b'), // 80 not, 81 breaks
       std::string(80, 'a') + "  \n" + std::string(20, 'b')},
      {a90 + " " + std::string(79, 'b') + " " + std::string(30, 'c'),
       a90 + " \n" + std::string(79, 'b') + " " + std::string(30, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Tree root(newRootNode("t"));
    root->setContent(c.content.c_str());
    EXPECT_EQ(write(root.get()), "<t>" + c.written + "</t>\n");
  }
}

TEST(XmlWriter, CdataIsWrittenAsItStandsUnlessItHoldsItsEnd) {
  Tree root(newRootNode("r"));
  TreeNode* plain = newChildNode(root.get(), "p");
  plain->setContent("a < b & \"c\"");
  plain->setCdata(true);
  TreeNode* tricky = newChildNode(root.get(), "q");
  // This content holds the sequence that ends a CDATA section, so the writer falls back to
  // escaping. The text reads back the same, but the CDATA flag is lost.
  tricky->setContent("x]]>y");
  tricky->setCdata(true);
  const std::string text = write(root.get());
  EXPECT_EQ(text, "<r><p><![CDATA[a < b & \"c\"]]></p>\n<q>x]]&gt;y</q>\n</r>\n");
  Tree back(parse(text));
  EXPECT_EQ(str(back->firstChild()->content()), "a < b & \"c\"");
  EXPECT_TRUE(back->firstChild()->cdata());
  EXPECT_EQ(str(back->lastChild()->content()), "x]]>y");
  EXPECT_FALSE(back->lastChild()->cdata());
}

TEST(XmlWriter, DeclarationAttributesInTheirOrder) {
  // The source order is standalone, encoding, version; the output puts version first and
  // standalone last.
  Tree root(parse("<?xml standalone='no' encoding=\"utf-8\" version=\"1.0\" ?><r/>"));
  EXPECT_EQ(write(root.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n<r></r>\n");
}

TEST(XmlWriter, WhatIsWrittenReadsBackTheSame) {
  Tree root(newRootNode("doc"));
  TreeNode* item = newChildNode(root.get(), "item");
  item->addAttribute("q", "a \"b\" & <c> 'd'");
  // The value already looks like an entity. Its ampersand must be escaped on writing and decoded
  // just once on reading, or it would come back shorter.
  item->addAttribute("amp", "&amp;lt;");
  item->setContent("1 < 2 && \"x\" > 'y' &amp;");
  // With no blank among the 300 letters the writer finds no place to break, so no line feed is
  // added to the content.
  newChildNode(item, "sub")->setContent(std::string(300, 'w').c_str());
  const std::string text = write(root.get());
  Tree back(parse(text));
  EXPECT_EQ(write(back.get()), text);
  // Equal output alone would not prove that the values are the original ones, so they are compared
  // directly as well.
  const TreeNode* readItem = back->firstChild();
  EXPECT_EQ(str(readItem->content()), "1 < 2 && \"x\" > 'y' &amp;");
  std::string_view v;
  ASSERT_TRUE(readItem->attributes().find("q", &v));
  EXPECT_EQ(str(v), "a \"b\" & <c> 'd'");
  ASSERT_TRUE(readItem->attributes().find("amp", &v));
  EXPECT_EQ(str(v), "&amp;lt;");
}

} // namespace
} // namespace tessaryxml
