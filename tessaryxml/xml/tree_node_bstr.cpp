// Tag and content as COM strings: the UTF-8 to UTF-16 step of the charset layer's converter
// (ill-formed bytes become U+FFFD), without building a converter per call.

#include <cstring>
#include <string>

#include "platform/charset/utf.h"
#include "platform/com/bstr.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {
namespace {

BSTR toBstr(std::string_view utf8) {
  std::string units;
  charset::appendUtf8AsUtf16le(utf8.data(), utf8.size(), units);
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(units.size() / 2));
  if (result && !units.empty()) std::memcpy(result, units.data(), units.size());
  return result;
}

} // namespace

BSTR TreeNode::tagToBstr() const {
  return tag_ ? toBstr(tag_->view()) : nullptr;
}

BSTR TreeNode::contentToBstr() const {
  return content_ ? toBstr(content()) : nullptr;
}

} // namespace tessaryxml
