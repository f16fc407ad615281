// The in-process server module: the object map, the cached class factories and the four
// entry points that libtessaryxml.so exports.

#include "platform/com/class_factory.h"
#include "platform/com/registrar.h"
#include "platform/com/server.h"
#include "tessaryxml/com/registration.h"
#include "tessaryxml/com/registry_scripts.h"
#include "tessaryxml/com/tessary_xml.h"
#include "tessaryxml/com/xml_factory.h"

namespace tessaryxml {
namespace {

// The object map, in its order, and the registration script of each entry.
const com::ClassEntry kObjectMap[] = {
    {CLSID_TessaryXml, &com::createFactory<CTessaryXml>},
    {CLSID_XmlFactory, &com::createFactory<CXmlFactory>},
};
constexpr int kObjectMapScripts[] = {kRegistryTessaryXml, kRegistryXmlFactory};
static_assert(std::size(kObjectMap) == std::size(kObjectMapScripts));

// Each factory is made on its first request and kept until the library is unloaded.
com::ClassObjectCache classObjects;

std::string thisLibraryPath() {
  return com::modulePath(reinterpret_cast<const void*>(&thisLibraryPath));
}

} // namespace
} // namespace tessaryxml

extern "C" {

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  return tessaryxml::classObjects.get(tessaryxml::kObjectMap, rclsid, riid, ppv);
}

HRESULT DllCanUnloadNow() {
  return com::moduleCanUnloadNow();
}

HRESULT DllRegisterServer() {
  try {
    return tessaryxml::registerServer(tessaryxml::kObjectMapScripts, tessaryxml::thisLibraryPath());
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DllUnregisterServer() {
  try {
    return tessaryxml::unregisterServer(tessaryxml::kObjectMapScripts,
                                        tessaryxml::thisLibraryPath());
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

} // extern "C"
