#pragma once
// Helpers for the tests of the XML object: objects made in process, strings in and out, and
// the thread's error information.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "tessaryxml/com/interfaces.h"

namespace tessaryxml::testing {

using com::Bstr;
using com::ComPtr;

// A new XML object standing for the root "unnamed" of a tree of its own.
ComPtr<ITessaryXml> newXml();

inline Bstr bstr(std::u16string_view text) {
  return Bstr(text);
}
inline Bstr bstr(const std::string& utf8) {
  return Bstr(com::toUtf16(utf8));
}
inline std::string utf8(const Bstr& text) {
  return com::toUtf8(text.view());
}

std::string tagOf(ITessaryXml* xml);
std::string contentOf(ITessaryXml* xml);
std::string xmlOf(ITessaryXml* xml);
std::string logTextOf(ITessaryXml* xml);
LONG treeIdOf(ITessaryXml* xml);
// The child made by NewChild(tag, content).
ComPtr<ITessaryXml> newChild(ITessaryXml* parent, const std::string& tag,
                             const std::string& content = "");
// Loads the text; the test fails when it does not load.
void load(ITessaryXml* xml, const std::string& text);
// The tags of the children, in order.
std::vector<std::string> childTags(ITessaryXml* xml);

// A VARIANT holding the bytes as an array of unsigned bytes.
com::Variant byteArray(const std::string& bytes);
// The bytes of an array of unsigned bytes; the test fails for any other VARIANT.
std::string bytesOf(const VARIANT& v);

// Content forms, read by independent means where there are some: Base64 decoded by the
// foundations' decoder (itself checked against Python), raw deflate by zlib.
std::string decodeBase64(const std::string& text);
std::string zlibDeflate(const std::string& bytes);
// "<not deflate data>" for data zlib refuses.
std::string zlibInflate(const std::string& packed);

// The thread's error information, taken (and so cleared).
struct RaisedError {
  bool present = false;
  std::string description;
  std::string source;
  GUID guid = GUID_NULL;
};
RaisedError takeError();
inline void clearError() {
  SetErrorInfo(0, nullptr);
}

} // namespace tessaryxml::testing
