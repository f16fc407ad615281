#pragma once
// CXmlFactory: the factory object of coclass XmlFactory, whose one member hands out new XML
// objects, created by class identifier as any client would create them.

#include "platform/com/object.h"
#include "tessaryxml/com/dispatch_members.h"
#include "tessaryxml/com/interfaces.h"

namespace tessaryxml {

class CXmlFactory final : public com::Object<com::Dual<IXmlFactory, kXmlFactoryMembers>,
                                             ISupportErrorInfo, IProvideClassInfo2> {
public:
  explicit CXmlFactory(IUnknown* outer) : Object(outer) {}

  // A new XML object standing for the root "unnamed" of a new tree, or the creation's failure
  // (root is then null).
  HRESULT NewXml(ITessaryXml** root) override;

  // S_OK for IXmlFactory, S_FALSE for any other interface.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // There is no binary type information and no event interface.
  HRESULT GetClassInfo(ITypeInfo** ppTI) override;
  HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;
};

} // namespace tessaryxml
