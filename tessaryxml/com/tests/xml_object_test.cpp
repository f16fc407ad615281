// The XML object itself: trees shared by several objects and how long they live, the
// interfaces it answers, and aggregation.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "platform/com/object.h"
#include "platform/com/testing.h"
#include "tessaryxml/com/tessary_xml.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/xml/node_pool.h"

namespace tessaryxml {
namespace {

using namespace testing;

TEST(XmlObject, AFoundChildOutlivesTheObjectsItCameFrom) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a><b>deep</b></a></r>");
  ComPtr<ITessaryXml> a, b;
  ASSERT_EQ(root->FindChild(bstr(u"a").get(), a.put()), S_OK);
  ASSERT_EQ(a->FindChild(bstr(u"b").get(), b.put()), S_OK);
  root.reset();
  a.reset();
  EXPECT_EQ(contentOf(b.get()), "deep");
  ComPtr<ITessaryXml> top;
  ASSERT_EQ(b->GetRoot(top.put()), S_OK);
  EXPECT_EQ(tagOf(top.get()), "r");
}

TEST(XmlObject, AMovedObjectKeepsItsTreeAlone) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<r><a>1</a><b>2</b></r>");
  ComPtr<ITessaryXml> walker;
  ASSERT_EQ(root->GetRoot(walker.put()), S_OK);
  LONG found = 0;
  ASSERT_EQ(walker->FirstChild2(&found), S_OK);
  ASSERT_EQ(found, 1);
  root.reset();
  ASSERT_EQ(walker->NextSibling2(&found), S_OK);
  EXPECT_EQ(contentOf(walker.get()), "2");
  ASSERT_EQ(walker->GetParent2(&found), S_OK);
  EXPECT_EQ(childTags(walker.get()), (std::vector<std::string>{"a", "b"}));
}

// Objects standing on one tree (and one detached from it), released in every order: each
// release must leave the others whole, and the last must free everything (the sanitizers
// report a leak or a use after free).
TEST(XmlObject, ObjectsOnOneTreeMayBeReleasedInAnyOrder) {
  struct Made {
    std::array<ComPtr<ITessaryXml>, 5> objects;
    std::array<std::string, 5> xml;
  };
  auto make = [] {
    Made m;
    ComPtr<ITessaryXml> root = newXml();
    load(root.get(), "<r><a><a1>x</a1></a><b/><c><c1/></c></r>");
    m.objects[0] = root;
    EXPECT_EQ(root->FindChild(bstr(u"a").get(), m.objects[1].put()), S_OK);
    EXPECT_EQ(m.objects[1]->GetChild(0, m.objects[2].put()), S_OK); // a1
    EXPECT_EQ(root->GetRoot(m.objects[3].put()), S_OK);
    LONG found = 0;
    EXPECT_EQ(m.objects[3]->LastChild2(&found), S_OK); // moved onto c
    EXPECT_EQ(root->NewChild(bstr(u"d").get(), bstr(u"4").get(), m.objects[4].put()), S_OK);
    ComPtr<ITessaryXml> extracted;
    EXPECT_EQ(root->ExtractChildByIndex(1, extracted.put()), S_OK); // b, held by nobody after
    for (size_t i = 0; i < m.objects.size(); ++i)
      m.xml[i] = xmlOf(m.objects[i].get());
    return m;
  };
  std::array<int, 5> order{0, 1, 2, 3, 4};
  int orders = 0;
  // The pool keeps its slabs, so a tree that is never freed would hide from the leak check.
  const int64_t blocksBefore = NodePool::liveBlocks();
  do {
    Made m = make();
    for (size_t step = 0; step < order.size(); ++step) {
      m.objects[static_cast<size_t>(order[step])].reset();
      for (size_t i = 0; i < m.objects.size(); ++i) {
        if (m.objects[i]) {
          EXPECT_EQ(xmlOf(m.objects[i].get()), m.xml[i]);
        }
      }
    }
    ++orders;
    EXPECT_EQ(NodePool::liveBlocks(), blocksBefore);
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 120);
}

TEST(XmlObject, ExchangesAcrossTreesKeepEveryTreeAlive) {
  ComPtr<ITessaryXml> left = newXml();
  load(left.get(), "<l><l1><l2/></l1></l>");
  ComPtr<ITessaryXml> right = newXml();
  load(right.get(), "<r><r1/></r>");
  ComPtr<ITessaryXml> l2;
  ASSERT_EQ(left->SearchForTag(nullptr, bstr(u"l2").get(), l2.put()), S_OK);
  ComPtr<ITessaryXml> l1;
  ASSERT_EQ(left->GetChild(0, l1.put()), S_OK);
  // l1's subtree (with the object on l2) moves to the right tree.
  ASSERT_EQ(right->SwapTree(l1.get()), S_OK);
  EXPECT_EQ(treeIdOf(l2.get()), treeIdOf(right.get()));
  left.reset();
  right.reset();
  EXPECT_EQ(tagOf(l2.get()), "l2");
  ComPtr<ITessaryXml> top;
  ASSERT_EQ(l2->GetRoot(top.put()), S_OK);
  EXPECT_EQ(tagOf(top.get()), "l1"); // the right root, which took l1's tag and content
  l1.reset();
  top.reset();
  EXPECT_EQ(tagOf(l2.get()), "l2");
}

TEST(XmlObject, AnswersItsInterfacesAndNoControlPlumbing) {
  ComPtr<ITessaryXml> xml = newXml();
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(xml.queryInterface(support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITessaryXml), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IProvideClassInfo2> classInfo;
  ASSERT_EQ(xml.queryInterface(classInfo), S_OK);
  GUID source{};
  EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, DIID__ITessaryXmlEvents);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(xml.queryInterface(dispatch), S_OK);

  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(xml.queryInterface(container), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(DIID__ITessaryXmlEvents, point.put()), S_OK);
  EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, point.put()), S_OK);
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  IConnectionPoint* listed[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(3, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  IID first{}, second{};
  listed[0]->GetConnectionInterface(&first);
  listed[1]->GetConnectionInterface(&second);
  EXPECT_EQ(first, DIID__ITessaryXmlEvents);
  EXPECT_EQ(second, IID_IPropertyNotifySink);
  listed[0]->Release();
  listed[1]->Release();

  // In-place activation, persistence, views and data objects need a control container.
  const IID controlInterfaces[] = {
      {0x00000112, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}},                             // IOleObject
      {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}}, // IOleControl
      {0x7FD52380,
       0x4E07,
       0x101B,
       {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}}, // IPersistStreamInit
      {0x0000010E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, // IDataObject
  };
  for (const IID& iid : controlInterfaces) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(xml->QueryInterface(iid, p.putVoid()), E_NOINTERFACE);
  }
}

TEST(XmlObject, AggregatedObjectWorksAndTellsItsOwnApart) {
  com::testing::AggregatingOuter outer;
  ASSERT_EQ(com::createInstance<CTessaryXml>(&outer, IID_IUnknown, outer.inner.putVoid()), S_OK);
  ComPtr<ITessaryXml> xml;
  ASSERT_EQ(outer.inner.queryInterface(xml), S_OK);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(xml->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
  EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
  identity.reset();
  // An aggregated object is still one of this component's objects as an argument.
  ComPtr<ITessaryXml> plain = newXml();
  ASSERT_EQ(plain->AddChildTree(xml.get()), S_OK);
  EXPECT_EQ(childTags(plain.get()), std::vector<std::string>{"unnamed"});
  xml.reset();
  EXPECT_EQ(outer.refs, 1u);
  outer.inner.reset();
}

} // namespace
} // namespace tessaryxml
