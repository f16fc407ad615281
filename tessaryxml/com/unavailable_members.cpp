// The members of the encoding, compression, encryption and HTTP layer. That layer is not part
// of this build: each member keeps its slot and dispatch id, clears its out arguments, logs
// "not available" in its own context, sets the error information and answers E_NOTIMPL.

#include "tessaryxml/com/tessary_xml.h"

namespace tessaryxml {

HRESULT CTessaryXml::unavailable(const char* name) {
  MemberFrame f = frame(FrameKind::Logged, name);
  f.fail("not available");
  return E_NOTIMPL;
}

HRESULT CTessaryXml::GetURL(BSTR, BSTR, BSTR, BSTR, VARIANT* anyData) {
  if (anyData) VariantInit(anyData);
  return unavailable("GetURL");
}

HRESULT CTessaryXml::HttpPost(BSTR, ITessaryXml** response) {
  if (response) *response = nullptr;
  return unavailable("HttpPost");
}

HRESULT CTessaryXml::CompressSubtree() {
  return unavailable("CompressSubtree");
}

HRESULT CTessaryXml::CompressNode() {
  return unavailable("CompressNode");
}

HRESULT CTessaryXml::DecompressSubtree() {
  return unavailable("DecompressSubtree");
}

HRESULT CTessaryXml::DecompressNode() {
  return unavailable("DecompressNode");
}

HRESULT CTessaryXml::EncryptNode(BSTR) {
  return unavailable("EncryptNode");
}

HRESULT CTessaryXml::DecryptNode(BSTR) {
  return unavailable("DecryptNode");
}

HRESULT CTessaryXml::RemoveFromTree() {
  return unavailable("RemoveFromTree");
}

HRESULT CTessaryXml::QEncodeContent(BSTR, VARIANT) {
  return unavailable("QEncodeContent");
}

HRESULT CTessaryXml::BEncodeContent(BSTR, VARIANT) {
  return unavailable("BEncodeContent");
}

HRESULT CTessaryXml::UpdateAttribute(BSTR, BSTR) {
  return unavailable("UpdateAttribute");
}

HRESULT CTessaryXml::DecodeContent(VARIANT* Content) {
  if (Content) VariantInit(Content);
  return unavailable("DecodeContent");
}

HRESULT CTessaryXml::SetBinaryContent(LONG, LONG, BSTR, VARIANT) {
  return unavailable("SetBinaryContent");
}

HRESULT CTessaryXml::GetBinaryContent(LONG, LONG, BSTR, VARIANT* Content) {
  if (Content) VariantInit(Content);
  return unavailable("GetBinaryContent");
}

} // namespace tessaryxml
