/*
 * Passes object creation to COM activation, whose result goes back unchanged, and gives fixed
 * answers to the questions about error and class information.
 */
#include "tessaryxml/com/xml_factory.h"

#include "platform/com/activation.h"

namespace tessaryxml {

HRESULT CXmlFactory::NewXml(ITessaryXml** root) {
  return CoCreateInstance(CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER, IID_ITessaryXml,
                          reinterpret_cast<void**>(root));
}

HRESULT CXmlFactory::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID_IXmlFactory ? S_OK : S_FALSE;
}

HRESULT CXmlFactory::GetClassInfo(ITypeInfo** ppTI) {
  // Cleared before failing, so the caller is not left with a stray pointer.
  if (ppTI) *ppTI = nullptr;
  return E_NOTIMPL;
}

HRESULT CXmlFactory::GetGUID(DWORD, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  *pGUID = GUID_NULL;
  return E_INVALIDARG;
}

} // namespace tessaryxml
