#include "tessaryxml/com/tessary_xml.h"

#include <utility>

namespace tessaryxml {
namespace {

// Asked of an interface pointer to learn whether it is one of this component's XML objects;
// never registered anywhere.
// {5D1E6C2A-7B3F-4E9A-9C21-3F0A8B6D4E17}
constexpr IID kImplementationIid{
    0x5D1E6C2A, 0x7B3F, 0x4E9A, {0x9C, 0x21, 0x3F, 0x0A, 0x8B, 0x6D, 0x4E, 0x17}};

} // namespace

// Made by a client (through a class factory), never inside a member: the references other
// threads handed over are let go of first.
CTessaryXml::CTessaryXml(IUnknown* outer) : CTessaryXml(outer, nullptr) {
  ThreadHeap::takeHandedReferences();
}

CTessaryXml::CTessaryXml(IUnknown* outer, TreeNode* node)
    : Object(outer), events_(static_cast<ITessaryXml*>(this), this, DIID__ITessaryXmlEvents),
      propertyNotify_(static_cast<ITessaryXml*>(this), this, IID_IPropertyNotifySink) {
  // "TessaryXml" and the version, dots made underscores.
  StringBuffer logName("TessaryXml");
  logName.append(kComponentVersion);
  logName.replaceChar('.', '_');
  logger_.setLogName(logName.getString());
  errors_.setGuid(IID_ITessaryXml);
  errors_.setSource(kErrorSource);

  current_ = node ? node : newRootNode("unnamed");
  heap_ = &ThreadHeap::current();
  current_->addRef();
}

CTessaryXml::~CTessaryXml() {
  releaseCurrent();
}

void CTessaryXml::finalRelease() {
  events_.disconnectAll();
  propertyNotify_.disconnectAll();
  releaseCurrent();
}

void CTessaryXml::releaseCurrent() noexcept {
  TreeNode* node = std::exchange(current_, nullptr);
  if (node) ThreadHeap::releaseReference(heap_, node);
}

void CTessaryXml::moveTo(TreeNode* node) {
  if (node == current_) return;
  node->addRef();
  releaseCurrent();
  current_ = node;
}

void CTessaryXml::replaceTree(TreeNode* root) {
  root->addRef();
  releaseCurrent();
  current_ = root;
}

CharsetConvert& CTessaryXml::converter() {
  if (!converter_) converter_ = std::make_unique<CharsetConvert>();
  return *converter_;
}

CTessaryXml* CTessaryXml::fromInterface(IUnknown* p) {
  if (!p) return nullptr;
  com::ComPtr<ITessaryXml> ours;
  if (FAILED(p->QueryInterface(kImplementationIid, ours.putVoid())) || !ours) return nullptr;
  // The object outlives this call: the caller holds a reference to it.
  return static_cast<CTessaryXml*>(ours.get());
}

TreeNode* CTessaryXml::nodeOf(IUnknown* object) {
  CTessaryXml* xml = fromInterface(object);
  return xml && xml->heap_ == ThreadHeap::currentIfAny() ? xml->current_ : nullptr;
}

void* CTessaryXml::findExtraInterface(REFIID riid) {
  if (riid == kImplementationIid) return static_cast<ITessaryXml*>(this);
  return nullptr;
}

ITessaryXml* CTessaryXml::wrapNode(TreeNode* node) {
  if (!node) return nullptr;
  ITessaryXml* wrapped = nullptr;
  if (FAILED(com::createInstance<CTessaryXml>(nullptr, IID_ITessaryXml,
                                              reinterpret_cast<void**>(&wrapped), node))) {
    return nullptr;
  }
  return wrapped;
}

ITessaryXml* CTessaryXml::newChildObject(const StringBuffer& tag, const StringBuffer& content) {
  com::ComPtr<ITessaryXml> wrapped;
  // The constructor for a node, given none, makes the new root without the client's
  // constructor's hand-over: this member is in the middle of its work.
  TreeNode* const newRoot = nullptr;
  if (FAILED(
          com::createInstance<CTessaryXml>(nullptr, IID_ITessaryXml, wrapped.putVoid(), newRoot))) {
    return nullptr;
  }
  TreeNode* root = static_cast<CTessaryXml*>(wrapped.get())->current_;
  root->setTag(std::string_view(tag.getString(), static_cast<size_t>(tag.getSize())));
  if (!content.isEmpty()) root->setContentBytes(content.getString(), content.getSize());
  // The new root joins this tree with its reference: attaching carries the tree's count.
  current_->attachChild(root);
  return wrapped.detach();
}

HRESULT CTessaryXml::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID_ITessaryXml ? S_OK : S_FALSE;
}

HRESULT CTessaryXml::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  return com::enumConnectionPoints({&events_, &propertyNotify_}, ppEnum);
}

HRESULT CTessaryXml::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  return com::findConnectionPoint({&events_, &propertyNotify_}, riid, ppCP);
}

HRESULT CTessaryXml::GetClassInfo(ITypeInfo** ppTI) {
  if (ppTI) *ppTI = nullptr;
  return E_NOTIMPL;
}

HRESULT CTessaryXml::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  *pGUID = GUID_NULL;
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *pGUID = DIID__ITessaryXmlEvents;
  return S_OK;
}

int32_t CTessaryXml::fireEvent(int32_t, int32_t, int32_t percent, void*) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = percent;
  // The sinks' answers are ignored: a sink cannot stop a load.
  events_.fire(DISPID_ParsePercentDone, &argument, 1);
  VariantClear(&argument);
  return 0;
}

} // namespace tessaryxml
