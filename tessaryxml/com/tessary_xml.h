#pragma once
// CTessaryXml: the XML object of coclass TessaryXml. One object stands for one node of a
// document tree (its current node) and holds exactly one reference on it; many objects may
// stand on nodes of one tree, which lives as long as any of them does. Every member that
// yields a node yields a new object.
//
// The class is apartment-threaded: an object and its tree belong to the thread that made
// them (their ThreadHeap), and its members are called there. It may be released on any
// thread; a release elsewhere hands its reference back to the tree's thread (ThreadHeap).
//
// The members are spread over files by what they do: navigation and search
// (navigation_members.cpp), content, attributes, load and save, sorts and logs
// (content_members.cpp), encoded words and binary content (encoding_members.cpp), compression
// and encryption of nodes (compression_members.cpp) and HTTP (http_members.cpp).

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "tessaryxml/base/fire_com_event.h"
#include "tessaryxml/base/rich_error_info.h"
#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/com/dispatch_members.h"
#include "tessaryxml/com/interfaces.h"
#include "tessaryxml/com/member_frame.h"
#include "tessaryxml/log/logger.h"
#include "tessaryxml/xml/thread_heap.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {

// The component's name and version as the object reports them.
constexpr const char* kComponentVersion = "4.0.3";
constexpr const char* kErrorSource = "TessaryXml.TessaryXml";

class CTessaryXml final
    : public com::Object<com::Dual<ITessaryXml, kTessaryXmlMembers>, ISupportErrorInfo,
                         IConnectionPointContainer, IProvideClassInfo2>,
      public FireComEvent {
public:
  // A new object standing for the root "unnamed" of a new tree of its own.
  explicit CTessaryXml(IUnknown* outer);
  // A new object standing for the node (it takes a reference on it).
  CTessaryXml(IUnknown* outer, TreeNode* node);
  ~CTessaryXml() override;

  // The object behind an interface pointer when it is one of this component's XML objects,
  // else null. Holds no reference.
  static CTessaryXml* fromInterface(IUnknown* p);

  // ITessaryXml (in slot order).
  HRESULT get_Version(BSTR* pVal) override;
  HRESULT get_NumAttributes(LONG* pVal) override;
  HRESULT get_Tag(BSTR* pVal) override;
  HRESULT put_Tag(BSTR newVal) override;
  HRESULT get_Content(BSTR* pVal) override;
  HRESULT put_Content(BSTR newVal) override;
  HRESULT get_NumChildren(LONG* pVal) override;
  HRESULT GetChildContent(BSTR Tag, BSTR* node) override;
  HRESULT get_Cdata(LONG* pVal) override;
  HRESULT put_Cdata(LONG newVal) override;
  HRESULT LoadXml(BSTR xmlData, LONG* success) override;
  HRESULT LoadXmlFile(BSTR fileName, LONG* success) override;
  HRESULT SaveXml(BSTR fileName) override;
  HRESULT GetXml(BSTR* xmlData) override;
  HRESULT AppendToContent(BSTR str) override;
  HRESULT AddAttribute(BSTR name, BSTR value) override;
  HRESULT RemoveAttribute(BSTR name) override;
  HRESULT RemoveAllAttributes() override;
  HRESULT GetAttributeName(LONG index, BSTR* name) override;
  HRESULT GetAttributeValue(LONG index, BSTR* value) override;
  HRESULT GetAttrValue(BSTR name, BSTR* value) override;
  HRESULT HasAttrWithValue(BSTR name, BSTR value, LONG* retval) override;
  HRESULT SwapNode(ITessaryXml* node) override;
  HRESULT SwapTree(ITessaryXml* tree) override;
  HRESULT AddChildTree(ITessaryXml* tree) override;
  HRESULT GetChild(LONG index, ITessaryXml** child) override;
  HRESULT ExtractChildByIndex(LONG index, ITessaryXml** child) override;
  HRESULT ExtractChildByName(BSTR Tag, BSTR attrName, BSTR attrValue, ITessaryXml** child) override;
  HRESULT NumChildrenHavingTag(BSTR Tag, LONG* retval) override;
  HRESULT GetNthChildWithTag(BSTR Tag, LONG n, ITessaryXml** child) override;
  HRESULT NewChild(BSTR Tag, BSTR Content, ITessaryXml** child) override;
  HRESULT FindOrAddNewChild(BSTR Tag, ITessaryXml** child) override;
  HRESULT SearchForTag(ITessaryXml* after, BSTR Tag, ITessaryXml** node) override;
  HRESULT SearchForContent(ITessaryXml* after, BSTR Tag, BSTR contentPattern,
                           ITessaryXml** node) override;
  HRESULT SearchAllForContent(ITessaryXml* after, BSTR contentPattern, ITessaryXml** node) override;
  HRESULT SearchForAttribute(ITessaryXml* after, BSTR Tag, BSTR attr, BSTR valuePattern,
                             ITessaryXml** node) override;
  HRESULT GetParent(ITessaryXml** parent) override;
  HRESULT GetURL(BSTR url, BSTR proxy, BSTR username, BSTR password, VARIANT* anyData) override;
  HRESULT Clear() override;
  HRESULT FirstChild(ITessaryXml** child) override;
  HRESULT LastChild(ITessaryXml** child) override;
  HRESULT NextSibling(ITessaryXml** sibling) override;
  HRESULT PreviousSibling(ITessaryXml** sibling) override;
  HRESULT get_TreeId(LONG* pVal) override;
  HRESULT GetChildWithTag(BSTR Tag, ITessaryXml** child) override;
  HRESULT get_Standalone(BSTR* pVal) override;
  HRESULT put_Standalone(BSTR newVal) override;
  HRESULT get_Encoding(BSTR* pVal) override;
  HRESULT put_Encoding(BSTR newVal) override;
  HRESULT GetRoot(ITessaryXml** root) override;
  HRESULT SaveXmlLog(BSTR fileName) override;
  HRESULT FindNextRecord(BSTR Tag, BSTR contentPattern, ITessaryXml** node) override;
  HRESULT HttpPost(BSTR url, ITessaryXml** response) override;
  HRESULT CompressSubtree() override;
  HRESULT CompressNode() override;
  HRESULT DecompressSubtree() override;
  HRESULT DecompressNode() override;
  HRESULT EncryptNode(BSTR password) override;
  HRESULT DecryptNode(BSTR password) override;
  HRESULT get_ErrorLogHtml(BSTR* pVal) override;
  HRESULT get_ErrorLogXml(BSTR* pVal) override;
  HRESULT get_ErrorLogText(BSTR* pVal) override;
  HRESULT ErrorLogClear() override;
  HRESULT GetChild2(LONG index, LONG* found) override;
  HRESULT FindChild2(BSTR Tag, LONG* found) override;
  HRESULT RemoveFromTree() override;
  HRESULT GetParent2(LONG* found) override;
  HRESULT FirstChild2(LONG* found) override;
  HRESULT LastChild2(LONG* found) override;
  HRESULT NextSibling2(LONG* found) override;
  HRESULT PreviousSibling2(LONG* found) override;
  HRESULT GetRoot2() override;
  HRESULT QEncodeContent(BSTR charset, VARIANT Content) override;
  HRESULT BEncodeContent(BSTR charset, VARIANT Content) override;
  HRESULT UpdateAttribute(BSTR name, BSTR value) override;
  HRESULT DecodeContent(VARIANT* Content) override;
  HRESULT SetBinaryContent(LONG zipFlag, LONG encryptFlag, BSTR password, VARIANT Content) override;
  HRESULT GetBinaryContent(LONG unzipFlag, LONG decryptFlag, BSTR password,
                           VARIANT* Content) override;
  HRESULT FindChild(BSTR Tag, ITessaryXml** child) override;
  HRESULT NewChild2(BSTR Tag, BSTR Content) override;
  HRESULT SortByTag(LONG ascending) override;
  HRESULT SortByContent(LONG ascending) override;
  HRESULT SortByAttribute(BSTR attrName, LONG ascending) override;
  HRESULT SortRecordsByContent(BSTR sortTag, LONG ascending) override;
  HRESULT SortRecordsByAttribute(BSTR sortTag, BSTR attrName, LONG ascending) override;
  HRESULT LoadXmlV(VARIANT xmlData, LONG* success) override;

  // ISupportErrorInfo: S_OK for ITessaryXml, S_FALSE for any other interface.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // IConnectionPointContainer: _ITessaryXmlEvents and IPropertyNotifySink.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
  // IProvideClassInfo2. There is no binary type information: GetClassInfo answers E_NOTIMPL.
  HRESULT GetClassInfo(ITypeInfo** ppTI) override;
  HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;

  // FireComEvent: the library core's progress becomes ParsePercentDone(percent).
  int32_t fireEvent(int32_t eventId, int32_t subId, int32_t percent, void* extra) override;

private:
  void* findExtraInterface(REFIID riid) override;
  void finalRelease() override;

  // Every member starts in one of these: no tree of this thread is being changed there, so
  // the references other threads handed over are let go of first.
  MemberFrame frame(FrameKind kind, const char* context) {
    ThreadHeap::takeHandedReferences();
    return MemberFrame(logger_, errors_, kind, context);
  }
  template <class Work> HRESULT guardPlain(Work&& work) noexcept {
    ThreadHeap::takeHandedReferences();
    return tessaryxml::guardPlain(std::forward<Work>(work));
  }
  CharsetConvert& converter();

  // The shared tree: takes a reference on the new node, then lets go of the old one.
  void moveTo(TreeNode* node);
  // Lets go of the current node, deleting its tree when no object stands on it any more.
  void releaseCurrent() noexcept;
  // Replaces the tree by a new one whose root is node (a parse result or a new root).
  void replaceTree(TreeNode* root);

  // A new object standing for the node, with one reference; null when it cannot be made.
  ITessaryXml* wrapNode(TreeNode* node);
  // Appends a new child with the tag and content to the current node and answers a new
  // object standing for it; null (and no child) when the object cannot be made.
  ITessaryXml* newChildObject(const StringBuffer& tag, const StringBuffer& content);
  // The node an argument object stands for, or null when it is not one of ours or belongs
  // to another thread's trees (a tree never takes nodes of another thread's heap).
  static TreeNode* nodeOf(IUnknown* object);

  // The "2" members: move to the node target() finds, when there is one.
  template <class Target> HRESULT moveMember(const char* name, LONG* found, Target target);
  // The members that return the node target() finds as a new object.
  template <class Target>
  HRESULT neighbourMember(const char* name, ITessaryXml** out, Target target,
                          const char* unexpected = "Unexpected error.");
  // The searches: the node search() finds, as a new object.
  template <class Search> HRESULT searchMember(const char* name, ITessaryXml** node, Search search);
  // EncryptNode and DecryptNode: nothing on a node without content; otherwise the password
  // is checked and work(frame, key text) runs in a logged frame.
  template <class Work> HRESULT passwordMember(const char* name, BSTR password, Work work);
  // QEncodeContent and BEncodeContent: form 'Q' or 'B'.
  HRESULT encodedWordMember(const char* name, char form, BSTR charset, const VARIANT& content);
  // Detaches every child of the current node, deleting those that no object stands on.
  void removeChildren();

  Logger logger_;
  RichErrorInfo errors_;
  std::unique_ptr<CharsetConvert> converter_;
  // The heap of the thread that made the object, where current_'s tree lives.
  ThreadHeap* heap_ = nullptr;
  TreeNode* current_ = nullptr;
  com::ConnectionPoint events_;
  com::ConnectionPoint propertyNotify_;
};

} // namespace tessaryxml
