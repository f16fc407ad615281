// A small in-process server for the end-to-end tests: one creatable,
// aggregatable class with a dual interface, an event interface, error info
// and its own registration script.

#include <string>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/com/registrar.h"
#include "platform/com/server.h"
#include "tests/com_server/sample_interfaces.h"

namespace {

// The getter and the setter of Name share number 1, which makes them one property to a late-bound
// caller. The numbers must agree with those noted beside the slots of ISample.
constexpr com::DispatchMember kSampleMembers[] = {
    com::dispGet<&ISample::get_Name>(u"Name", 1),
    com::dispPut<&ISample::put_Name>(u"Name", 1),
    com::dispMethod<&ISample::Concat>(u"Concat", 2),
    com::dispMethod<&ISample::Add>(u"Add", 3),
    com::dispMethod<&ISample::Fail>(u"Fail", 4),
    com::dispMethod<&ISample::Ping>(u"Ping", 5),
    com::dispMethod<&ISample::NewSample>(u"NewSample", 6),
    com::dispMethod<&ISample::Adopt>(u"Adopt", 7),
};

class Sample final : public com::Object<com::Dual<ISample, kSampleMembers>, ISupportErrorInfo,
                                        IConnectionPointContainer, IProvideClassInfo2> {
public:
  // The cast names one base because this class inherits IUnknown along several paths, so a plain
  // conversion to it would be ambiguous.
  explicit Sample(IUnknown* outer)
      : Object(outer), events_(static_cast<ISample*>(this), this, DIID_SampleEvents) {}

  // The caller receives its own copy of the name and must free it; detach gives up ownership so
  // that the temporary does not free the string on return.
  HRESULT get_Name(BSTR* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = com::Bstr(name_).detach();
    return S_OK;
  }
  HRESULT put_Name(BSTR value) override {
    // A null BSTR counts as the empty string. Taking the length from SysStringLen keeps characters
    // after an embedded null.
    name_ = com::Bstr(value ? std::u16string_view(value, SysStringLen(value)) : u"");
    return S_OK;
  }
  // The number is appended in decimal with no separator: "ab" and 7 give "ab7", "ab" and -7 give
  // "ab-7".
  HRESULT Concat(BSTR text, LONG number, BSTR* joined) override {
    if (!joined) return E_POINTER;
    std::u16string s(text ? std::u16string_view(text, SysStringLen(text)) : u"");
    s += com::toUtf16(std::to_string(number));
    *joined = com::Bstr(s).detach();
    return S_OK;
  }
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  // E_FAIL is the result on every path; if the error object cannot be made, the caller merely gets
  // no description with it.
  HRESULT Fail(BSTR message) override {
    com::ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.put()))) {
      create->SetDescription(message);
      create->SetSource(const_cast<LPOLESTR>(u"Sample.Server"));
      create->SetGUID(ISample::iid());
      com::ComPtr<IErrorInfo> info;
      // The object is filled through ICreateErrorInfo but handed over as IErrorInfo, the interface
      // a caller reads. SetErrorInfo stores it for the current thread.
      if (SUCCEEDED(create.queryInterface(info))) SetErrorInfo(0, info.get());
    }
    return E_FAIL;
  }
  HRESULT Ping(LONG n) override {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = n;
    // A VT_I4 argument owns no memory, so nothing needs clearing after the call.
    events_.fire(DISPID_Pinged, &arg, 1);
    return S_OK;
  }
  HRESULT NewSample(ISample** sample) override {
    return com::createInstance<Sample>(nullptr, ISample::iid(), reinterpret_cast<void**>(sample));
  }
  HRESULT Adopt(ISample* other, BSTR* name) override {
    if (!other) return E_INVALIDARG;
    return other->get_Name(name);
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    // S_FALSE is itself a success code, so callers must compare with S_OK rather than use
    // SUCCEEDED.
    return riid == ISample::iid() ? S_OK : S_FALSE;
  }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
    return com::enumConnectionPoints({&events_}, ppEnum);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    return com::findConnectionPoint({&events_}, riid, ppCP);
  }
  HRESULT GetClassInfo(ITypeInfo** ppTI) override {
    if (ppTI) *ppTI = nullptr;
    return E_NOTIMPL;
  }
  // Answers with the identifier events_ was built with, so a client can pass it on to
  // FindConnectionPoint. For another kind pGUID is left untouched.
  HRESULT GetGUID(DWORD kind, GUID* pGUID) override {
    if (!pGUID) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *pGUID = DIID_SampleEvents;
    return S_OK;
  }

private:
  void finalRelease() override { events_.disconnectAll(); }

  com::Bstr name_{std::u16string_view()};
  com::ConnectionPoint events_;
};

const com::ClassEntry kClasses[] = {{CLSID_Sample, &com::createFactory<Sample>}};
com::ClassObjectCache classObjects;

// The identifiers in the text repeat CLSID_Sample and LIBID_SampleLib and must change with them.
// NoRemove protects the CLSID key, which other classes share, when this server is unregistered.
constexpr const char* kScript = R"(
HKCR
{
  Sample.Server.1 = s 'Sample Class'
  {
    CLSID = s '{6F1D2A3B-1111-4C5D-8E9F-0123456789AB}'
  }
  Sample.Server = s 'Sample Class'
  {
    CLSID = s '{6F1D2A3B-1111-4C5D-8E9F-0123456789AB}'
    CurVer = s 'Sample.Server.1'
  }
  NoRemove CLSID
  {
    ForceRemove {6F1D2A3B-1111-4C5D-8E9F-0123456789AB} = s 'Sample Class'
    {
      ProgID = s 'Sample.Server.1'
      VersionIndependentProgID = s 'Sample.Server'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{6F1D2A3B-4444-4C5D-8E9F-0123456789AB}'
    }
  }
}
)";

HRESULT update(bool registering) {
  // The address of a function in this library finds the library's own path, not that of the
  // program that loaded it.
  const std::string path = com::modulePath(reinterpret_cast<const void*>(&update));
  const com::Replacement replacements[] = {{"MODULE", path}};
  HRESULT hr = com::runRegistryScript(kScript, replacements, registering);
  if (registering) {
    // The type library is registered only once the script has succeeded.
    if (SUCCEEDED(hr)) hr = com::registerTypeLibrary({LIBID_SampleLib, 1, 0, "Sample 1.0", path});
    return hr;
  }
  // Removal goes on even if the script failed, so one failure does not leave the other half
  // registered. The script's error is reported first, otherwise the type library's result.
  const HRESULT typeLib = com::unregisterTypeLibrary(LIBID_SampleLib, 1, 0);
  return FAILED(hr) ? hr : typeLib;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  return classObjects.get(kClasses, rclsid, riid, ppv);
}
HRESULT DllCanUnloadNow() {
  return com::moduleCanUnloadNow();
}
HRESULT DllRegisterServer() {
  return update(true);
}
HRESULT DllUnregisterServer() {
  return update(false);
}

} // extern "C"
