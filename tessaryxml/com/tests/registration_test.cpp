// The registration scripts as data: each reads and registers what it describes, the one the
// object map does not name (XmlPool) included, though the module never runs it.

#include <gtest/gtest.h>

#include <string>

#include "platform/com/registrar.h"
#include "platform/registry/tests/temp_store.h"
#include "tessaryxml/com/registry_scripts.h"
#include "platform/com/testing.h"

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

} // namespace
} // namespace tessaryxml
