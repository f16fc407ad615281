// The runtime end to end: a server library registered by the regsvr tool
// (another process) into a temporary registry store, then created by class
// identifier and called through its vtable and by name, with events,
// aggregation, unloading and unregistration.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/testing.h"
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/temp_store.h"
#include "tests/com_server/sample_interfaces.h"

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using registry::testing::TempStore;

// status is the tool's exit code, or -1 when it could not be started through the pipe or did not
// exit normally. output holds its standard output and error text together.
struct RunResult {
  int status;
  std::string output;
};

// The command goes through the shell, which splits args at spaces, so flags and a path can be
// passed in one string.
RunResult regsvr(const std::string& args) {
  const std::string command = std::string(REGSVR_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  RunResult result{-1, {}};
  if (!pipe) return result;
  char buf[512];
  // fread returns 0 at the end of the output. Reading to the end before pclose lets the tool
  // finish writing instead of losing its pipe halfway.
  while (size_t n = fread(buf, 1, sizeof buf, pipe))
    result.output.append(buf, n);
  const int status = pclose(pipe);
  // A tool ended by a signal has no exit code; -1 keeps it apart from every code the tool can
  // return.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Resolves links and relative parts, because the registered path is compared as text with the
// result. If resolving fails, the path comes back unchanged.
std::string realPath(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

// A null name reads the key's default value. A key that does not exist gives the text "<no key>",
// which the unregistration test relies on.
std::string classesValue(const std::string& path, const char* name) {
  return com::testing::registryValue(HKEY_CLASSES_ROOT, path, name);
}

const std::string kClassKey = "CLSID\\{6F1D2A3B-1111-4C5D-8E9F-0123456789AB}";

using EventSink = com::testing::EventRecorder;
using Outer = com::testing::AggregatingOuter;

// The check for a null sink is not fatal, so the caller receives the pointer even when it has
// failed.
ComPtr<EventSink> makeSink() {
  ComPtr<EventSink> sink = EventSink::make(DIID_SampleEvents, DISPID_Pinged);
  EXPECT_TRUE(sink);
  return sink;
}

// Gives each test its own registry store and an initialised COM thread. store_ is built before
// SetUp and destroyed after TearDown, so the store still exists while COM shuts down. The
// interface pointers local to a test body are released before TearDown, and so before
// CoUninitialize.
class ComActivation : public ::testing::Test {
protected:
  // SUCCEEDED also accepts S_FALSE, which CoInitialize returns when the thread is already
  // initialised. A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }

  // Registers through the separate tool process, so what it writes has to reach this process by
  // way of the store. A fatal check ends just this helper and not the calling test. flags come
  // before the path on the command line.
  void registerServer(const std::string& flags = "") {
    const RunResult r = regsvr(flags + " " + SAMPLE_SERVER_PATH);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("DllRegisterServer in "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("succeeded"), std::string::npos) << r.output;
  }

  // On failure the error is recorded and a null pointer comes back, so tests check the result
  // before they call through it.
  ComPtr<ISample> create() {
    ComPtr<ISample> sample;
    EXPECT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, ISample::iid(),
                               sample.putVoid()),
              S_OK);
    return sample;
  }

  // The returned interface has its own reference and keeps the object alive after the caller lets
  // go of sample.
  static ComPtr<IConnectionPointContainer> containerOf(const ComPtr<ISample>& sample) {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(sample.queryInterface(container), S_OK);
    return container;
  }

  TempStore store_;
};

TEST_F(ComActivation, RegisteredClassIsCreatedByIdAndCalledThroughTheVtable) {
  registerServer();
  // The null name selects the key's default value, which is where COM looks for the library path.
  EXPECT_EQ(classesValue(kClassKey + "\\InprocServer32", nullptr), realPath(SAMPLE_SERVER_PATH));
  EXPECT_EQ(classesValue(kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(classesValue("TypeLib\\{6F1D2A3B-4444-4C5D-8E9F-0123456789AB}\\1.0", nullptr),
            "Sample 1.0");
  // The name lookup goes through the registry too, so it shows that the readable name was
  // registered along with the class identifier.
  CLSID byProgId{};
  ASSERT_EQ(CLSIDFromProgID(u"Sample.Server", &byProgId), S_OK);
  EXPECT_EQ(byProgId, CLSID_Sample);

  ComPtr<ISample> sample = create();
  ASSERT_TRUE(sample);
  // A letter outside ASCII shows that the text passes through the setter and getter unchanged as
  // UTF-16.
  ASSERT_EQ(sample->put_Name(Bstr(u"gr\u00FCn").get()), S_OK);
  Bstr name;
  ASSERT_EQ(sample->get_Name(name.out()), S_OK);
  EXPECT_EQ(name.view(), u"gr\u00FCn");
  LONG sum = 0;
  ASSERT_EQ(sample->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(sample.queryInterface(support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(ISample::iid()), S_OK);
  // S_FALSE is the regular answer for an interface without error information, not a failure.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IProvideClassInfo2> classInfo;
  ASSERT_EQ(sample.queryInterface(classInfo), S_OK);
  GUID source{};
  EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, DIID_SampleEvents);
  // Starts at 9, so that the 0 expected below must have been written by the call.
  UINT typeInfos = 9;
  EXPECT_EQ(sample->GetTypeInfoCount(&typeInfos), S_OK);
  EXPECT_EQ(typeInfos, 0u);

  // One identity whichever interface is asked.
  ComPtr<IUnknown> a, b;
  // COM's identity rule: asking for IUnknown must give the same pointer from every interface of
  // one object. Clients compare these pointers to tell whether two interfaces belong to the same
  // object.
  ASSERT_EQ(sample->QueryInterface(IID_IUnknown, a.putVoid()), S_OK);
  ASSERT_EQ(support->QueryInterface(IID_IUnknown, b.putVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  ComPtr<IClassFactory> notThere;
  EXPECT_EQ(sample.queryInterface(notThere), E_NOINTERFACE);
}

// Looks up one name and returns its identifier; the call's result goes to hr if the caller wants
// it. The start value 12345 shows whether the call wrote an identifier, so DISPID_UNKNOWN for an
// unknown name cannot be a leftover.
DISPID idOf(ISample* sample, const char16_t* name, HRESULT* hr = nullptr) {
  // The parameter type is not const, although the lookup just reads the name.
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 12345;
  const HRESULT r = sample->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (hr) *hr = r;
  return id;
}

// Calls a member through IDispatch with the arguments in the order the interface wants them, last
// one first. result, excep and argErr may be null if the caller does not need them.
HRESULT invoke(ISample* sample, DISPID id, WORD flags, std::vector<Variant>& argsLastFirst,
               VARIANT* result, EXCEPINFO* excep = nullptr, UINT* argErr = nullptr) {
  // These are plain copies of the structures without references of their own. argsLastFirst keeps
  // the ownership and must live until the call returns, and raw must not be cleared.
  std::vector<VARIANT> raw;
  for (Variant& v : argsLastFirst)
    raw.push_back(v.get());
  // A property put has to pass the new value as a named argument with this special identifier;
  // other calls pass no named arguments.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{raw.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                    static_cast<UINT>(raw.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  return sample->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, argErr);
}

TEST_F(ComActivation, CallsMembersByNameWithCoercedArguments) {
  registerServer();
  ComPtr<ISample> sample = create();
  ASSERT_TRUE(sample);
  // The names differ in case from the declared ones, because the lookup ignores case.
  EXPECT_EQ(idOf(sample.get(), u"NAME"), 1);
  EXPECT_EQ(idOf(sample.get(), u"concat"), 2);
  HRESULT hr;
  EXPECT_EQ(idOf(sample.get(), u"Nonesuch", &hr), DISPID_UNKNOWN);
  EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);

  // Property put: a VT_I2 5 where a BSTR is declared arrives as "5".
  std::vector<Variant> five{Variant(SHORT{5})};
  ASSERT_EQ(invoke(sample.get(), 1, DISPATCH_PROPERTYPUT, five, nullptr), S_OK);
  Variant got;
  std::vector<Variant> none;
  ASSERT_EQ(invoke(sample.get(), 1, DISPATCH_PROPERTYGET, none, got.out()), S_OK);
  ASSERT_EQ(got.type(), VT_BSTR);
  EXPECT_EQ(std::u16string_view(got.get().bstrVal), u"5");

  // Arguments come last one first: Concat("x", 7).
  std::vector<Variant> concatArgs{Variant(SHORT{7}), Variant(u"x")};
  ASSERT_EQ(invoke(sample.get(), 2, DISPATCH_METHOD, concatArgs, got.out()), S_OK);
  EXPECT_EQ(std::u16string_view(got.get().bstrVal), u"x7");

  // Text and a double coerced to the declared longs, a half to even.
  std::vector<Variant> addArgs{Variant(2.5), Variant(u"40")};
  // The call is Add("40", 2.5). 2.5 rounds to the even 2, which makes 42; rounding halves up would
  // give 43. Both flags are set, as late-bound callers do when their syntax does not tell a method
  // call from a property read.
  ASSERT_EQ(invoke(sample.get(), 3, DISPATCH_METHOD | DISPATCH_PROPERTYGET, addArgs, got.out()),
            S_OK);
  ASSERT_EQ(got.type(), VT_I4);
  EXPECT_EQ(got.get().lVal, 42);

  std::vector<Variant> oneArg{Variant(LONG{1})};
  EXPECT_EQ(invoke(sample.get(), 3, DISPATCH_METHOD, oneArg, got.out()), DISP_E_BADPARAMCOUNT);
  // In call order this is Add("abc", 1). The text is not a number, and it sits at index 1 of the
  // reversed array, which is the index argErr has to report.
  std::vector<Variant> badArgs{Variant(LONG{1}), Variant(u"abc")};
  UINT argErr = 99;
  EXPECT_EQ(invoke(sample.get(), 3, DISPATCH_METHOD, badArgs, got.out(), nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u); // the first argument, held last
  EXPECT_EQ(invoke(sample.get(), 77, DISPATCH_METHOD, none, got.out()), DISP_E_MEMBERNOTFOUND);
  // A put without its named argument is refused.
  std::vector<VARIANT> raw{five[0].get()};
  // Built by hand because invoke would add the named argument. The fields are the arguments, the
  // named identifiers, the argument count 1 and the named count 0.
  DISPPARAMS unnamed{raw.data(), nullptr, 1, 0};
  EXPECT_EQ(
      sample->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
      DISP_E_PARAMNOTFOUND);

  // A failing member becomes DISP_E_EXCEPTION with the thread's error info.
  std::vector<Variant> failArgs{Variant(u"It broke.")};
  EXCEPINFO excep{};
  // The member's own failure code moves to excep.scode, and the call itself returns
  // DISP_E_EXCEPTION.
  ASSERT_EQ(invoke(sample.get(), idOf(sample.get(), u"Fail"), DISPATCH_METHOD, failArgs, got.out(),
                   &excep),
            DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_FAIL);
  EXPECT_EQ(std::u16string_view(excep.bstrDescription), u"It broke.");
  EXPECT_EQ(std::u16string_view(excep.bstrSource), u"Sample.Server");
  // The caller owns the strings in EXCEPINFO. SysFreeString accepts null, so the help file needs
  // no check.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);

  // Objects travel as VT_DISPATCH and are queried for the declared interface.
  ASSERT_EQ(invoke(sample.get(), 6, DISPATCH_METHOD, none, got.out()), S_OK);
  ASSERT_EQ(got.type(), VT_DISPATCH);
  std::vector<Variant> adoptArgs(1);
  adoptArgs[0].get().vt = VT_DISPATCH;
  adoptArgs[0].get().pdispVal = got.get().pdispVal;
  // The pointer was stored by hand without being counted. This reference is the one the Variant
  // gives up when it is cleared; got keeps its own.
  adoptArgs[0].get().pdispVal->AddRef();
  Variant adopted;
  ASSERT_EQ(invoke(sample.get(), 7, DISPATCH_METHOD, adoptArgs, adopted.out()), S_OK);
  EXPECT_EQ(adopted.type(), VT_BSTR);
  ComPtr<EventSink> stranger = makeSink();
  std::vector<Variant> strangerArgs(1);
  strangerArgs[0].get().vt = VT_DISPATCH;
  strangerArgs[0].get().pdispVal = stranger.get();
  stranger->AddRef();
  // The sink is a valid IDispatch object but does not offer the interface the member declares, so
  // the argument is refused as a type mismatch.
  EXPECT_EQ(invoke(sample.get(), 7, DISPATCH_METHOD, strangerArgs, adopted.out()),
            DISP_E_TYPEMISMATCH);
}

TEST_F(ComActivation, FiresEventsToConnectedSinksInOrder) {
  registerServer();
  ComPtr<ISample> sample = create();
  ASSERT_TRUE(sample);
  ComPtr<IConnectionPointContainer> container = containerOf(sample);
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_SampleEvents, point.put()), S_OK);
  EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, point.put()),
            CONNECT_E_NOCONNECTION);
  // The failed lookup used the same pointer, so the connection point has to be fetched again
  // before use.
  ASSERT_EQ(container->FindConnectionPoint(DIID_SampleEvents, point.put()), S_OK);

  ComPtr<EventSink> first = makeSink(), second = makeSink();
  DWORD firstCookie = 0, secondCookie = 0;
  ASSERT_EQ(point->Advise(first.get(), &firstCookie), S_OK);
  ASSERT_EQ(point->Advise(second.get(), &secondCookie), S_OK);
  EXPECT_NE(firstCookie, secondCookie);
  ASSERT_EQ(sample->Ping(7), S_OK);
  EXPECT_EQ(first->received, std::vector<LONG>{7});
  EXPECT_EQ(second->received, std::vector<LONG>{7});

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
  CONNECTDATA data[3];
  ULONG fetched = 0;
  // Three are asked for and two exist: S_FALSE means fewer than requested, and fetched tells how
  // many entries are filled.
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, firstCookie);
  // Each entry returned carries a reference that the caller has to release, or the sinks would
  // never go away.
  for (ULONG i = 0; i < fetched; ++i)
    data[i].pUnk->Release();

  ASSERT_EQ(point->Unadvise(firstCookie), S_OK);
  // A cookie is valid for one Unadvise; the second try finds no connection.
  EXPECT_EQ(point->Unadvise(firstCookie), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(sample->Ping(8), S_OK);
  // The removed sink keeps its old list, while the one still connected also gets the 8.
  EXPECT_EQ(first->received, std::vector<LONG>{7});
  EXPECT_EQ(second->received, (std::vector<LONG>{7, 8}));

  ComPtr<ISample> notASink = create();
  DWORD cookie = 0;
  // The sample is a COM object but not a sink for these events, so the connection point must turn
  // it down rather than fail later when an event fires.
  EXPECT_EQ(point->Advise(notASink.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  // The connection holds a reference to the sink until it is removed.
  ASSERT_EQ(point->Unadvise(secondCookie), S_OK);
}

TEST_F(ComActivation, EnumeratesPointsAndConnectionsAndClonesWhereTheyStand) {
  registerServer();
  // The temporary sample pointer is gone after this line, so from here on the container's
  // reference alone keeps the object.
  ComPtr<IConnectionPointContainer> container = containerOf(create()); // holds the object
  ASSERT_TRUE(container);
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  ComPtr<IConnectionPoint> point;
  ULONG fetched = 0;
  ASSERT_EQ(points->Next(1, point.put(), &fetched), S_OK);
  ASSERT_EQ(fetched, 1u);
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID_SampleEvents);
  ComPtr<IConnectionPoint> none;
  // The object has a single connection point, so the second request ends the enumeration with
  // nothing fetched.
  EXPECT_EQ(points->Next(1, none.put(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  ComPtr<EventSink> sinks[3] = {makeSink(), makeSink(), makeSink()};
  DWORD cookies[3] = {};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(point->Advise(sinks[i].get(), &cookies[i]), S_OK);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
  // Moves past the first of the three connections before cloning, so that the clone's position can
  // be told from the start.
  EXPECT_EQ(connections->Skip(1), S_OK);
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(connections->Clone(clone.put()), S_OK);
  CONNECTDATA data{};
  // The fetched count may be null here because just one element is asked for.
  ASSERT_EQ(clone->Next(1, &data, nullptr), S_OK);
  EXPECT_EQ(data.dwCookie, cookies[1]); // the clone goes on after the skipped one
  data.pUnk->Release();
  // The clone has passed two of the three connections. One is left, so skipping five runs out and
  // gives S_FALSE.
  EXPECT_EQ(clone->Skip(5), S_FALSE);
  // Takes the original back to the first connection; what the clone did has no influence on it.
  ASSERT_EQ(connections->Reset(), S_OK);
  ASSERT_EQ(connections->Next(1, &data, nullptr), S_OK);
  EXPECT_EQ(data.dwCookie, cookies[0]);
  data.pUnk->Release();
  for (DWORD cookie : cookies)
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
}

// In aggregation the outer object holds the inner one's private IUnknown, while every other inner
// interface passes its reference counting and queries on to the outer object. The test follows
// outer.refs to see where the references go.
TEST_F(ComActivation, AggregatesUnderAnOuterObject) {
  registerServer();
  Outer outer;
  void* p = nullptr;
  // A failure that the factory does not describe leaves no stale description behind.
  ComPtr<ICreateErrorInfo> stale;
  ASSERT_EQ(CreateErrorInfo(stale.put()), S_OK);
  ComPtr<IErrorInfo> staleInfo;
  ASSERT_EQ(stale.queryInterface(staleInfo), S_OK);
  // Puts an unrelated description on this thread. The failing creation below has to remove it, or
  // a caller would read it as the reason for the failure.
  SetErrorInfo(0, staleInfo.get());
  // With an outer object, the first interface asked for must be IUnknown; asking for ISample
  // directly is refused.
  EXPECT_EQ(CoCreateInstance(CLSID_Sample, &outer, CLSCTX_INPROC_SERVER, ISample::iid(), &p),
            CLASS_E_NOAGGREGATION);
  ComPtr<IErrorInfo> left;
  // S_FALSE means that the thread has no error object any more.
  EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE);
  ASSERT_EQ(CoCreateInstance(CLSID_Sample, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             outer.inner.putVoid()),
            S_OK);
  ComPtr<ISample> sample;
  ASSERT_EQ(outer.inner.queryInterface(sample), S_OK);
  EXPECT_EQ(outer.refs, 2u); // the interface's reference belongs to the outer object
  ComPtr<IUnknown> identity;
  ASSERT_EQ(sample->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
  // Asked through an inner interface, the identity is that of the outer object, so clients see one
  // object.
  EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
  // This pointer counts on the outer object. Without releasing it here, the count below would be 2
  // instead of 1.
  identity.reset();
  LONG sum = 0;
  ASSERT_EQ(sample->Add(20, 22, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  sample.reset();
  EXPECT_EQ(outer.refs, 1u);
  outer.inner.reset(); // the inner object goes with its last non-delegating reference
}

TEST_F(ComActivation, LibraryCanUnloadOnlyAfterTheLastObjectIsReleased) {
  registerServer();
  ComPtr<ISample> sample = create();
  ASSERT_TRUE(sample);
  // RTLD_NOLOAD gives a handle only if the library is already loaded, which shows that create()
  // loaded it. The handle also counts as a use, so the function pointer below stays valid until
  // dlclose.
  void* library = dlopen(SAMPLE_SERVER_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(canUnloadNow, nullptr);
  ComPtr<ISample> child;
  // The second object comes from the first one and not from the class factory, yet it must count
  // for the library as well.
  ASSERT_EQ(sample->NewSample(child.put()), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  sample.reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE); // the child still holds the library
  child.reset();
  EXPECT_EQ(canUnloadNow(), S_OK);
  // Gives up the test's own hold on the library, so canUnloadNow must not be called from here on.
  dlclose(library);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(create()); // loads again when needed
}

TEST_F(ComActivation, UnregisteredClassIsNotCreated) {
  registerServer();
  EXPECT_TRUE(create());
  const RunResult r = regsvr(std::string("-u ") + SAMPLE_SERVER_PATH);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("DllUnregisterServer in "), std::string::npos);
  // Starts as a non-null value to show that a failed creation sets the output to null.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, ISample::iid(), &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  ComPtr<IErrorInfo> error;
  // The failure also leaves a readable description on the thread; GetErrorInfo hands it over.
  ASSERT_EQ(GetErrorInfo(0, error.put()), S_OK);
  Bstr description;
  error->GetDescription(description.out());
  EXPECT_NE(com::toUtf8(description.view()).find("is not registered"), std::string::npos);
  CLSID byProgId{};
  EXPECT_EQ(CLSIDFromProgID(u"Sample.Server", &byProgId), CO_E_CLASSSTRING);
  EXPECT_EQ(classesValue(kClassKey, nullptr), "<no key>");
  EXPECT_EQ(classesValue("TypeLib\\{6F1D2A3B-4444-4C5D-8E9F-0123456789AB}", nullptr), "<no key>");
  // Other classes live under the same parent key, so unregistering may remove the class's own key
  // but has to leave CLSID itself.
  HKEY clsidRoot = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsidRoot), ERROR_SUCCESS);
  RegCloseKey(clsidRoot);
}

TEST_F(ComActivation, ReportsLibrariesThatDoNotLoadOrServeNothing) {
  const CLSID missing{0x6F1D2A3B, 0x5555, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
  const CLSID notServer{
      0x6F1D2A3B, 0x6666, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
  // Writes the registry entry directly, since the tool would not register a library that is
  // missing or has no entry points. A fatal check inside leaves just the lambda.
  auto registerPath = [](const char* clsid, const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT,
                              (std::string("CLSID\\") + clsid + "\\InprocServer32").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
  };
  // Three ways to fail: a path that does not exist, a library that is no COM server, and the
  // sample server registered under a class it does not serve.
  registerPath("{6F1D2A3B-5555-4C5D-8E9F-0123456789AB}", store_.dir() + "/nowhere/lib.so");
  registerPath("{6F1D2A3B-6666-4C5D-8E9F-0123456789AB}", REGISTRY_LIBRARY_PATH);
  registerPath("{6F1D2A3B-7777-4C5D-8E9F-0123456789AB}", SAMPLE_SERVER_PATH);
  // GetErrorInfo takes the description off the thread, so each text can be read once and must be
  // read right after the call that failed.
  auto lastError = [] {
    ComPtr<IErrorInfo> error;
    if (GetErrorInfo(0, error.put()) != S_OK) return std::string("<none>");
    Bstr text;
    error->GetDescription(text.out());
    return com::toUtf8(text.view());
  };
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(missing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            CO_E_DLLNOTFOUND);
  EXPECT_NE(lastError().find("nowhere/lib.so"), std::string::npos);
  EXPECT_EQ(CoCreateInstance(notServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            CO_E_ERRORINDLL);
  EXPECT_NE(lastError().find("has no DllGetClassObject"), std::string::npos);
  const CLSID notServed{
      0x6F1D2A3B, 0x7777, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
  EXPECT_EQ(CoCreateInstance(notServed, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_NE(lastError().find("does not serve class {6F1D2A3B-7777"), std::string::npos);
  // Without an output pointer there is nowhere to put the object, so the call is refused as a bad
  // argument.
  EXPECT_EQ(CoCreateInstance(missing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
            E_INVALIDARG);
  // The class has just an in-process entry, so a request for a local server finds no registration.
  EXPECT_EQ(CoCreateInstance(missing, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  // COM is initialised per thread, and this new thread never calls CoInitialize. The start value
  // S_OK differs from the expected error, and join makes the result ready to read.
  HRESULT uninitialised = S_OK;
  std::thread([&] {
    void* q = nullptr;
    uninitialised = CoCreateInstance(missing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &q);
  }).join();
  EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
}

TEST_F(ComActivation, RegsvrReportsFailuresAndRegistersForTheMachine) {
  struct Case {
    std::string args;
    int status;
    std::string words;
  };
  // The exit code tells the stages apart: 1 for wrong usage, 2 for a library that does not load, 3
  // for a missing entry point. The refused write below gives 4.
  const Case cases[] = {
      {"", 1, "usage"},
      {store_.dir() + "/missing.so", 2, "cannot load"},
      {REGISTRY_LIBRARY_PATH, 3, "has no DllRegisterServer entry point"},
      {std::string("-u ") + REGISTRY_LIBRARY_PATH, 3, "has no DllUnregisterServer entry point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = regsvr(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
  }

  // With the store read-only, the library loads and its entry point is found, but writing fails.
  // The setting must be switched back before the next registration.
  TempStore::setReadOnly(true);
  const RunResult refused = regsvr(std::string("--system ") + SAMPLE_SERVER_PATH);
  EXPECT_EQ(refused.status, 4);
  EXPECT_NE(refused.output.find("access denied"), std::string::npos) << refused.output;
  TempStore::setReadOnly(false);

  registerServer("--system");
  // The files are read as text, so this shows which of the two stores the entries went to, which
  // the merged classes root cannot tell.
  EXPECT_NE(TempStore::read(store_.systemFile()).find("6F1D2A3B-1111"), std::string::npos);
  EXPECT_EQ(TempStore::read(store_.userFile()).find("6F1D2A3B-1111"), std::string::npos);
  EXPECT_TRUE(create()); // the classes root shows the machine's classes too

  // The user's own registration beside it, and its removal, leave the machine's alone.
  const std::string machine = TempStore::read(store_.systemFile());
  registerServer();
  EXPECT_NE(TempStore::read(store_.userFile()).find("6F1D2A3B-1111"), std::string::npos);
  // Without --system the tool removes the user's registration and not the machine's.
  const RunResult removed = regsvr(std::string("-u ") + SAMPLE_SERVER_PATH);
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(TempStore::read(store_.systemFile()), machine);
  EXPECT_EQ(TempStore::read(store_.userFile()).find("Sample.Server"), std::string::npos);
  // The shorter prefix covers the class as well as the type library, whose identifiers begin
  // alike.
  EXPECT_EQ(TempStore::read(store_.userFile()).find("6F1D2A3B"), std::string::npos);
  // With the user's entry gone, the class is found through the machine's registration again.
  EXPECT_TRUE(create());
}

// Registrations started at the same time (an install script and a user, say),
// some of them removing what the others make: each run waits for the one
// before it, so every one of them succeeds, and the last word stands.
TEST_F(ComActivation, RegsvrRunsAtTheSameTimeWaitForEachOther) {
  constexpr int kRuns = 8;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::thread> runs;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // moves.
    std::vector<RunResult> results(kRuns);
    for (int i = 0; i < kRuns; ++i)
      runs.emplace_back([&results, i] {
        // Odd runs unregister and even ones register, four of each per round. A removal may come
        // first and find nothing to remove, and it must succeed all the same.
        results[static_cast<size_t>(i)] =
            regsvr(std::string(i % 2 ? "-u " : "") + SAMPLE_SERVER_PATH);
      });
    // All threads must have ended before results is read or destroyed, as they hold a reference to
    // it.
    for (std::thread& run : runs)
      run.join();
    for (const RunResult& r : results)
      EXPECT_EQ(r.status, 0) << r.output;
  }
  // Which run came last is left to chance, so one more registration on its own sets a known state
  // before the class is created.
  registerServer();
  EXPECT_TRUE(create());
}

} // namespace
