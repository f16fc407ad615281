// The members that find, create, count and walk nodes, with their failures as the thread's
// error information and the object's log.

#include <gtest/gtest.h>

#include <functional>

#include "tessaryxml/com/tests/xml_object_test_support.h"

namespace tessaryxml {
namespace {

using namespace testing;

// A pointer value that is not an object: members must overwrite it.
ITessaryXml* const kGarbage = reinterpret_cast<ITessaryXml*>(uintptr_t{0x1});
// What a loaded document's root writes first: loading declares the tree's UTF-8.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";

// Fixes the state of a fresh object, which other tests build on: tag "unnamed", no content, no
// children, no attributes and a tree of its own.
TEST(NavigationMembers, NewObjectIsAnEmptyUnnamedRootOfANewTree) {
  ComPtr<ITessaryXml> first = newXml();
  ComPtr<ITessaryXml> second = newXml();
  EXPECT_EQ(tagOf(second.get()), "unnamed");
  EXPECT_EQ(contentOf(second.get()), "");
  // Starts at -1 so that a getter which answered S_OK without writing would not pass for zero.
  LONG n = -1;
  EXPECT_EQ(second->get_NumChildren(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(second->get_NumAttributes(&n), S_OK);
  EXPECT_EQ(n, 0);
  // Tree identifiers are handed out in sequence. The exact difference of 1 holds only while
  // nothing creates another tree between the two newXml calls.
  EXPECT_EQ(treeIdOf(second.get()), treeIdOf(first.get()) + 1);
  Bstr version;
  EXPECT_EQ(second->get_Version(version.out()), S_OK);
  EXPECT_EQ(utf8(version), "4.0.3");
}

// Separates two rules that are easily confused: white space around the argument is ignored, but
// case is not, so "ITEM" matches neither Item nor item.
TEST(NavigationMembers, FindChildTrimsTheArgumentButComparesTagsExactly) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><Item>1</Item><item>2</item><x>3</x></r>");
  struct Case {
    const char16_t* tag;
    const char* content; // null: no child
  };
  const Case cases[] = {
      {u"item", "2"},     {u" \t item\r\n", "2"}, {u"Item", "1"},
      {u"ITEM", nullptr}, {u"missing", nullptr},  {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::toUtf8(c.tag));
    ITessaryXml* child = kGarbage;
    clearError();
    ASSERT_EQ(root->FindChild(bstr(c.tag).get(), &child), S_OK);
    // attach takes over the reference the member returned without adding one, and releases it at
    // the end of the iteration. If the member had left kGarbage in place, that release would go
    // through an invalid pointer.
    ComPtr<ITessaryXml> held = ComPtr<ITessaryXml>::attach(child);
    if (c.content) {
      ASSERT_TRUE(held);
      EXPECT_EQ(contentOf(held.get()), c.content);
    } else {
      EXPECT_EQ(child, nullptr); // never left undefined
    }
    // Not finding a child is a normal answer here, with S_OK, a null pointer and no error
    // information.
    EXPECT_FALSE(takeError().present);
  }
  // A node without children finds nothing either.
  ComPtr<ITessaryXml> leaf;
  // leaf is the x element, which has content but no child elements, so the search below has
  // nothing to look through.
  ASSERT_EQ(root->FindChild(bstr(u"x").get(), leaf.put()), S_OK);
  ITessaryXml* none = kGarbage;
  EXPECT_EQ(leaf->FindChild(bstr(u"x").get(), &none), S_OK);
  EXPECT_EQ(none, nullptr);
}

// Whatever becomes of the call, a member that answers an object never leaves the caller's
// pointer as it was: nothing found, a failure and a refused argument all give null.
TEST(NavigationMembers, EveryObjectResultIsNullWhenNoObjectComesBack) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a k=\"v\">x</a></r>");
  // These strings outlive the table because its lambdas capture them by reference and run only in
  // the loop below.
  const Bstr a(u"a"), none(u"zz"), k(u"k"), star(u"*");
  // Wraps each member in a call that takes just the result pointer, so that members with different
  // parameters share one loop.
  struct Case {
    const char* member;
    std::function<HRESULT(ITessaryXml**)> call;
    HRESULT hr;
  };
  // The rows show which misses count as failures. An index out of range or a refused null argument
  // gives E_FAIL, while a search, a lookup by tag or a step that finds nothing gives S_OK.
  // GetNthChildWithTag counts from zero, so 1 asks for a second "a" where only one exists.
  const Case cases[] = {
      {"GetChild", [&](ITessaryXml** out) { return root->GetChild(5, out); }, E_FAIL},
      {"ExtractChildByIndex", [&](ITessaryXml** out) { return root->ExtractChildByIndex(-1, out); },
       E_FAIL},
      {"GetNthChildWithTag",
       [&](ITessaryXml** out) { return root->GetNthChildWithTag(a.get(), 1, out); }, E_FAIL},
      {"GetChildWithTag", [&](ITessaryXml** out) { return root->GetChildWithTag(none.get(), out); },
       S_OK},
      {"FindChild", [&](ITessaryXml** out) { return root->FindChild(none.get(), out); }, S_OK},
      {"FindOrAddNewChild",
       [&](ITessaryXml** out) { return root->FindOrAddNewChild(nullptr, out); }, E_FAIL},
      {"GetParent", [&](ITessaryXml** out) { return root->GetParent(out); }, S_OK},
      {"NextSibling", [&](ITessaryXml** out) { return root->NextSibling(out); }, S_OK},
      {"SearchForTag",
       [&](ITessaryXml** out) { return root->SearchForTag(nullptr, none.get(), out); }, S_OK},
      {"SearchForContent",
       [&](ITessaryXml** out) { return root->SearchForContent(nullptr, a.get(), none.get(), out); },
       S_OK},
      {"SearchAllForContent",
       [&](ITessaryXml** out) { return root->SearchAllForContent(nullptr, none.get(), out); },
       S_OK},
      {"SearchForAttribute",
       [&](ITessaryXml** out) {
         // The tag and the attribute name both match the one child, and only the value "v" differs
         // from "zz". The miss therefore comes from the value comparison.
         return root->SearchForAttribute(nullptr, a.get(), k.get(), none.get(), out);
       },
       S_OK},
      {"ExtractChildByName",
       [&](ITessaryXml** out) {
         return root->ExtractChildByName(none.get(), k.get(), star.get(), out);
       },
       S_OK},
      {"FindNextRecord",
       [&](ITessaryXml** out) { return root->FindNextRecord(none.get(), star.get(), out); }, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ITessaryXml* out = kGarbage;
    EXPECT_EQ(c.call(&out), c.hr);
    EXPECT_EQ(out, nullptr);
  }
  // The list includes members that extract or add children, so the tree is checked for changes
  // once all of them have run.
  EXPECT_EQ(childTags(root.get()), std::vector<std::string>{"a"}); // nothing was taken out
}

// The failure has to appear in two places: in the thread's error information, with source and
// interface identifier, and in the log of the object that was called.
TEST(NavigationMembers, NullArgumentsFailWithTheMembersContext) {
  ComPtr<ITessaryXml> root = newXml();
  ITessaryXml* child = kGarbage;
  clearError();
  EXPECT_EQ(root->FindChild(nullptr, &child), E_FAIL);
  EXPECT_EQ(child, nullptr);
  RaisedError error = takeError();
  ASSERT_TRUE(error.present);
  EXPECT_EQ(error.description, "(FindChild)\nParameter is NULL");
  EXPECT_EQ(error.source, "TessaryXml.TessaryXml");
  EXPECT_EQ(error.guid, IID_ITessaryXml);
  EXPECT_NE(logTextOf(root.get()).find("Parameter is NULL"), std::string::npos);

  // This root has no child 0 either, yet the message is about the parameter. The result pointer is
  // therefore checked before the index.
  EXPECT_EQ(root->GetChild(0, nullptr), E_FAIL);
  EXPECT_EQ(takeError().description, "(GetChild)\nParameter is NULL");
  EXPECT_EQ(root->GetNthChildWithTag(nullptr, 0, &child), E_FAIL);
  // The context in this text is GetNthChildByTag, not the member's own name. Callers see the
  // string as it is, so it is compared literally.
  EXPECT_EQ(takeError().description, "(GetNthChildByTag)\nParameter is NULL");
  EXPECT_EQ(root->NumChildrenHavingTag(bstr(u"a").get(), nullptr), E_FAIL);
  EXPECT_EQ(root->NewChild(bstr(u"a").get(), nullptr, nullptr), E_FAIL);
  EXPECT_EQ(root->SearchForTag(nullptr, bstr(u"a").get(), nullptr), E_FAIL);
  // takeError reports the most recent failure, so the two unread ones just above do not show up
  // here.
  EXPECT_EQ(takeError().description, "(SearchForTag)\nParameter is NULL");
}

// Sets the two ways of reaching a child by index side by side: GetChild returns an object and
// fails when the index is out of range, while GetChild2 moves the calling object and reports a
// miss through its flag with S_OK.
TEST(NavigationMembers, GetChildOutsideTheChildrenFailsWithTheIndex) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a/><b/></r>");
  // Two children make 0 and 1 the valid indexes, so -1 and 2 are the nearest values outside on
  // either side.
  for (LONG index : {-1, 2}) {
    SCOPED_TRACE(index);
    ITessaryXml* child = kGarbage;
    clearError();
    EXPECT_EQ(root->GetChild(index, &child), E_FAIL);
    EXPECT_EQ(child, nullptr);
    const RaisedError error = takeError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description,
              "(GetChild)\nNo child at this index\nindex: " + std::to_string(index));
    EXPECT_EQ(error.source, "TessaryXml.TessaryXml");

    LONG found = 7;
    EXPECT_EQ(root->GetChild2(index, &found), S_OK);
    EXPECT_EQ(found, 0);
    // A move that fails leaves the object on its node. Without this the second pass of the loop
    // would start from somewhere else.
    EXPECT_EQ(tagOf(root.get()), "r");
  }
  LONG found = 0;
  EXPECT_EQ(root->GetChild2(1, &found), S_OK);
  EXPECT_EQ(found, 1);
  // After the successful move the variable root stands on b, because GetChild2 changes the object
  // it is called on.
  EXPECT_EQ(tagOf(root.get()), "b");
}

TEST(NavigationMembers, FirstChildThenNextSiblingVisitsEveryChildOnce) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a/><b/><c/></r>");
  ComPtr<ITessaryXml> walker;
  // GetRoot gives a second object on the same node. The walk moves that one and leaves root where
  // it was.
  ASSERT_EQ(root->GetRoot(walker.put()), S_OK);
  std::vector<std::string> seen;
  LONG found = 0;
  ASSERT_EQ(walker->FirstChild2(&found), S_OK);
  // The usual loop for the members ending in 2: the flag is 1 as long as the object moved. At c
  // NextSibling2 sets it to 0 and does not move, which ends the loop.
  while (found == 1) {
    seen.push_back(tagOf(walker.get()));
    ASSERT_EQ(walker->NextSibling2(&found), S_OK);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(tagOf(walker.get()), "c"); // the loop ends on the last child

  ASSERT_EQ(walker->FirstChild2(&found), S_OK); // c has no children
  EXPECT_EQ(found, 0);
  EXPECT_EQ(tagOf(walker.get()), "c");
  EXPECT_EQ(walker->FirstChild2(nullptr), S_OK); // the flag pointer may be null

  // One step of a walk: the member to call, the flag it should set and the tag the object should
  // then stand on.
  struct Move {
    HRESULT (ITessaryXml::*member)(LONG*);
    LONG found;
    const char* tag;
  };
  // The rows are one continuous walk, so their order matters. From c it goes back to b and a,
  // stays on a, goes up to r, stays on r because the root has no parent, and then goes down to the
  // last child, c.
  const Move moves[] = {
      {&ITessaryXml::PreviousSibling2, 1, "b"}, {&ITessaryXml::PreviousSibling2, 1, "a"},
      {&ITessaryXml::PreviousSibling2, 0, "a"}, {&ITessaryXml::GetParent2, 1, "r"},
      {&ITessaryXml::GetParent2, 0, "r"},       {&ITessaryXml::LastChild2, 1, "c"},
  };
  for (const Move& m : moves) {
    // Starts at 9, which is neither of the expected flags, so that a flag left unwritten is
    // noticed.
    LONG flag = 9;
    ASSERT_EQ((walker.get()->*m.member)(&flag), S_OK);
    EXPECT_EQ(flag, m.found);
    EXPECT_EQ(tagOf(walker.get()), m.tag);
  }
  // GetRoot2 takes no flag, unlike the other moves in this test.
  ASSERT_EQ(walker->GetRoot2(), S_OK);
  EXPECT_EQ(tagOf(walker.get()), "r");
}

TEST(NavigationMembers, NeighboursComeBackAsNewObjectsOrNull) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a/><b/><c/></r>");
  ComPtr<ITessaryXml> b;
  ASSERT_EQ(root->GetChild(1, b.put()), S_OK);
  // from is a plain pointer. The reference stays with root or b, which both outlive the table.
  struct Case {
    ITessaryXml* from;
    HRESULT (ITessaryXml::*member)(ITessaryXml**);
    const char* tag; // null: none
  };
  // b is the middle child, so it has a neighbour on each side and a parent but no children. The
  // root rows cover the opposite case, with children but no parent.
  const Case cases[] = {
      {b.get(), &ITessaryXml::NextSibling, "c"},      {b.get(), &ITessaryXml::PreviousSibling, "a"},
      {b.get(), &ITessaryXml::GetParent, "r"},        {b.get(), &ITessaryXml::GetRoot, "r"},
      {b.get(), &ITessaryXml::FirstChild, nullptr},   {b.get(), &ITessaryXml::LastChild, nullptr},
      {root.get(), &ITessaryXml::GetParent, nullptr}, {root.get(), &ITessaryXml::FirstChild, "a"},
      {root.get(), &ITessaryXml::LastChild, "c"},
  };
  for (const Case& c : cases) {
    ITessaryXml* out = kGarbage;
    ASSERT_EQ((c.from->*c.member)(&out), S_OK);
    ComPtr<ITessaryXml> held = ComPtr<ITessaryXml>::attach(out);
    if (c.tag) {
      ASSERT_TRUE(held);
      EXPECT_EQ(tagOf(held.get()), c.tag);
      // The answer is a separate object, so moving it later with one of the members ending in 2
      // does not move the caller's.
      EXPECT_NE(held.get(), c.from);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  EXPECT_EQ(tagOf(b.get()), "b"); // the calling object stays where it was
}

// Counting by tag skips the other siblings: among the children a, b, a, a the matches for "a" have
// indexes 0, 1 and 2, whatever lies between them.
TEST(NavigationMembers, ChildrenByTagCountFromZeroInDocumentOrder) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a>1</a><b>2</b><a>3</a><a>4</a></r>");
  ComPtr<ITessaryXml> child;
  // Index 1 is the second "a", with content 3, although it is the third child of the root. The
  // blanks around the tag are trimmed first.
  ASSERT_EQ(root->GetNthChildWithTag(bstr(u" a ").get(), 1, child.put()), S_OK);
  EXPECT_EQ(contentOf(child.get()), "3");
  LONG count = 0;
  EXPECT_EQ(root->NumChildrenHavingTag(bstr(u"a").get(), &count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(root->NumChildrenHavingTag(bstr(u"z").get(), &count), S_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(root->GetChildWithTag(bstr(u"b").get(), child.put()), S_OK);
  EXPECT_EQ(contentOf(child.get()), "2");
  // child still holds b from the call above, so the check that follows also shows that a miss
  // replaces an earlier result with null.
  ASSERT_EQ(root->GetChildWithTag(bstr(u"z").get(), child.put()), S_OK);
  EXPECT_FALSE(child);

  // Three children have the tag, so 3 is the first index past the end and -1 the last one before
  // the start.
  for (LONG n : {3, -1}) {
    ITessaryXml* none = kGarbage;
    clearError();
    EXPECT_EQ(root->GetNthChildWithTag(bstr(u"a").get(), n, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(takeError().description, "(GetNthChildByTag)\nNot enough children have that "
                                       "tag.\ntag: a\nn_value: " +
                                           std::to_string(n));
  }
}

// The difference lies in the BSTR pointer, not in its text: an empty child gives a null BSTR, a
// missing one an allocated string of length 0. Code that treats both as an empty string, as is
// usual with BSTRs, cannot tell them apart.
TEST(NavigationMembers, GetChildContentTellsAMissingChildFromAnEmptyOne) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><full>text</full><empty/></r>");
  Bstr content;
  EXPECT_EQ(root->GetChildContent(bstr(u" full ").get(), content.out()), S_OK);
  EXPECT_EQ(utf8(content), "text");
  EXPECT_EQ(root->GetChildContent(bstr(u"empty").get(), content.out()), S_OK);
  EXPECT_TRUE(content.isNull());
  // content is null from the call above, so the non-null result can only come from this call.
  EXPECT_EQ(root->GetChildContent(bstr(u"missing").get(), content.out()), S_OK);
  EXPECT_FALSE(content.isNull());
  EXPECT_EQ(content.length(), 0u);
  // A null result pointer is accepted here with S_OK, unlike in the members that return objects.
  EXPECT_EQ(root->GetChildContent(bstr(u"full").get(), nullptr), S_OK);
}

// The tag is trimmed and the content is not. Blanks in content are data, so they must survive both
// in the node and in the written text.
TEST(NavigationMembers, NewChildKeepsContentAsGivenAndNamesAnEmptyTagNothing) {
  ComPtr<ITessaryXml> root = newXml();
  ComPtr<ITessaryXml> blank = newChild(root.get(), "", "  ");
  ComPtr<ITessaryXml> named = newChild(root.get(), "  pick ", " x < y ");
  EXPECT_EQ(tagOf(blank.get()), "");
  EXPECT_EQ(contentOf(blank.get()), "  ");
  EXPECT_EQ(tagOf(named.get()), "pick");
  EXPECT_EQ(treeIdOf(named.get()), treeIdOf(root.get()));
  // "nothing" appears only in the written text, since markup needs a name, while the tag itself
  // reads back as empty. The "<" in the content is escaped on writing, although contentOf returns
  // content as it was given.
  EXPECT_EQ(xmlOf(root.get()),
            "<unnamed><nothing>  </nothing>\n<pick> x &lt; y </pick>\n</unnamed>\n");
  // A null content gives a child without content.
  ComPtr<ITessaryXml> bare;
  ASSERT_EQ(root->NewChild(bstr(u"bare").get(), nullptr, bare.put()), S_OK);
  Bstr content;
  EXPECT_EQ(root->GetChildContent(bstr(u"bare").get(), content.out()), S_OK);
  EXPECT_TRUE(content.isNull());
}

// NewChild2 is NewChild without the returned object, which suits callers that only append. It also
// differs on failure, where it adds to the log and leaves the earlier entries in place.
TEST(NavigationMembers, NewChild2AppendsWithoutAnObjectAndKeepsTheLogOnFailure) {
  ComPtr<ITessaryXml> root = newXml();
  ASSERT_EQ(root->NewChild2(bstr(u" a ").get(), bstr(u"1").get()), S_OK);
  ASSERT_EQ(root->NewChild2(bstr(u"b").get(), bstr(u"").get()), S_OK);
  EXPECT_EQ(xmlOf(root.get()), "<unnamed><a>1</a>\n<b></b>\n</unnamed>\n");

  ComPtr<ITessaryXml> none;
  ASSERT_EQ(root->GetChild(5, none.put()), E_FAIL); // leaves its failure in the log
  clearError();
  EXPECT_EQ(root->NewChild2(nullptr, bstr(u"x").get()), E_FAIL);
  // The wording differs from the "Parameter is NULL" of the other members in these tests, and
  // clients may see either text.
  EXPECT_EQ(takeError().description, "(NewChild2)\nNull Parameter");
  const std::string log = logTextOf(root.get());
  // Both messages must be present: the first shows that the log was not cleared on entry, the
  // second that this call's own failure was recorded.
  EXPECT_NE(log.find("No child at this index"), std::string::npos) << log;
  EXPECT_NE(log.find("Null Parameter"), std::string::npos) << log;
}

TEST(NavigationMembers, FindOrAddNewChildAddsOnlyWhenMissing) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a>1</a></r>");
  ComPtr<ITessaryXml> a, b;
  ASSERT_EQ(root->FindOrAddNewChild(bstr(u"a").get(), a.put()), S_OK);
  // Content "1" shows that the existing child came back and not a new one, which would have been
  // empty.
  EXPECT_EQ(contentOf(a.get()), "1");
  ASSERT_EQ(root->FindOrAddNewChild(bstr(u" b").get(), b.put()), S_OK);
  // The new child goes to the end, and its tag was trimmed from " b" before it was created.
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"a", "b"}));
  Bstr content;
  ASSERT_EQ(root->GetChildContent(bstr(u"b").get(), content.out()), S_OK);
  EXPECT_TRUE(content.isNull());
}

// The root and three of its descendants all have the tag x, at depths 0, 1, 2 and 2, so the order
// of the hits shows how the tree is traversed.
TEST(NavigationMembers, SearchesGoBreadthFirstAndResumeAfterAGivenNode) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<x><p><x>deep</x></p><x k=\"v1\">one</x><q><x k=\"v2\">two</x></q></x>");
  ComPtr<ITessaryXml> hit;
  // A null first argument starts the search at the calling node, which is itself a candidate.
  ASSERT_EQ(root->SearchForTag(nullptr, bstr(u"x").get(), hit.put()), S_OK);
  EXPECT_EQ(treeIdOf(hit.get()), treeIdOf(root.get()));
  EXPECT_EQ(xmlOf(hit.get()), xmlOf(root.get())); // the calling node itself

  std::vector<std::string> order;
  // Each hit is handed back as the node to resume after, and the loop ends when the search answers
  // null. Had the search counted that node again, the loop would never end.
  ComPtr<ITessaryXml> after = hit;
  for (;;) {
    ComPtr<ITessaryXml> next;
    ASSERT_EQ(root->SearchForTag(after.get(), bstr(u"x").get(), next.put()), S_OK);
    if (!next) break;
    order.push_back(contentOf(next.get()));
    after = next;
  }
  // Level by level: the depth-1 match comes before the earlier depth-2 one.
  EXPECT_EQ(order, (std::vector<std::string>{"one", "deep", "two"}));

  // "t*" must match the whole content. It passes over the root with no content, then "one" and
  // "deep", before it reaches "two".
  ASSERT_EQ(root->SearchForContent(nullptr, bstr(u"x").get(), bstr(u"t*").get(), hit.put()), S_OK);
  EXPECT_EQ(contentOf(hit.get()), "two");
  ASSERT_EQ(root->SearchAllForContent(nullptr, bstr(u"*").get(), hit.put()), S_OK);
  EXPECT_EQ(tagOf(hit.get()), "x"); // the first node visited, though its content is empty
  EXPECT_EQ(contentOf(hit.get()), "");
  // The attribute name is trimmed and would match, so the miss is due to the pattern: "v?" is
  // compared as literal text, and neither v1 nor v2 equals it.
  ASSERT_EQ(root->SearchForAttribute(nullptr, bstr(u"x").get(), bstr(u" k ").get(),
                                     bstr(u"v?").get(), hit.put()),
            S_OK);
  EXPECT_FALSE(hit); // "?" is no wildcard
  ASSERT_EQ(root->SearchForAttribute(nullptr, bstr(u"x").get(), bstr(u"k").get(), bstr(u"*2").get(),
                                     hit.put()),
            S_OK);
  EXPECT_EQ(contentOf(hit.get()), "two");

  // An after node of another tree finds nothing; an object of another kind is ignored.
  ComPtr<ITessaryXml> stranger = newXml();
  // hit still holds the previous match, so a null afterwards shows that the search cleared it.
  ASSERT_EQ(root->SearchForTag(stranger.get(), bstr(u"x").get(), hit.put()), S_OK);
  EXPECT_FALSE(hit);
}

// Extraction moves a node with everything below it out of the tree. The tests check both sides:
// what the new tree holds and what is left in the old one.
TEST(NavigationMembers, ExtractedChildrenBecomeTreesOfTheirOwn) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a><a1/></a><b k=\"1\"/><c><b k=\"2\">deep</b></c></r>");
  ComPtr<ITessaryXml> a;
  ASSERT_EQ(root->ExtractChildByIndex(0, a.put()), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"b", "c"}));
  EXPECT_NE(treeIdOf(a.get()), treeIdOf(root.get()));
  // The text has no declaration. That stays with the tree the node came from, as the later check
  // of root shows.
  EXPECT_EQ(xmlOf(a.get()), "<a><a1></a1>\n</a>\n");
  ComPtr<ITessaryXml> parent;
  ASSERT_EQ(a->GetParent(parent.put()), S_OK);
  EXPECT_FALSE(parent);
  clearError();
  // The first extraction left two children, so index 2, valid before it, is now out of range.
  EXPECT_EQ(root->ExtractChildByIndex(2, a.put()), E_FAIL);
  EXPECT_EQ(takeError().description, "(ExtractChildByIndex)\nNo child at this index\nindex: 2");

  // By attribute: a breadth-first search below the node.
  ComPtr<ITessaryXml> deep;
  // The direct child b is passed over because its k is 1. The search goes on to the b inside c, so
  // a node that is not a direct child can be extracted.
  ASSERT_EQ(
      root->ExtractChildByName(bstr(u"b").get(), bstr(u"k").get(), bstr(u"2").get(), deep.put()),
      S_OK);
  EXPECT_EQ(contentOf(deep.get()), "deep");
  // Only the matched node is gone. Its former parent c stays, now empty, and so does the b with
  // k="1".
  EXPECT_EQ(xmlOf(root.get()), kDeclaration + "<r><b k=\"1\"></b>\n<c></c>\n</r>\n");
  // Without an attribute name: the first child with the tag.
  ComPtr<ITessaryXml> b;
  ASSERT_EQ(root->ExtractChildByName(bstr(u"b").get(), nullptr, nullptr, b.put()), S_OK);
  EXPECT_EQ(xmlOf(b.get()), "<b k=\"1\"></b>\n");

  // Nothing found is information, not a failure.
  ITessaryXml* none = kGarbage;
  clearError();
  ASSERT_EQ(root->ExtractChildByName(bstr(u"zz").get(), bstr(u"").get(), bstr(u"").get(), &none),
            S_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(takeError().present);
  // The miss can be read only in the log, since the call returned S_OK and raised no error
  // information.
  const std::string log = logTextOf(root.get());
  EXPECT_NE(log.find("No child found with this tag"), std::string::npos) << log;
}

// Clear detaches the calling object from its tree and does not destroy the nodes, so objects that
// other callers hold on the old tree must go on working.
TEST(NavigationMembers, ClearGivesANewTreeAndLeavesOtherObjectsTheirs) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a>1</a></r>");
  ComPtr<ITessaryXml> a;
  ASSERT_EQ(root->GetChild(0, a.put()), S_OK);
  const LONG oldId = treeIdOf(root.get());
  ASSERT_EQ(root->Clear(), S_OK);
  // Asks only for a larger identifier, not for the next one, so it does not depend on how many
  // trees were created in between.
  EXPECT_GT(treeIdOf(root.get()), oldId);
  EXPECT_EQ(xmlOf(root.get()), "<unnamed></unnamed>\n");
  EXPECT_EQ(treeIdOf(a.get()), oldId);
  ComPtr<ITessaryXml> r;
  ASSERT_EQ(a->GetParent(r.put()), S_OK);
  // The old root is reached through a, although the object that loaded it has moved on. The
  // reference to one child is enough to keep the whole old tree, including its declaration.
  EXPECT_EQ(xmlOf(r.get()), kDeclaration + "<r><a>1</a>\n</r>\n");
}

} // namespace
} // namespace tessaryxml
