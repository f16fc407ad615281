// The registry helper against a temporary store: server paths by ProgID and class identifier,
// and the value under the maker's key.

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/tests/temp_store.h"
#include "tessaryxml/base/ts_registry.h"

namespace tessaryxml {
namespace {

using registry::testing::TempStore;

// Writes the default value of a key, creating the key if needed: the null value name selects the
// default value.
void setDefault(HKEY root, const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  // A failed ASSERT leaves this helper only; the calling test runs on and then fails at its own
  // checks.
  ASSERT_EQ(
      RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Gives a missing result a printable form, so that tables can hold plain texts and no std::string
// is built from null.
std::string textOf(const CharBlock& block) {
  return block ? std::string(block.get()) : "<null>";
}

TEST(TS_Registry, FindsTheServerPathOnlyThroughCompleteKeys) {
  TempStore store;
  // Three chains are set up: Good.Server is complete, NoClsid.Server has no CLSID subkey, and
  // NoServer.Server names a class that has no InprocServer32 below it. Each broken chain must end
  // in null at its own step.
  setDefault(HKEY_CLASSES_ROOT, "Good.Server\\CLSID", "{11111111-2222-3333-4444-555555555555}");
  setDefault(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
             "/opt/good/libgood.so");
  setDefault(HKEY_CLASSES_ROOT, "NoClsid.Server", "No class");
  setDefault(HKEY_CLASSES_ROOT, "NoServer.Server\\CLSID", "{99999999-2222-3333-4444-555555555555}");
  setDefault(HKEY_CLASSES_ROOT, "CLSID\\{99999999-2222-3333-4444-555555555555}", "No server");

  const TS_Registry reg;
  // This is the numeric value of KEY_ALL_ACCESS, the mask with which the helper opens existing
  // keys.
  EXPECT_EQ(reg.accessMask(), 0xF003Fu);
  struct Case {
    const char* progId;
    const char* path;
  };
  const Case cases[] = {
      {"Good.Server", "/opt/good/libgood.so"},
      {"good.server", "/opt/good/libgood.so"}, // keys are matched without regard to case
      {"NoClsid.Server", "<null>"},
      {"NoServer.Server", "<null>"},
      {"Missing.Server", "<null>"},
      {"", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    EXPECT_EQ(textOf(reg.serverPathForProgId(c.progId)), c.path);
  }
  EXPECT_EQ(textOf(reg.serverPathForClsid("{11111111-2222-3333-4444-555555555555}")),
            "/opt/good/libgood.so");
  EXPECT_EQ(textOf(reg.serverPathForClsid("")), "<null>");
  EXPECT_EQ(textOf(reg.serverPathForClsid(nullptr)), "<null>");
}

TEST(TS_Registry, WritesTheValueUnderCreatedCompanyAndProductKeys) {
  TempStore store;
  const TS_Registry reg;
  // Nothing exists yet, so the first write has to create both keys. The second finds them present
  // and must replace the value, which the size and text checks below confirm.
  EXPECT_FALSE(reg.openCompanyKey("Maker, Inc."));
  ASSERT_TRUE(reg.setStringValue("Maker, Inc.", "Maker.Product", "registered_dll", "/a/lib.so"));
  ASSERT_TRUE(reg.setStringValue("Maker, Inc.", "Maker.Product", "registered_dll", "/b/lib2.so"));

  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Maker, Inc.\\Maker.Product", 0, KEY_READ, &key),
      ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no data buffer the query reports just the type and the size; the size counts the
  // terminating NUL.
  ASSERT_EQ(RegQueryValueExA(key, "registered_dll", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, std::string("/b/lib2.so").size() + 1);
  // From here the handle is closed at the end of the test; the raw key stays usable until then.
  RegKey owned(key);
  EXPECT_EQ(textOf(reg.queryStringValue(key, "registered_dll")), "/b/lib2.so");
  EXPECT_EQ(textOf(reg.queryStringValue(key, "other")), "<null>");
  // The machine's keys live in the system file, not the user's.
  EXPECT_NE(TempStore::read(store.systemFile()).find("Maker.Product"), std::string::npos);
}

TEST(TS_Registry, WithoutWriteAccessEveryOperationFails) {
  TempStore store;
  setDefault(HKEY_CLASSES_ROOT, "Good.Server\\CLSID", "{11111111-2222-3333-4444-555555555555}");
  TempStore::setReadOnly(true);
  const TS_Registry reg;
  // The key exists, but the lookup asks for full access even to read, so a store that refuses
  // writing refuses this as well.
  EXPECT_FALSE(reg.serverPathForProgId("Good.Server"));
  EXPECT_FALSE(reg.setStringValue("Maker, Inc.", "Maker.Product", "registered_dll", "/a/lib.so"));
  TempStore::setReadOnly(false);
  // With access restored, a null result means that the failed write left no company key behind.
  EXPECT_FALSE(reg.openCompanyKey("Maker, Inc."));
}

} // namespace
} // namespace tessaryxml
