/*
 * Runs registration scripts against a temporary registry store and reads the keys back through the
 * plain registry calls. The same script serves both directions: the third argument of
 * runRegistryScript is true to register and false to remove. Further tests cover scripts that must
 * be refused whole, a store that refuses writes, the type library keys and the texts for result
 * codes.
 */
#include "platform/com/registrar.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/tests/temp_store.h"

namespace {

using registry::testing::TempStore;

// Turns a value under HKEY_CLASSES_ROOT into text that one comparison can check. A null name reads
// the key's default value. The markers keep two cases apart: "<no key>" means the key is absent,
// "<no value>" that it opened but the value could not be read.
std::string value(const char* path, const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[256];
  DWORD size = sizeof data, type = 0;
  const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "<no value>";
  if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
  if (type == REG_BINARY) return "bytes:" + std::to_string(size);
  // A string's stored size counts its terminating NUL, which is dropped here.
  return std::string(data, size - 1);
}

// Uses each feature the tests look at: nested keys, a quoted key name, a doubled quote that stands
// for one, the value types s, d and b, a %MODULE% replacement, and the NoRemove and ForceRemove
// prefixes.
constexpr const char* kScript = R"(
HKCR
{
  Thing.Thing.1 = s 'Thing Class'
  {
    CLSID = s '{11111111-2222-3333-4444-555555555555}'
  }
  NoRemove CLSID
  {
    ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing Class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'Quoted Name' = s 'it''s'
      MiscStatus = s '0'
      {
        '1' = s '132497'
      }
      val Count = d '0x10'
      val Bytes = b '0A0B0C'
      ToolboxBitmap32 = s '%MODULE%, 101'
    }
  }
}
)";

// gtest builds a new fixture for each test, so store_ is constructed before the test body and
// destroyed after it.
class Registrar : public ::testing::Test {
protected:
  TempStore store_;
  const com::Replacement module_[1] = {{"MODULE", "/opt/lib/thing.so"}};
};

TEST_F(Registrar, RegistersEveryKeyAndValueAndRemovesThemAgain) {
  ASSERT_EQ(com::runRegistryScript(kScript, module_, true), S_OK);
  const char* cls = "CLSID\\{11111111-2222-3333-4444-555555555555}";
  EXPECT_EQ(value("Thing.Thing.1"), "Thing Class");
  EXPECT_EQ(value("Thing.Thing.1\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(value((std::string(cls) + "\\InprocServer32").c_str()), "/opt/lib/thing.so");
  EXPECT_EQ(value((std::string(cls) + "\\InprocServer32").c_str(), "ThreadingModel"), "Apartment");
  EXPECT_EQ(value((std::string(cls) + "\\Quoted Name").c_str()), "it's");
  EXPECT_EQ(value((std::string(cls) + "\\MiscStatus\\1").c_str()), "132497");
  // The script writes '0x10', so numbers may be hexadecimal: 0x10 is 16.
  EXPECT_EQ(value(cls, "Count"), "dword:16");
  EXPECT_EQ(value(cls, "Bytes"), "bytes:3");
  EXPECT_EQ(value((std::string(cls) + "\\ToolboxBitmap32").c_str()), "/opt/lib/thing.so, 101");

  // Someone else's key under CLSID survives; NoRemove keeps CLSID itself.
  HKEY other = nullptr;
  // The key is created without a default value, which is why it later reads as "<no value>" and
  // not "<no key>".
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{Other}", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &other, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(other);
  ASSERT_EQ(com::runRegistryScript(kScript, module_, false), S_OK);
  EXPECT_EQ(value("Thing.Thing.1"), "<no key>");
  EXPECT_EQ(value(cls), "<no key>");
  EXPECT_EQ(value("CLSID\\{Other}"), "<no value>");                 // the key is still there
  // Removal must also succeed when the keys are already gone, so it can be repeated.
  EXPECT_EQ(com::runRegistryScript(kScript, module_, false), S_OK); // nothing left to remove
}

TEST_F(Registrar, ForceRemoveClearsWhatAnEarlierRegistrationLeft) {
  HKEY stale = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT,
                            "CLSID\\{11111111-2222-3333-4444-555555555555}\\Stale", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &stale, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(stale);
  ASSERT_EQ(com::runRegistryScript(kScript, module_, true), S_OK);
  // The script never names Stale, so it can only have gone because ForceRemove dropped the old
  // subtree before writing.
  EXPECT_EQ(value("CLSID\\{11111111-2222-3333-4444-555555555555}\\Stale"), "<no key>");
}

TEST_F(Registrar, ScriptThatDoesNotReadChangesNothing) {
  const std::string broken[] = {
      "HKCR { A = s 'x' { B = s 'y' }",                // unclosed
      "HKXX { A = s 'x' }",                            // unknown root
      "HKCR { A = q 'x' }",                            // unknown type
      "HKCR { A = s 'x }",                             // open quote
      "HKCR { A = d 'twelve' }",                       // bad number
      "HKCR { A = b '0' }",                            // odd bytes
      "HKCR { A = s '%NOTGIVEN%' }",                   // no replacement
      "HKCR { val A = s 'x' }",                        // value outside a key
      "HKCR { A = s 'x' } HKCR { B = s 'y' } trailer", // junk after
  };
  // Several of these scripts begin with a well-formed part. The last has two complete blocks
  // before the junk, so a registrar that wrote while it parsed would leave A behind. The check for
  // A shows that the whole script is accepted before the first write.
  for (const std::string& script : broken) {
    SCOPED_TRACE(script);
    std::string error;
    EXPECT_EQ(com::runRegistryScript(script, module_, true, &error), E_INVALIDARG);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(value("A"), "<no key>");
  }
}

TEST_F(Registrar, RefusedWritesAreReported) {
  TempStore::setReadOnly(true);
  std::string error;
  // The script itself is valid, so the failure comes from the store, and its code must reach the
  // caller along with a message.
  EXPECT_EQ(com::runRegistryScript(kScript, module_, true, &error), E_ACCESSDENIED);
  EXPECT_FALSE(error.empty());
}

TEST_F(Registrar, TypeLibraryKeyComesAndGoes) {
  const GUID libid{0x101F9C56, 0xA0F3, 0x455C, {0xAB, 0xBB, 0x19, 0x11, 0x68, 0xAB, 0xCF, 0x94}};
  ASSERT_EQ(com::registerTypeLibrary({libid, 1, 0, "Help text", "/opt/lib/thing.so"}), S_OK);
  // The version key is written "major.minor", so 1 and 0 give "1.0". Below it, "0" is the
  // language-neutral locale and "linux" the platform.
  const char* version = "TypeLib\\{101F9C56-A0F3-455C-ABBB-191168ABCF94}\\1.0";
  EXPECT_EQ(value(version), "Help text");
  EXPECT_EQ(value((std::string(version) + "\\0\\linux").c_str()), "/opt/lib/thing.so");
  // HELPDIR is the directory part of the module path.
  EXPECT_EQ(value((std::string(version) + "\\HELPDIR").c_str()), "/opt/lib");
  ASSERT_EQ(com::unregisterTypeLibrary(libid, 1, 0), S_OK);
  // With its only version removed, the library's own key goes too, while the shared TypeLib parent
  // stays.
  EXPECT_EQ(value("TypeLib\\{101F9C56-A0F3-455C-ABBB-191168ABCF94}"), "<no key>");
  EXPECT_EQ(value("TypeLib"), "<no value>");
}

TEST(HresultText, SaysWhatTheCodeMeans) {
  EXPECT_EQ(com::describeHresult(E_ACCESSDENIED), "access denied (0x80070005)");
  EXPECT_EQ(com::describeHresult(S_OK), "success (0x00000000)");
  // A code without a text of its own is named by its sign bit alone; 0x80041234 has it set, hence
  // "failure".
  EXPECT_EQ(com::describeHresult(static_cast<HRESULT>(0x80041234u)), "failure (0x80041234)");
}

} // namespace
