/*
 * Puts the component's registry entries in place and takes them out again by running the numbered
 * scripts through the platform registrar, with the module path filled in for MODULE. Registration
 * stops at a failing script, while unregistration carries on so that as much as possible is
 * removed.
 */
#include "tessaryxml/com/registration.h"

#include "platform/com/registrar.h"
#include "tessaryxml/base/ts_registry.h"
#include "tessaryxml/com/interfaces.h"
#include "tessaryxml/com/registry_scripts.h"

namespace tessaryxml {
namespace {

// Both directions pass this version: a type library's key is filed under it, so unregistering with
// another number would miss the registered key.
constexpr WORD kTypeLibraryMajor = 1;
constexpr WORD kTypeLibraryMinor = 0;
constexpr const char* kProgId = "TessaryXml.TessaryXml";

} // namespace

HRESULT registerServer(std::span<const int> scripts, std::string_view modulePath) {
  const com::Replacement replacements[] = {{"MODULE", modulePath}};
  HRESULT result = S_OK;
  for (int id : scripts) {
    result = com::runRegistryScript(registryScript(id), replacements, true);
    if (FAILED(result)) break;
  }
  if (SUCCEEDED(result)) {
    result = com::registerTypeLibrary({LIBID_TESSARYXMLLib, kTypeLibraryMajor, kTypeLibraryMinor,
                                       "Tessary Xml 4.0.3", modulePath});
  }
  // Last, because the path is read back through the ProgID rather than taken from modulePath; it
  // runs after a failure too and leaves result unchanged.
  storeRegisteredDll();
  return result;
}

HRESULT unregisterServer(std::span<const int> scripts, std::string_view modulePath) {
  const com::Replacement replacements[] = {{"MODULE", modulePath}};
  HRESULT result = S_OK;
  for (int id : scripts) {
    const HRESULT hr = com::runRegistryScript(registryScript(id), replacements, false);
    // Results S_OK, E_FAIL, E_ACCESSDENIED answer E_FAIL, though all three scripts ran.
    if (SUCCEEDED(result)) result = hr;
  }
  const HRESULT typeLibrary =
      com::unregisterTypeLibrary(LIBID_TESSARYXMLLib, kTypeLibraryMajor, kTypeLibraryMinor);
  return FAILED(result) ? result : typeLibrary;
}

void storeRegisteredDll() noexcept {
  try {
    const TS_Registry registry;
    CharBlock path = registry.serverPathForProgId(kProgId);
    if (path)
      registry.setStringValue("Tessary Software, Inc.", kProgId, "registered_dll", path.get());
  } catch (...) {
    // Nothing reads the value: a registration without it is still complete.
  }
}

} // namespace tessaryxml
