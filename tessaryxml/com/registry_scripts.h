#pragma once
// The library's registration scripts, kept as data under their resource numbers: 102 for
// TessaryXml, 104 for XmlFactory and 106 for XmlPool. The object map names 102 and 104 only,
// so 106 is never run.

#include <string_view>

namespace tessaryxml {

constexpr int kRegistryTessaryXml = 102;
constexpr int kRegistryXmlFactory = 104;
constexpr int kRegistryXmlPool = 106;

// The script of a REGISTRY resource; empty for a number the library does not hold.
std::string_view registryScript(int resourceId);

} // namespace tessaryxml
