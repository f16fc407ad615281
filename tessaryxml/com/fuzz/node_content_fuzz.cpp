// Node content from outside, as the XML object's decoding members take it: Base64, then
// inflating (and parsing, for a subtree) or decrypting, and the encoded words. Checks that
// every member answers S_OK or E_FAIL and that a failure leaves the content as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "tessaryxml/com/tessary_xml.h"

using namespace tessaryxml;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::u16string contentOf(ITessaryXml* xml) {
  com::Bstr content;
  check(xml->get_Content(content.out()) == S_OK);
  return std::u16string(content.view());
}

// A new object whose content is the bytes, each taken as one character.
com::ComPtr<ITessaryXml> withContent(const uint8_t* data, size_t size) {
  com::ComPtr<ITessaryXml> xml;
  check(com::createInstance<CTessaryXml>(nullptr, IID_ITessaryXml, xml.putVoid()) == S_OK);
  const std::u16string text(data, data + size);
  check(xml->put_Content(com::Bstr(text).get()) == S_OK);
  return xml;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const com::Bstr password(u"password");
  for (int member = 0; member < 7; ++member) {
    com::ComPtr<ITessaryXml> xml = withContent(data, size);
    const std::u16string before = contentOf(xml.get());
    com::Variant out;
    HRESULT hr = S_OK;
    switch (member) {
    case 0:
      hr = xml->DecompressSubtree();
      break;
    case 1:
      hr = xml->DecompressNode();
      break;
    case 2:
      hr = xml->DecryptNode(password.get());
      break;
    case 3:
      hr = xml->GetBinaryContent(1, 1, password.get(), out.out());
      break;
    case 4:
      hr = xml->GetBinaryContent(1, 0, nullptr, out.out());
      break;
    case 5:
      hr = xml->GetBinaryContent(0, 1, password.get(), out.out());
      break;
    case 6:
      hr = xml->DecodeContent(out.out());
      break;
    }
    check(hr == S_OK || hr == E_FAIL);
    if (hr == E_FAIL || member >= 3) check(contentOf(xml.get()) == before);
  }
  return 0;
}
