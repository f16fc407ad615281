// The registration scripts as data: each reads and registers what it describes, the one the
// object map does not name (XmlPool) included, though the module never runs it.

#include <gtest/gtest.h>

#include <string>

#include "platform/com/registrar.h"
#include "platform/com/testing.h"
#include "platform/registry/tests/temp_store.h"
#include "tessaryxml/com/registration.h"
#include "tessaryxml/com/registry_scripts.h"

namespace tessaryxml {
namespace {

using registry::testing::TempStore;

std::string classesValue(const std::string& path) {
  return com::testing::registryValue(HKEY_CLASSES_ROOT, path);
}

TEST(RegistryScripts, EachScriptRegistersItsClassAndRemovesItAgain) {
  struct Case {
    int id;
    std::string classKey;
    std::string progId;
    std::string toolbox; // "" when the class has no toolbox bitmap
  };
  const Case cases[] = {
      {kRegistryTessaryXml, "CLSID\\{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}",
       "TessaryXml.TessaryXml", ""},
      {kRegistryXmlFactory, "CLSID\\{7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}",
       "TessaryXml.XmlFactory", "/opt/lib/libtessaryxml.so, 101"},
      {kRegistryXmlPool, "CLSID\\{8B340A5B-0902-4AAC-817F-93E2F59AF5B9}", "TessaryXml.XmlPool",
       "/opt/lib/libtessaryxml.so, 105"},
  };
  const com::Replacement module[] = {{"MODULE", "/opt/lib/libtessaryxml.so"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TempStore store;
    std::string error;
    ASSERT_EQ(com::runRegistryScript(registryScript(c.id), module, true, &error), S_OK) << error;
    EXPECT_EQ(classesValue(c.classKey + "\\InprocServer32"), "/opt/lib/libtessaryxml.so");
    EXPECT_EQ(classesValue(c.classKey + "\\ProgID"), c.progId + ".1");
    EXPECT_EQ(classesValue(c.progId + "\\CurVer"), c.progId + ".1");
    EXPECT_EQ(classesValue(c.classKey + "\\ToolboxBitmap32"),
              c.toolbox.empty() ? "<no key>" : c.toolbox);
    ASSERT_EQ(com::runRegistryScript(registryScript(c.id), module, false, &error), S_OK) << error;
    EXPECT_EQ(classesValue(c.classKey), "<no key>");
    EXPECT_EQ(classesValue(c.progId), "<no key>");
    EXPECT_EQ(classesValue(c.progId + ".1"), "<no key>");
    EXPECT_NE(classesValue("CLSID"), "<no key>");
  }
  EXPECT_TRUE(registryScript(101).empty());
}

// An installer learns of a registration that did not happen: a failing script or type
// library step answers its failure, whichever way the server is being (un)registered.
TEST(Registration, AFailedScriptOrTypeLibraryStepIsAnswered) {
  const int objectMap[] = {kRegistryTessaryXml, kRegistryXmlFactory};
  struct Case {
    const char* what;
    std::span<const int> scripts; // none: only the type library step can fail
    bool unregister;
  };
  const Case cases[] = {
      {"register the classes", objectMap, false},
      {"register the type library alone", {}, false},
      {"unregister the classes", objectMap, true},
      {"unregister the type library alone", {}, true},
  };
  const std::string module = "/opt/lib/libtessaryxml.so";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    ASSERT_EQ(registerServer(objectMap, module), S_OK);
    TempStore::setReadOnly(true);
    const HRESULT hr =
        c.unregister ? unregisterServer(c.scripts, module) : registerServer(c.scripts, module);
    TempStore::setReadOnly(false);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    // Nothing changed: the classes and the type library stay registered.
    EXPECT_EQ(classesValue("CLSID\\{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}\\InprocServer32"),
              module);
    EXPECT_EQ(classesValue("TypeLib\\{101F9C56-A0F3-455C-ABBB-191168ABCF94}\\1.0"),
              "Tessary Xml 4.0.3");
  }
}

} // namespace
} // namespace tessaryxml
