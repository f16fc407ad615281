// The members that read and change a node's tag, content, flag, attributes and declaration,
// exchange nodes between objects, sort children and read the log.

#include <gtest/gtest.h>

#include <functional>

#include "tessaryxml/com/tests/xml_object_test_support.h"

namespace tessaryxml {
namespace {

using namespace testing;

// Text outside ASCII goes in as a wide string and is compared as UTF-8. The G clef lies above
// U+FFFF and takes a surrogate pair, so code that handled single UTF-16 units would break it.
TEST(ContentMembers, TagAndContentKeepEveryCharacter) {
  ComPtr<ITessaryXml> root = newXml();
  const std::string text = "Gr\xC3\xBCn \xE2\x82\xAC \xF0\x9D\x84\x9E"; // ü, €, a G clef
  ASSERT_EQ(root->put_Tag(bstr(" " + text + " ").get()), S_OK);
  EXPECT_EQ(tagOf(root.get()), " " + text + " "); // a put tag is not trimmed
  ASSERT_EQ(root->put_Content(bstr(text).get()), S_OK);
  EXPECT_EQ(contentOf(root.get()), text);
  // A null tag is accepted and leaves the tag empty; it does not bring back the default "unnamed".
  // An element cannot be written without a name, so the writer puts "nothing" in both tags while
  // get_Tag still answers empty text.
  ASSERT_EQ(root->put_Tag(nullptr), S_OK);
  EXPECT_EQ(tagOf(root.get()), "");
  EXPECT_EQ(xmlOf(root.get()), "<nothing>" + text + "</nothing>\n");

  // Null out pointers are refused rather than written through.
  EXPECT_EQ(root->get_Tag(nullptr), E_POINTER);
  EXPECT_EQ(root->get_Content(nullptr), E_POINTER);
  EXPECT_EQ(root->get_TreeId(nullptr), E_POINTER);
}

// get_Content answers empty text for both states, so only GetChildContent, called on the parent,
// can tell them apart: an empty string for a, a null one for b.
TEST(ContentMembers, EmptyContentStaysApartFromNoContent) {
  ComPtr<ITessaryXml> root = newXml();
  ComPtr<ITessaryXml> a = newChild(root.get(), "a", "x");
  ComPtr<ITessaryXml> b = newChild(root.get(), "b");
  ASSERT_EQ(a->put_Content(bstr(u"").get()), S_OK); // empties the content it has
  ASSERT_EQ(b->put_Content(nullptr), S_OK);         // creates none
  Bstr content;
  ASSERT_EQ(root->GetChildContent(bstr(u"a").get(), content.out()), S_OK);
  EXPECT_FALSE(content.isNull());
  EXPECT_EQ(content.length(), 0u);
  ASSERT_EQ(root->GetChildContent(bstr(u"b").get(), content.out()), S_OK);
  EXPECT_TRUE(content.isNull());
  EXPECT_EQ(contentOf(a.get()), ""); // empty, not null, either way
  EXPECT_EQ(contentOf(b.get()), "");

  // Appending empty text to a node without content must not create an empty content, so the state
  // stays null. The first append with text creates the content and the next one extends it.
  ASSERT_EQ(b->AppendToContent(bstr(u"").get()), S_OK);
  ASSERT_EQ(root->GetChildContent(bstr(u"b").get(), content.out()), S_OK);
  EXPECT_TRUE(content.isNull());
  ASSERT_EQ(b->AppendToContent(bstr(u"one ").get()), S_OK);
  ASSERT_EQ(b->AppendToContent(bstr(u"two").get()), S_OK);
  EXPECT_EQ(contentOf(b.get()), "one two");

  // The starting value 9 is neither of the flag's values, so a getter that succeeded without
  // writing its result would be noticed.
  LONG flag = 9;
  // The flag is kept as a truth value: 5 goes in and 1 comes out.
  ASSERT_EQ(b->put_Cdata(5), S_OK);
  ASSERT_EQ(b->get_Cdata(&flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(xmlOf(b.get()), "<b><![CDATA[one two]]></b>\n");
  ASSERT_EQ(b->put_Cdata(0), S_OK);
  ASSERT_EQ(b->get_Cdata(&flag), S_OK);
  EXPECT_EQ(flag, 0);
}

// Attributes form an ordered list, not a map: adding a name again appends a second entry. The
// steps below share one node, so the counts and indexes depend on the order of these calls.
TEST(ContentMembers, AttributesKeepDuplicatesAndReportBadIndexes) {
  ComPtr<ITessaryXml> node = newXml();
  ASSERT_EQ(node->AddAttribute(bstr(u"k").get(), bstr(u"first").get()), S_OK);
  ASSERT_EQ(node->AddAttribute(bstr(u"k").get(), bstr(u"second").get()), S_OK);
  // A null value still makes an attribute, with an empty value. The empty name after it adds
  // nothing yet answers S_OK, so four calls leave three entries: k, k and n at indexes 0, 1 and 2.
  ASSERT_EQ(node->AddAttribute(bstr(u"n").get(), nullptr), S_OK);
  ASSERT_EQ(node->AddAttribute(bstr(u"").get(), bstr(u"ignored").get()), S_OK);
  LONG count = 0;
  ASSERT_EQ(node->get_NumAttributes(&count), S_OK);
  EXPECT_EQ(count, 3);
  Bstr value;
  // Lookup by name trims the blanks around the name and takes the first match; the second k can be
  // read only by its index.
  ASSERT_EQ(node->GetAttrValue(bstr(u" k ").get(), value.out()), S_OK);
  EXPECT_EQ(utf8(value), "first");
  ASSERT_EQ(node->GetAttrValue(bstr(u"none").get(), value.out()), S_OK);
  EXPECT_FALSE(value.isNull());
  EXPECT_EQ(utf8(value), "");
  ASSERT_EQ(node->GetAttributeValue(1, value.out()), S_OK);
  EXPECT_EQ(utf8(value), "second");
  // A bad index is no error when asking for a value: the answer is empty text and S_OK. The same
  // mistake in GetAttributeName below fails.
  ASSERT_EQ(node->GetAttributeValue(7, value.out()), S_OK);
  EXPECT_EQ(utf8(value), "");
  Bstr name;
  ASSERT_EQ(node->GetAttributeName(2, name.out()), S_OK);
  EXPECT_EQ(utf8(name), "n");

  clearError();
  // With three attributes the count itself is the first index past the end, which checks the
  // boundary exactly. The out string must be null after the failure.
  EXPECT_EQ(node->GetAttributeName(count, name.out()), E_FAIL);
  EXPECT_TRUE(name.isNull());
  EXPECT_EQ(takeError().description, "(GetAttributeName)\nNo attribute at this index\nindex: 3");

  LONG has = 9;
  // The search goes on past the first k, whose value is "first", to the duplicate that holds
  // "second".
  ASSERT_EQ(node->HasAttrWithValue(bstr(u"k").get(), bstr(u"second").get(), &has), S_OK);
  EXPECT_EQ(has, 1);
  // The value is compared literally: the asterisk is no wildcard here, unlike in FindNextRecord.
  ASSERT_EQ(node->HasAttrWithValue(bstr(u"k").get(), bstr(u"sec*").get(), &has), S_OK);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(node->HasAttrWithValue(nullptr, bstr(u"x").get(), &has), E_FAIL);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(takeError().description, "(HasAttrWithValue)\nParameter is NULL");

  // Removal trims the name too and takes out both entries named k, leaving only n.
  ASSERT_EQ(node->RemoveAttribute(bstr(u" k").get()), S_OK);
  EXPECT_EQ(xmlOf(node.get()), "<unnamed n=\"\"></unnamed>\n");
  ASSERT_EQ(node->RemoveAllAttributes(), S_OK);
  ASSERT_EQ(node->get_NumAttributes(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST(ContentMembers, DeclarationValuesAreCleanedOfBlanksAndMarkup) {
  ComPtr<ITessaryXml> root = newXml();
  Bstr value;
  // A declaration value that was never set reads as empty text, not as null.
  ASSERT_EQ(root->get_Encoding(value.out()), S_OK);
  EXPECT_FALSE(value.isNull());
  EXPECT_EQ(utf8(value), "");
  ASSERT_EQ(root->put_Standalone(bstr(u"yes").get()), S_OK);
  // The blanks, the line break and the "/>" all go, leaving "windows-1252". If the markup stayed
  // in the value, it would end up inside the written declaration.
  ASSERT_EQ(root->put_Encoding(bstr(u"  windows-1252 \r\n/>").get()), S_OK);
  ASSERT_EQ(root->get_Encoding(value.out()), S_OK);
  EXPECT_EQ(utf8(value), "windows-1252");
  ASSERT_EQ(root->get_Standalone(value.out()), S_OK);
  EXPECT_EQ(utf8(value), "yes");
  // The writer keeps the order XML requires, whatever order they were set in.
  EXPECT_EQ(xmlOf(root.get()),
            "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\" ?>\n"
            "<unnamed></unnamed>\n");
}

TEST(ContentMembers, ExchangesMoveWhatTheyShould) {
  ComPtr<ITessaryXml> left = newXml();
  load(left.get(), "<l a=\"1\">L<l1/></l>");
  ComPtr<ITessaryXml> right = newXml();
  load(right.get(), "<r>R<r1/><r2/></r>");
  // SwapNode trades tag and content but not children: left becomes r with "R" over l1, and right
  // becomes l with "L" over r1 and r2.
  ASSERT_EQ(left->SwapNode(right.get()), S_OK);
  EXPECT_EQ(tagOf(left.get()), "r");
  EXPECT_EQ(contentOf(left.get()), "R");
  EXPECT_EQ(childTags(left.get()), std::vector<std::string>{"l1"}); // children stay
  // SwapTree trades the children as well, so left is l again but now over r1 and r2, which
  // SwapNode had left with right. The steps below build on this state.
  ASSERT_EQ(left->SwapTree(right.get()), S_OK);
  EXPECT_EQ(tagOf(left.get()), "l");
  EXPECT_EQ(childTags(left.get()), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(childTags(right.get()), std::vector<std::string>{"l1"});

  // A node's own descendant cannot trade children with it: that would make a loop.
  ComPtr<ITessaryXml> r1;
  ASSERT_EQ(left->GetChild(0, r1.put()), S_OK);
  clearError();
  // The refusal must come before anything is moved, so the children are checked again afterwards.
  EXPECT_EQ(left->SwapTree(r1.get()), E_FAIL);
  EXPECT_NE(takeError().description.find("ancestor or descendant"), std::string::npos);
  EXPECT_EQ(childTags(left.get()), (std::vector<std::string>{"r1", "r2"}));

  // AddChildTree takes the other's node out of its tree.
  ComPtr<ITessaryXml> l1;
  ASSERT_EQ(right->GetChild(0, l1.put()), S_OK);
  ASSERT_EQ(left->AddChildTree(l1.get()), S_OK);
  EXPECT_EQ(childTags(left.get()), (std::vector<std::string>{"r1", "r2", "l1"}));
  EXPECT_EQ(childTags(right.get()), std::vector<std::string>{});
  // The object l1 follows its node into the new tree, so it now reports the tree id of left.
  EXPECT_EQ(treeIdOf(l1.get()), treeIdOf(left.get()));
  // Its own root is refused and the member still succeeds.
  ComPtr<ITessaryXml> root;
  // After the move the root of l1 is the node of left, so adding it below l1 would hang a tree
  // under its own descendant.
  ASSERT_EQ(l1->GetRoot(root.put()), S_OK);
  ASSERT_EQ(l1->AddChildTree(root.get()), S_OK);
  EXPECT_EQ(childTags(left.get()), (std::vector<std::string>{"r1", "r2", "l1"}));

  // Null and foreign arguments.
  clearError();
  EXPECT_EQ(left->SwapNode(nullptr), E_FAIL);
  EXPECT_EQ(takeError().description, "(SwapNode)\nParameter is NULL");
}

TEST(ContentMembers, SortsAreStableAndRelinkTheSiblings) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><b/><a/><c/></r>");
  ASSERT_EQ(root->SortByTag(1), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"a", "b", "c"}));
  // Walking from the new first child over its sibling link shows that the links follow the new
  // order as well.
  ComPtr<ITessaryXml> first, next;
  ASSERT_EQ(root->FirstChild(first.put()), S_OK);
  ASSERT_EQ(first->NextSibling(next.put()), S_OK);
  EXPECT_EQ(tagOf(next.get()), "b");
  ASSERT_EQ(root->SortByTag(0), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"c", "b", "a"}));

  // Records: a record without the key sorts as empty text, equal keys keep their order.
  load(root.get(), "<r><p1><k>b</k></p1><p2/><p3><k>a</k></p3><p4><k>b</k></p4><p5/></r>");
  // The keys are b, empty, a, b, empty for p1 to p5. Ascending order puts the empty ones first, p2
  // before p5, then p3, then p1 before p4. The blanks around the key's tag are trimmed.
  ASSERT_EQ(root->SortRecordsByContent(bstr(u" k ").get(), 1), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"p2", "p5", "p3", "p1", "p4"}));
  load(root.get(), "<r><x v=\"2\"/><y/><z v=\"1\"/></r>");
  // The element without the attribute counts as empty text and comes first in ascending order.
  ASSERT_EQ(root->SortByAttribute(bstr(u"v").get(), 1), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"y", "z", "x"}));
  load(root.get(), "<r><x>b</x><y/><z>a</z></r>");
  // In descending order the element without content goes last.
  ASSERT_EQ(root->SortByContent(0), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"x", "z", "y"}));
}

TEST(ContentMembers, FindNextRecordStartsWithTheNodeItself) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><rec><n>ann</n></rec><rec><n>bob</n></rec></r>");
  ComPtr<ITessaryXml> first, found;
  ASSERT_EQ(root->FirstChild(first.put()), S_OK);
  // The content argument is a wildcard pattern. Both records have the tag rec, so the n child is
  // read to tell which one was found.
  ASSERT_EQ(first->FindNextRecord(bstr(u"n").get(), bstr(u"a*").get(), found.put()), S_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(tagOf(found.get()), "rec");
  ComPtr<ITessaryXml> child;
  ASSERT_EQ(found->FindChild(bstr(u"n").get(), child.put()), S_OK);
  EXPECT_EQ(contentOf(child.get()), "ann");
  // The search starts from the first record again, which does not match this time, and moves on to
  // its sibling.
  ASSERT_EQ(first->FindNextRecord(bstr(u"n").get(), bstr(u"b*").get(), found.put()), S_OK);
  ASSERT_EQ(found->FindChild(bstr(u"n").get(), child.put()), S_OK);
  EXPECT_EQ(contentOf(child.get()), "bob");
  // Finding nothing is a success with a null object, so callers must test the object and not only
  // the result code.
  ASSERT_EQ(first->FindNextRecord(bstr(u"n").get(), bstr(u"c*").get(), found.put()), S_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(first->FindNextRecord(bstr(u"n").get(), nullptr, nullptr), S_OK);
}

TEST(ContentMembers, EachObjectKeepsItsOwnLog) {
  ComPtr<ITessaryXml> a = newXml();
  ComPtr<ITessaryXml> b = newXml();
  ComPtr<ITessaryXml> none;
  EXPECT_EQ(a->GetChild(3, none.put()), E_FAIL);
  // This drops the raised error information only; the object's log keeps its text, as the next
  // lines show.
  clearError();
  const std::string failed = logTextOf(a.get());
  EXPECT_NE(failed.find("No child at this index"), std::string::npos) << failed;
  EXPECT_EQ(logTextOf(b.get()), "");
  // Plain members, and quiet ones that succeed, leave the log as the previous member left it;
  // a logged member clears it.
  ASSERT_EQ(a->put_Tag(bstr(u"t").get()), S_OK);
  EXPECT_EQ(logTextOf(a.get()), failed);
  LONG found = 0;
  ASSERT_EQ(a->GetParent2(&found), S_OK);
  EXPECT_EQ(logTextOf(a.get()), failed);
  ASSERT_EQ(a->FindChild(bstr(u"x").get(), none.put()), S_OK);
  EXPECT_EQ(logTextOf(a.get()), "");
  // The log is empty at this point, so a failure is provoked again to give the HTML and XML forms
  // something to show.
  EXPECT_EQ(a->GetChild(3, none.put()), E_FAIL);
  Bstr html, xml;
  ASSERT_EQ(a->get_ErrorLogHtml(html.out()), S_OK);
  EXPECT_NE(utf8(html).find("No child at this index<br>"), std::string::npos);
  ASSERT_EQ(a->get_ErrorLogXml(xml.out()), S_OK);
  EXPECT_NE(utf8(xml).find("GetChild"), std::string::npos);
  ASSERT_EQ(a->ErrorLogClear(), S_OK);
  EXPECT_EQ(logTextOf(a.get()), "");
}

// The encoding, compression, encryption and HTTP members on a new object, whose node has no
// content: each answers as it does for that case, none as not implemented.
TEST(ContentMembers, EveryMemberOfTheLayerActsOnANodeWithoutContent) {
  struct Case {
    const char* name;
    std::function<HRESULT(ITessaryXml*)> call;
    HRESULT hr;
    const char* error; // in the error description; null: no error information
  };
  // The lambdas capture this string by reference, so it has to outlive the table and the loop that
  // calls them.
  const Bstr text(u"x");
  const Case cases[] = {
      {"GetURL",
       [&](ITessaryXml* x) {
         com::Variant data;
         // A plain path is read as a local file, so this case needs no network.
         return x->GetURL(bstr(u"/no such folder/page.htm").get(), nullptr, nullptr, nullptr,
                          data.out());
       },
       E_FAIL, "Failed to load HTML file.\nfilename: /no such folder/page.htm"},
      {"HttpPost",
       [&](ITessaryXml* x) {
         ComPtr<ITessaryXml> response;
         return x->HttpPost(bstr(u" \t ").get(), response.put());
       },
       E_FAIL, "(HttpPost)\nURL parameter is empty"},
      {"CompressNode", [](ITessaryXml* x) { return x->CompressNode(); }, S_OK, nullptr},
      {"DecompressSubtree", [](ITessaryXml* x) { return x->DecompressSubtree(); }, S_OK, nullptr},
      {"DecompressNode", [](ITessaryXml* x) { return x->DecompressNode(); }, S_OK, nullptr},
      {"EncryptNode", [](ITessaryXml* x) { return x->EncryptNode(nullptr); }, S_OK, nullptr},
      {"DecryptNode", [](ITessaryXml* x) { return x->DecryptNode(nullptr); }, S_OK, nullptr},
      {"RemoveFromTree", [](ITessaryXml* x) { return x->RemoveFromTree(); }, S_OK, nullptr},
      {"QEncodeContent",
       [&](ITessaryXml* x) { return x->QEncodeContent(text.get(), com::Variant().get()); }, S_OK,
       nullptr},
      {"BEncodeContent",
       [&](ITessaryXml* x) { return x->BEncodeContent(text.get(), com::Variant().get()); }, S_OK,
       nullptr},
      {"UpdateAttribute", [&](ITessaryXml* x) { return x->UpdateAttribute(nullptr, text.get()); },
       S_OK, nullptr},
      {"DecodeContent",
       [](ITessaryXml* x) {
         // Without content there is nothing to decode: the member succeeds and sets the result to
         // VT_NULL.
         com::Variant data;
         const HRESULT hr = x->DecodeContent(data.out());
         EXPECT_EQ(data.type(), VT_NULL);
         return hr;
       },
       S_OK, nullptr},
      {"SetBinaryContent",
       [&](ITessaryXml* x) { return x->SetBinaryContent(0, 0, text.get(), com::Variant().get()); },
       S_OK, nullptr},
      {"GetBinaryContent",
       [&](ITessaryXml* x) {
         com::Variant data;
         // Unlike DecodeContent, this member treats missing content as a decoding failure.
         return x->GetBinaryContent(0, 0, text.get(), data.out());
       },
       E_FAIL, "(GetBinaryContent)\nFailed to decode base64 data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new object, so no content, log or tree change carries over from the case
    // before.
    ComPtr<ITessaryXml> xml = newXml();
    clearError();
    EXPECT_EQ(c.call(xml.get()), c.hr);
    const RaisedError raised = takeError();
    // Error information must be there exactly when the case names a text: a member that succeeds
    // may not leave any behind.
    EXPECT_EQ(raised.present, c.error != nullptr);
    if (c.error) {
      EXPECT_NE(raised.description.find(c.error), std::string::npos) << raised.description;
    }
    // Nothing of the node was lost on the way.
    EXPECT_EQ(tagOf(xml.get()), "unnamed");
    EXPECT_EQ(childTags(xml.get()), std::vector<std::string>{});
    EXPECT_EQ(contentOf(xml.get()), "");
  }
}

} // namespace
} // namespace tessaryxml
