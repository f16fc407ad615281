/*
 * Helpers that let tests drive the XML object through its COM interface and compare results as
 * plain strings. The getters check the HRESULT and convert the returned BSTR to UTF-8. Their
 * checks are EXPECT, not ASSERT, so a failed call is recorded against the running test and the
 * helper still returns a value. The byte helpers convert between strings and byte-array variants,
 * Base64 or zlib data.
 */
#include "tessaryxml/com/tests/xml_object_test_support.h"

#include <cstring>

#include "platform/com/object.h"
#include "tessaryxml/base/content_coding.h"
#include "tessaryxml/com/tessary_xml.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"

namespace tessaryxml::testing {

ComPtr<ITessaryXml> newXml() {
  ComPtr<ITessaryXml> xml;
  EXPECT_EQ(com::createInstance<CTessaryXml>(nullptr, IID_ITessaryXml, xml.putVoid()), S_OK);
  return xml;
}

// An empty tag passes but a null BSTR is reported, a difference the returned string need not show.
std::string tagOf(ITessaryXml* xml) {
  Bstr tag;
  EXPECT_EQ(xml->get_Tag(tag.out()), S_OK);
  EXPECT_FALSE(tag.isNull());
  return utf8(tag);
}

std::string contentOf(ITessaryXml* xml) {
  Bstr content;
  EXPECT_EQ(xml->get_Content(content.out()), S_OK);
  EXPECT_FALSE(content.isNull());
  return utf8(content);
}

std::string xmlOf(ITessaryXml* xml) {
  Bstr text;
  EXPECT_EQ(xml->GetXml(text.out()), S_OK);
  return utf8(text);
}

std::string logTextOf(ITessaryXml* xml) {
  Bstr text;
  EXPECT_EQ(xml->get_ErrorLogText(text.out()), S_OK);
  return utf8(text);
}

LONG treeIdOf(ITessaryXml* xml) {
  LONG id = 0;
  EXPECT_EQ(xml->get_TreeId(&id), S_OK);
  return id;
}

ComPtr<ITessaryXml> newChild(ITessaryXml* parent, const std::string& tag,
                             const std::string& content) {
  ComPtr<ITessaryXml> child;
  EXPECT_EQ(parent->NewChild(bstr(tag).get(), bstr(content).get(), child.put()), S_OK);
  EXPECT_TRUE(child);
  return child;
}

// A parse result comes back apart from the HRESULT; starting from 0 makes a call that never sets
// it fail too.
void load(ITessaryXml* xml, const std::string& text) {
  LONG success = 0;
  EXPECT_EQ(xml->LoadXml(bstr(text).get(), &success), S_OK);
  EXPECT_EQ(success, 1);
}

// A child that comes back null still adds an entry, so positions in the result match child
// indexes.
std::vector<std::string> childTags(ITessaryXml* xml) {
  std::vector<std::string> tags;
  LONG count = 0;
  EXPECT_EQ(xml->get_NumChildren(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<ITessaryXml> child;
    EXPECT_EQ(xml->GetChild(i, child.put()), S_OK);
    tags.push_back(child ? tagOf(child.get()) : "<null>");
  }
  return tags;
}

com::Variant byteArray(const std::string& bytes) {
  com::Variant v;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  EXPECT_TRUE(array);
  if (!array) return v;
  void* data = nullptr;
  EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
  // An empty string still yields an array, of zero elements; only the copy is skipped.
  if (data && !bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  SafeArrayUnaccessData(array);
  v.get().vt = VT_ARRAY | VT_UI1;
  v.get().parray = array;
  return v;
}

// The type must match exactly: a by-reference or other element type gives the marker text.
std::string bytesOf(const VARIANT& v) {
  EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return "<not a byte array>";
  void* data = nullptr;
  EXPECT_EQ(SafeArrayAccessData(v.parray, &data), S_OK);
  // Elements are single bytes, so the element count is the length and embedded zeros survive. The
  // copy must precede the unaccess.
  std::string bytes(static_cast<const char*>(data), v.parray->rgsabound[0].cElements);
  SafeArrayUnaccessData(v.parray);
  return bytes;
}

// A null block becomes an empty string, which looks the same as decoding to zero bytes.
std::string decodeBase64(const std::string& text) {
  uint32_t count = 0;
  ByteBlock block =
      ContentCoding().decodeBase64(text.data(), static_cast<uint32_t>(text.size()), &count);
  return block ? std::string(reinterpret_cast<const char*>(block.get()), count) : std::string();
}

std::string zlibDeflate(const std::string& bytes) {
  const auto packed =
      testing_deflate::zlibDeflate(std::vector<unsigned char>(bytes.begin(), bytes.end()), 6);
  return std::string(packed.begin(), packed.end());
}

// Failure gives marker text, so it cannot pass for data that inflates to nothing.
std::string zlibInflate(const std::string& packed) {
  std::vector<unsigned char> out;
  if (!testing_deflate::zlibInflate(reinterpret_cast<const unsigned char*>(packed.data()),
                                    packed.size(), out))
    return "<not deflate data>";
  return std::string(out.begin(), out.end());
}

// GetErrorInfo hands over the thread's error object and clears it, so a second call in a row finds
// present false.
RaisedError takeError() {
  RaisedError raised;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return raised;
  raised.present = true;
  Bstr description, source;
  info->GetDescription(description.out());
  info->GetSource(source.out());
  info->GetGUID(&raised.guid);
  raised.description = utf8(description);
  raised.source = utf8(source);
  return raised;
}

} // namespace tessaryxml::testing
