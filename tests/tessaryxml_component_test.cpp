// TessaryXml as its clients see it: libtessaryxml.so registered by the regsvr tool (another
// process) into a temporary registry store, then created by class identifier through the
// registry and called through its vtable and by name, with events, errors and unloading.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/com/testing.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/temp_store.h"
#include "tessaryxml/com/interfaces.h"
#include "tests/run_command.h"

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using registry::testing::TempStore;
using run_command::run;
using namespace tessaryxml;

// Appends args to the tool's path and hands the line to run, whose result the tests read as the
// tool's exit status: 0 for success, 4 when a script fails. args goes in unquoted, so a path in it
// must hold no spaces.
int regsvr(const std::string& args, std::string* output = nullptr) {
  return run(std::string(REGSVR_PATH) + " " + args, output);
}

// realpath gives the absolute path with links and dots resolved, the form the registered values
// are compared with. It fails when the file does not exist, and then the configured path is
// returned unchanged.
std::string libraryPath() {
  char resolved[PATH_MAX];
  return realpath(TESSARYXML_PATH, resolved) ? resolved : TESSARYXML_PATH;
}

// A null name asks for the key's default value. Absence comes back as text that can be compared
// like a value: "<no value>" for a key without that value, "<no key>" when the key itself is
// missing.
std::string valueOf(HKEY root, const std::string& path, const char* name) {
  return com::testing::registryValue(root, path, name);
}

bool keyExists(HKEY root, const std::string& path) {
  return com::testing::registryKeyExists(root, path);
}

// Paths below a root, not whole keys: the class and type library paths are looked up under
// HKEY_CLASSES_ROOT, kMakerKey under HKEY_LOCAL_MACHINE. The identifiers are written out by hand,
// so they must change together with what the library registers.
const std::string kXmlClass = "CLSID\\{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}";
const std::string kFactoryClass = "CLSID\\{7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}";
const std::string kTypeLib = "TypeLib\\{101F9C56-A0F3-455C-ABBB-191168ABCF94}";
const std::string kMakerKey = "Software\\Tessary Software, Inc.\\TessaryXml.TessaryXml";

// The result owns its string. Calls such as bstr(u"c").get() rely on the temporary living until
// the end of the full expression, so the pointer may be passed to a call but not kept.
Bstr bstr(std::u16string_view text) {
  return Bstr(text);
}

std::string utf8(const Bstr& text) {
  return com::toUtf8(text.view());
}

// googletest builds a new fixture for each test, so no test sees another's registration. Pointers
// local to a test body are released when it returns, before TearDown closes COM.
class TessaryXmlComponent : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }

  // An ASSERT in a helper ends only the helper, not the test that called it. Tests therefore still
  // check what create() or CoCreateInstance gives them before using it.
  void registerComponent() {
    std::string output;
    ASSERT_EQ(regsvr(TESSARYXML_PATH, &output), 0) << output;
  }

  // EXPECT is used because googletest's ASSERT macros cannot stand in a function that returns a
  // value. A failed creation is recorded here, and the caller's own check of the pointer stops the
  // test.
  ComPtr<ITessaryXml> create() {
    ComPtr<ITessaryXml> xml;
    EXPECT_EQ(CoCreateInstance(CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER, IID_ITessaryXml,
                               xml.putVoid()),
              S_OK);
    return xml;
  }

  // Built before SetUp and destroyed after TearDown, so COM starts and stops while the temporary
  // store exists. Its folder also holds the files the tests write.
  TempStore store_;
};

TEST_F(TessaryXmlComponent, RegistrationWritesScripts102And104AndUnregistrationRemovesThem) {
  // Registered as a user types it, by a path relative to the working folder: the store must
  // hold the absolute path, or the class would be found only from that folder.
  const std::string path = libraryPath();
  // Strips the file name and then two folders: /b/x/y/lib.so gives the base /b, and the relative
  // path below becomes x/y/lib.so.
  const std::filesystem::path base =
      std::filesystem::path(path).parent_path().parent_path().parent_path();
  const std::string relative = std::filesystem::relative(path, base).string();
  // A bare file name would not exercise a path with folders in it, and dlopen looks such a name up
  // in its library search path instead of the working folder.
  ASSERT_NE(relative.find('/'), std::string::npos);
  std::string registered;
  ASSERT_EQ(run("cd '" + base.string() + "' && " + REGSVR_PATH + " " + relative, &registered), 0)
      << registered;
  struct Value {
    std::string key;
    const char* name;
    std::string expected;
  };
  // Rows expecting "<no value>" prove that the key was created but left without a default value; a
  // key that was never written would read "<no key>" and fail. The rows with path check the
  // absolute form although the tool was given the relative one.
  const Value values[] = {
      {"TessaryXml.TessaryXml.1", nullptr, "TessaryXml Class"},
      {"TessaryXml.TessaryXml.1\\CLSID", nullptr, "{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}"},
      {"TessaryXml.TessaryXml", nullptr, "TessaryXml Class"},
      {"TessaryXml.TessaryXml\\CLSID", nullptr, "{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}"},
      {"TessaryXml.TessaryXml\\CurVer", nullptr, "TessaryXml.TessaryXml.1"},
      {kXmlClass, nullptr, "TessaryXml Class"},
      {kXmlClass + "\\ProgID", nullptr, "TessaryXml.TessaryXml.1"},
      {kXmlClass + "\\VersionIndependentProgID", nullptr, "TessaryXml.TessaryXml"},
      {kXmlClass + "\\Programmable", nullptr, "<no value>"},
      {kXmlClass + "\\InprocServer32", nullptr, path},
      {kXmlClass + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {kXmlClass + "\\TypeLib", nullptr, "{101F9C56-A0F3-455C-ABBB-191168ABCF94}"},
      {"TessaryXml.XmlFactory.1", nullptr, "XmlFactory Class"},
      {"TessaryXml.XmlFactory.1\\CLSID", nullptr, "{7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}"},
      {"TessaryXml.XmlFactory.1\\Insertable", nullptr, "<no value>"},
      {"TessaryXml.XmlFactory\\CurVer", nullptr, "TessaryXml.XmlFactory.1"},
      {kFactoryClass, nullptr, "XmlFactory Class"},
      {kFactoryClass + "\\ProgID", nullptr, "TessaryXml.XmlFactory.1"},
      {kFactoryClass + "\\VersionIndependentProgID", nullptr, "TessaryXml.XmlFactory"},
      {kFactoryClass + "\\InprocServer32", nullptr, path},
      {kFactoryClass + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {kFactoryClass + "\\Control", nullptr, "<no value>"},
      {kFactoryClass + "\\Insertable", nullptr, "<no value>"},
      {kFactoryClass + "\\ToolboxBitmap32", nullptr, path + ", 101"},
      {kFactoryClass + "\\MiscStatus", nullptr, "0"},
      {kFactoryClass + "\\MiscStatus\\1", nullptr, "132497"},
      {kFactoryClass + "\\TypeLib", nullptr, "{101F9C56-A0F3-455C-ABBB-191168ABCF94}"},
      {kFactoryClass + "\\Version", nullptr, "1.0"},
      {kTypeLib + "\\1.0", nullptr, "Tessary Xml 4.0.3"},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.key);
    EXPECT_EQ(valueOf(HKEY_CLASSES_ROOT, v.key, v.name), v.expected);
  }
  EXPECT_EQ(valueOf(HKEY_LOCAL_MACHINE, kMakerKey, "registered_dll"), path);
  // Script 106 is never run: XmlPool is neither registered nor served.
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "TessaryXml.XmlPool"));
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "CLSID\\{8B340A5B-0902-4AAC-817F-93E2F59AF5B9}"));

  std::string output;
  ASSERT_EQ(regsvr(std::string("-u ") + TESSARYXML_PATH, &output), 0) << output;
  // The literals are wrapped in std::string because a braced list in a range for needs one element
  // type, and the constants beside them are std::string.
  for (const std::string& gone :
       {kXmlClass, kFactoryClass, kTypeLib, std::string("TessaryXml.TessaryXml"),
        std::string("TessaryXml.TessaryXml.1"), std::string("TessaryXml.XmlFactory"),
        std::string("TessaryXml.XmlFactory.1")}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, gone));
  }
  // Unregistration may take away only the component's own keys. The CLSID parent is shared with
  // other classes and must survive, and the maker's value also stays behind.
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "CLSID"));
  EXPECT_EQ(valueOf(HKEY_LOCAL_MACHINE, kMakerKey, "registered_dll"), path);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER, IID_ITessaryXml, &p),
            REGDB_E_CLASSNOTREG);
}

TEST_F(TessaryXmlComponent, RegistrationReportsAFailedScriptButNotAMissingMakersValue) {
  // Nothing can be written: the first script fails and the installer hears of it.
  TempStore::setReadOnly(true);
  std::string output;
  EXPECT_EQ(regsvr(TESSARYXML_PATH, &output), 4) << output;
  EXPECT_NE(output.find("access denied"), std::string::npos) << output;
  // The switch is static and not tied to store_, so it must be turned back before the second half
  // registers anything. The checks above are EXPECTs so that control reaches this line even when
  // one of them fails.
  TempStore::setReadOnly(false);
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kXmlClass));

  // The machine's store cannot be written (its folder is a file): the classes go to the
  // user's store and only the maker's value is missing.
  const std::string blocker = store_.dir() + "/blocked";
  // The unnamed stream closes at the end of this statement, so the file is on disk before the tool
  // runs. With a regular file named "blocked", no path below it such as blocked/registry.txt can
  // be created.
  std::ofstream(blocker) << "not a folder";
  // Set in this process so that the regsvr process started next inherits it; the last argument
  // makes it replace a value already there.
  setenv("TESSARY_REGISTRY_SYSTEM", (blocker + "/registry.txt").c_str(), 1);
  registerComponent();
  EXPECT_EQ(valueOf(HKEY_CLASSES_ROOT, kXmlClass + "\\InprocServer32", nullptr), libraryPath());
  EXPECT_EQ(valueOf(HKEY_LOCAL_MACHINE, kMakerKey, "registered_dll"), "<no key>");
  // Creating the object proves that activation also finds a class registered only in the user's
  // store.
  EXPECT_TRUE(create());
}

TEST_F(TessaryXmlComponent, ClassObjectsAreCachedAndTheLibraryCanUnloadAfterTheLastObject) {
  registerComponent();
  ComPtr<ITessaryXml> xml = create();
  ASSERT_TRUE(xml);
  Bstr tag;
  ASSERT_EQ(xml->get_Tag(tag.out()), S_OK);
  EXPECT_EQ(utf8(tag), "unnamed");

  // RTLD_NOLOAD yields a handle only if the library is already in this process, so a non-null
  // result shows that create() loaded it. The functions looked up below thus belong to the same
  // instance whose objects are counted. The handle still adds a reference, given back by dlclose
  // at the end.
  void* library = dlopen(TESSARYXML_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto getClassObject =
      reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);

  // Starts as a non-null value that is never dereferenced, so that finding nullptr afterwards
  // proves the failing call cleared its out parameter.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(CLSID_XmlPool, IID_IClassFactory, &none),
            static_cast<HRESULT>(0x80040111));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(getClassObject(CLSID_TessaryXml, IID_IClassFactory, nullptr), E_POINTER);
  ComPtr<IClassFactory> first, second;
  ASSERT_EQ(getClassObject(CLSID_TessaryXml, IID_IClassFactory, first.putVoid()), S_OK);
  ASSERT_EQ(getClassObject(CLSID_TessaryXml, IID_IClassFactory, second.putVoid()), S_OK);
  // The same pointer twice means that the class object is made once per class and reused; the
  // other class must get one of its own.
  EXPECT_EQ(first.get(), second.get());
  ComPtr<IClassFactory> factoryOfFactory;
  ASSERT_EQ(getClassObject(CLSID_XmlFactory, IID_IClassFactory, factoryOfFactory.putVoid()), S_OK);
  EXPECT_NE(factoryOfFactory.get(), first.get());

  // Every object of either class holds the library, and so does a locked factory.
  ComPtr<ITessaryXml> child;
  ASSERT_EQ(xml->NewChild(bstr(u"c").get(), bstr(u"").get(), child.put()), S_OK);
  ComPtr<ITessaryXml> found;
  ASSERT_EQ(xml->FindChild(bstr(u"c").get(), found.put()), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  xml.reset();
  child.reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE); // the found child still lives
  found.reset();
  // first, second and factoryOfFactory are still held here, yet the answer is S_OK: a reference to
  // a class object does not keep the library, only living objects and LockServer do. Counting
  // class objects too would break this check.
  EXPECT_EQ(canUnloadNow(), S_OK);
  ASSERT_EQ(first->LockServer(1), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  ASSERT_EQ(first->LockServer(0), S_OK);
  EXPECT_EQ(canUnloadNow(), S_OK);
  ComPtr<IXmlFactory> factory;
  ASSERT_EQ(factoryOfFactory->CreateInstance(nullptr, IID_IXmlFactory, factory.putVoid()), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  factory.reset();
  EXPECT_EQ(canUnloadNow(), S_OK);
  // Gives back only the reference taken by dlopen above. The class object pointers are released
  // later, when the test body ends, so the library must still be loaded then through the load made
  // for create().
  dlclose(library);
}

// The cast is needed because GetIDsOfNames takes non-const strings. An unknown name is recorded as
// a failure but does not stop the caller.
DISPID idOf(IDispatch* object, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK)
      << com::toUtf8(name);
  return id;
}

// DISPPARAMS wants arguments in reverse order, so NewChild with tag "a" and content 5 is passed as
// {5, "a"}. raw holds plain copies of the VARIANT structures; argsLastFirst keeps owning their
// contents and outlives the Invoke call, so nothing in raw is freed separately.
HRESULT invoke(IDispatch* object, const char16_t* name, WORD flags,
               std::vector<Variant> argsLastFirst, VARIANT* result, EXCEPINFO* excep = nullptr) {
  std::vector<VARIANT> raw;
  for (Variant& v : argsLastFirst)
    raw.push_back(v.get());
  // Automation requires the new value of a property put to be a named argument with the identifier
  // DISPID_PROPERTYPUT. The put call therefore carries one named argument, and other calls carry
  // none.
  DISPID put = DISPID_PROPERTYPUT;
  const bool isPut = flags == DISPATCH_PROPERTYPUT;
  DISPPARAMS params{raw.data(), isPut ? &put : nullptr, static_cast<UINT>(raw.size()),
                    isPut ? 1u : 0u};
  return object->Invoke(idOf(object, name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                        excep, nullptr);
}

TEST_F(TessaryXmlComponent, BuildsADocumentByNameThroughIDispatch) {
  registerComponent();
  ComPtr<ITessaryXml> xml = create();
  ASSERT_TRUE(xml);
  Variant none;
  ASSERT_EQ(invoke(xml.get(), u"Tag", DISPATCH_PROPERTYPUT, {Variant(u"Settings")}, nullptr), S_OK);
  // Numbers arrive as text, the arguments last one first.
  ASSERT_EQ(invoke(xml.get(), u"NewChild", DISPATCH_METHOD, {Variant(SHORT{5}), Variant(u"a")},
                   none.out()),
            S_OK);
  EXPECT_EQ(none.type(), VT_DISPATCH);
  // The lower-case name must find the same member, since automation names are matched without
  // regard to case.
  ASSERT_EQ(invoke(xml.get(), u"newchild", DISPATCH_METHOD, {Variant(LONG{-1}), Variant(u"b")},
                   none.out()),
            S_OK);
  Variant text;
  ASSERT_EQ(invoke(xml.get(), u"GetXml", DISPATCH_METHOD, {}, text.out()), S_OK);
  ASSERT_EQ(text.type(), VT_BSTR);
  // Each child is followed by a line break, while the first one starts right after the opening
  // tag. GetXml gives no XML declaration; the file written by SaveXml below has the same text with
  // the declaration in front.
  EXPECT_EQ(com::toUtf8(text.get().bstrVal), "<Settings><a>5</a>\n<b>-1</b>\n</Settings>\n");
  ASSERT_EQ(invoke(xml.get(), u"Tag", DISPATCH_PROPERTYGET, {}, text.out()), S_OK);
  EXPECT_EQ(com::toUtf8(text.get().bstrVal), "Settings");
  // The program saves its sessions by name too.
  const std::string file = store_.dir() + "/by name.dat";
  ASSERT_EQ(
      invoke(xml.get(), u"SaveXml", DISPATCH_METHOD, {Variant(com::toUtf16(file))}, none.out()),
      S_OK);
  std::ifstream saved(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                   "<Settings><a>5</a>\n<b>-1</b>\n</Settings>\n");

  // A failing member reaches an automation client as its error description.
  EXCEPINFO excep{};
  // Only indexes 0 and 1 exist here. Invoke itself answers DISP_E_EXCEPTION, and the member's own
  // result, E_FAIL, travels in scode.
  EXPECT_EQ(invoke(xml.get(), u"GetChild", DISPATCH_METHOD, {Variant(LONG{9})}, text.out(), &excep),
            DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_FAIL);
  EXPECT_EQ(com::toUtf8(excep.bstrDescription), "(GetChild)\nNo child at this index\nindex: 9");
  EXPECT_EQ(com::toUtf8(excep.bstrSource), "TessaryXml.TessaryXml");
  // The strings of a filled EXCEPINFO belong to the caller. SysFreeString accepts null, so a field
  // that was never set, such as the help file, needs no test.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
}

// Makes a one-dimensional array of unsigned bytes with lower bound 0 and places it in the variant
// by hand, setting type and pointer together. The array is not destroyed here because the variant
// carries it on.
Variant byteArray(const std::string& bytes) {
  Variant v;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  if (array && SafeArrayAccessData(array, &data) == S_OK) {
    // Access locks the array, and a locked array cannot be destroyed, so the unlock has to come
    // before the array is handed on.
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    SafeArrayUnaccessData(array);
  }
  v.get().vt = VT_ARRAY | VT_UI1;
  v.get().parray = array;
  return v;
}

TEST_F(TessaryXmlComponent, BinaryContentAndEncryptedNodesByNameThroughIDispatch) {
  registerComponent();
  ComPtr<ITessaryXml> xml = create();
  ASSERT_TRUE(xml);
  // The pattern runs through 0 to 250 and repeats after 251 bytes: 0, 31, 62, up to 248 at index
  // 8, then 279 % 251 = 28. Zero bytes and bytes above 127 are included, so treating the data as
  // text would spoil it visibly.
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 31 % 251);
  Variant none;
  // Zipped and encrypted; the flags arrive as numbers of any width, the arguments last first.
  ASSERT_EQ(invoke(xml.get(), u"SetBinaryContent", DISPATCH_METHOD,
                   {byteArray(bytes), Variant(u"hue"), Variant(SHORT{1}), Variant(LONG{1})},
                   none.out()),
            S_OK);
  Variant back;
  // In declared order this reads GetBinaryContent(1, 1, "hue"); the flags and password must match
  // those given to SetBinaryContent.
  ASSERT_EQ(invoke(xml.get(), u"GetBinaryContent", DISPATCH_METHOD,
                   {Variant(u"hue"), Variant(LONG{1}), Variant(LONG{1})}, back.out()),
            S_OK);
  ASSERT_EQ(back.type(), VT_ARRAY | VT_UI1);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(back.get().parray, &data), S_OK);
  // The length comes from the array's bounds, because the data contains zero bytes and a
  // terminator could not mark its end.
  EXPECT_EQ(std::string(static_cast<const char*>(data), back.get().parray->rgsabound[0].cElements),
            bytes);
  // Unlocked before back is used again as the result of the next call.
  SafeArrayUnaccessData(back.get().parray);

  // A wrong password reaches the client as an error, never as other bytes.
  EXCEPINFO excep{};
  EXPECT_EQ(invoke(xml.get(), u"GetBinaryContent", DISPATCH_METHOD,
                   {Variant(u"hew"), Variant(LONG{1}), Variant(LONG{1})}, back.out(), &excep),
            DISP_E_EXCEPTION);
  EXPECT_EQ(com::toUtf8(excep.bstrDescription), "(GetBinaryContent)\nFailed to decrypt data");
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);

  // A node's content encrypted and decrypted in place.
  ASSERT_EQ(invoke(xml.get(), u"Content", DISPATCH_PROPERTYPUT, {Variant(u"teal")}, nullptr), S_OK);
  ASSERT_EQ(invoke(xml.get(), u"EncryptNode", DISPATCH_METHOD, {Variant(u"hue")}, none.out()),
            S_OK);
  Variant text;
  ASSERT_EQ(invoke(xml.get(), u"Content", DISPATCH_PROPERTYGET, {}, text.out()), S_OK);
  // Only the absence of the plain text is checked, without fixing the encrypted form; the
  // decryption below shows that the content can be recovered.
  EXPECT_NE(com::toUtf8(text.get().bstrVal), "teal");
  ASSERT_EQ(invoke(xml.get(), u"DecryptNode", DISPATCH_METHOD, {Variant(u"hue")}, none.out()),
            S_OK);
  ASSERT_EQ(invoke(xml.get(), u"Content", DISPATCH_PROPERTYGET, {}, text.out()), S_OK);
  EXPECT_EQ(com::toUtf8(text.get().bstrVal), "teal");
}

TEST_F(TessaryXmlComponent, MissingFileIsAResultAndABadIndexIsAnError) {
  registerComponent();
  ComPtr<ITessaryXml> xml = create();
  ASSERT_TRUE(xml);
  const std::string missing = store_.dir() + "/missing.xml";
  // Neither 0 nor 1, so reading 0 afterwards proves that the call wrote its answer.
  LONG success = 9;
  // Drops an error object left on this thread by earlier calls. Without this, the S_FALSE expected
  // from GetErrorInfo below could not be tied to this load.
  SetErrorInfo(0, nullptr);
  ASSERT_EQ(xml->LoadXmlFile(Bstr(com::toUtf16(missing)).get(), &success), S_OK);
  EXPECT_EQ(success, 0);
  ComPtr<IErrorInfo> error;
  EXPECT_EQ(GetErrorInfo(0, error.put()), S_FALSE);
  Bstr log;
  ASSERT_EQ(xml->get_ErrorLogText(log.out()), S_OK);
  EXPECT_NE(utf8(log).find(missing), std::string::npos) << utf8(log);

  ComPtr<ITessaryXml> child;
  EXPECT_EQ(xml->GetChild(-1, child.put()), E_FAIL);
  EXPECT_FALSE(child);
  // A failing member leaves an error object on the thread, unlike the missing file above.
  // GetErrorInfo hands it over and clears it, so it can be fetched only once.
  ASSERT_EQ(GetErrorInfo(0, error.put()), S_OK);
  Bstr description, source;
  error->GetDescription(description.out());
  error->GetSource(source.out());
  EXPECT_NE(utf8(description).find("No child at this index"), std::string::npos);
  EXPECT_EQ(utf8(source), "TessaryXml.TessaryXml");
}

TEST_F(TessaryXmlComponent, LoadingRaisesIncreasingProgressEventsEndingAt100) {
  registerComponent();
  ComPtr<ITessaryXml> xml = create();
  ASSERT_TRUE(xml);
  std::u16string text = u"<list>";
  // The loop is bounded by the text's size, not by i. An item takes 28 characters plus its digits,
  // so 200 * 1024 characters hold about 6,400 items, well above the 1,000 checked at the end.
  for (int i = 0; text.size() < 200 * 1024; ++i)
    text += u"<item n=\"" + com::toUtf16(std::to_string(i)) + u"\">some text</item>\n";
  text += u"</list>";

  ComPtr<com::testing::EventRecorder> recorder =
      com::testing::EventRecorder::make(DIID__ITessaryXmlEvents, DISPID_ParsePercentDone);
  ASSERT_TRUE(recorder);
  // Both raw pointers are borrowed from recorder, which keeps the object alive to the end of the
  // test.
  com::testing::EventRecorder* sink = recorder.get();
  IDispatch* sinkDispatch = recorder.get();
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(xml.queryInterface(container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__ITessaryXmlEvents, point.put()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sinkDispatch, &cookie), S_OK);

  LONG success = 0;
  ASSERT_EQ(xml->LoadXml(Bstr(text).get(), &success), S_OK);
  ASSERT_EQ(success, 1);
  const std::vector<LONG> percents = sink->received;
  // Fatal, since front() and back() below are undefined on an empty vector.
  ASSERT_GE(percents.size(), 1u);
  // Follows from the checks around it: whole numbers that start at 1 or more, rise strictly and
  // end at 100 can number at most 100.
  EXPECT_LE(percents.size(), 100u);
  for (size_t i = 1; i < percents.size(); ++i)
    EXPECT_LT(percents[i - 1], percents[i]);
  EXPECT_GE(percents.front(), 1);
  EXPECT_EQ(percents.back(), 100);
  LONG count = 0;
  ASSERT_EQ(xml->get_NumChildren(&count), S_OK);
  EXPECT_GT(count, 1000);

  // Other members raise nothing; after Unadvise loads raise nothing either.
  sink->received.clear();
  ComPtr<ITessaryXml> child;
  ASSERT_EQ(xml->GetChild(0, child.put()), S_OK);
  EXPECT_TRUE(sink->received.empty());
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  // The same text raised events before, so silence now can only come from the Unadvise call.
  ASSERT_EQ(xml->LoadXml(Bstr(text).get(), &success), S_OK);
  EXPECT_TRUE(sink->received.empty());
}

TEST_F(TessaryXmlComponent, WritesAndReadsASessionAsTheProgramDoes) {
  registerComponent();
  const std::string file = store_.dir() + "/session.dat";
  {
    // The inner block releases this document before the file is read, so what is checked later
    // comes from the file and not from nodes still in memory.
    ComPtr<ITessaryXml> root = create();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->put_Tag(bstr(u"Settings").get()), S_OK);
    // The values cover digits, characters that XML must escape and a letter outside ASCII.
    for (const auto& [tag, content] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"picture47", u"16777215"},
             {u"exportHeader", u"Colours & \"shades\" <b>"},
             {u"name", u"gr\u00FCn"}}) {
      ComPtr<ITessaryXml> child;
      ASSERT_EQ(root->NewChild(bstr(tag).get(), bstr(content).get(), child.put()), S_OK);
    }
    ASSERT_EQ(root->SaveXml(Bstr(com::toUtf16(file)).get()), S_OK);
  }
  std::string output;
  // An independent parser judges whether the file is well formed; xmllint must be installed where
  // the tests run.
  EXPECT_EQ(run("xmllint --noout '" + file + "'", &output), 0) << output;

  ComPtr<ITessaryXml> root = create();
  LONG success = 0;
  ASSERT_EQ(root->LoadXmlFile(Bstr(com::toUtf16(file)).get(), &success), S_OK);
  ASSERT_EQ(success, 1);
  ITessaryXml* header = nullptr;
  ASSERT_EQ(root->FindChild(bstr(u"exportHeader").get(), &header), S_OK);
  // FindChild returns a reference that the caller owns. attach takes it over without adding
  // another, so held releases it exactly once.
  ComPtr<ITessaryXml> held = ComPtr<ITessaryXml>::attach(header);
  Bstr content;
  ASSERT_EQ(held->get_Content(content.out()), S_OK);
  EXPECT_EQ(utf8(content), "Colours & \"shades\" <b>");
  LONG found = 0;
  std::vector<std::string> tags;
  // FirstChild2 and NextSibling2 move root itself instead of returning a new object, which is why
  // get_Tag on root gives the child's tag. found becomes 0 when there is no further sibling.
  ASSERT_EQ(root->FirstChild2(&found), S_OK);
  while (found) {
    Bstr tag;
    ASSERT_EQ(root->get_Tag(tag.out()), S_OK);
    tags.push_back(utf8(tag));
    ASSERT_EQ(root->NextSibling2(&found), S_OK);
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"picture47", "exportHeader", "name"}));
  // The failed last step left root on the final child, so this reads the content of "name". Its
  // U+00FC is the two bytes C3 BC in UTF-8.
  ASSERT_EQ(root->get_Content(content.out()), S_OK);
  EXPECT_EQ(utf8(content), "gr\xC3\xBCn");
}

TEST_F(TessaryXmlComponent, FactoryHandsOutIndependentDocumentsOrTheFailure) {
  registerComponent();
  ComPtr<IXmlFactory> factory;
  ASSERT_EQ(CoCreateInstance(CLSID_XmlFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IXmlFactory,
                             factory.putVoid()),
            S_OK);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(factory.queryInterface(support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IXmlFactory), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITessaryXml), S_FALSE);

  ComPtr<ITessaryXml> a, b;
  ASSERT_EQ(factory->NewXml(a.put()), S_OK);
  ASSERT_EQ(factory->NewXml(b.put()), S_OK);
  Bstr tag;
  ASSERT_EQ(a->get_Tag(tag.out()), S_OK);
  EXPECT_EQ(utf8(tag), "unnamed");
  LONG idA = 0, idB = 0;
  a->get_TreeId(&idA);
  b->get_TreeId(&idB);
  EXPECT_NE(idA, idB);
  // Changing one document and then reading the other shows that the two share no node.
  ASSERT_EQ(a->put_Tag(bstr(u"changed").get()), S_OK);
  ASSERT_EQ(b->get_Tag(tag.out()), S_OK);
  EXPECT_EQ(utf8(tag), "unnamed");

  // By name, too.
  Variant made;
  ASSERT_EQ(invoke(factory.get(), u"NewXml", DISPATCH_METHOD, {}, made.out()), S_OK);
  EXPECT_EQ(made.type(), VT_DISPATCH);

  // Once the class is unregistered the factory answers why it could not make one.
  std::string output;
  ASSERT_EQ(regsvr(std::string("-u ") + TESSARYXML_PATH, &output), 0) << output;
  ITessaryXml* none = reinterpret_cast<ITessaryXml*>(uintptr_t{1});
  // The factory already exists, yet it fails once the keys are gone, so NewXml depends on the
  // registration at the time of the call. The non-null start value shows that the out parameter is
  // cleared on failure.
  EXPECT_EQ(factory->NewXml(&none), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(none, nullptr);
}

TEST_F(TessaryXmlComponent, BothClassesAggregate) {
  registerComponent();
  for (const CLSID& clsid : {CLSID_TessaryXml, CLSID_XmlFactory}) {
    com::testing::AggregatingOuter outer;
    void* p = nullptr;
    // COM lets an aggregated object be created only through IUnknown, because the outer object
    // must first receive the inner one's own unknown. Asking for IDispatch directly has to be
    // refused.
    EXPECT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch, &p),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(
        CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, outer.inner.putVoid()),
        S_OK);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(outer.inner.queryInterface(dispatch), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    // An interface obtained from the inner object must answer IUnknown with the outer one, so that
    // clients see a single identity.
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
    // Both pointers count on the outer object, so they are released before its count is checked; 1
    // means that the inner object left no reference behind. The inner object goes last, while
    // outer still exists.
    identity.reset();
    dispatch.reset();
    EXPECT_EQ(outer.refs, 1u);
    outer.inner.reset();
  }
}

} // namespace
