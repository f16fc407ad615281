/*
 * Keeps one pending error object per thread and supplies the object that holds its text. A failing
 * method creates the object, fills it through ICreateErrorInfo and hands its IErrorInfo side to
 * SetErrorInfo; GetErrorInfo then moves it out of the thread's slot to the reader.
 */
#include "platform/com/error_info.h"

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object.h"

namespace {

// One error object answers both the creating and the reading interface.
class ErrorObject final : public com::Object<ICreateErrorInfo, IErrorInfo> {
public:
  // Stays out of the module's lock count, so an error still waiting in a thread's slot does not
  // make moduleCanUnloadNow answer S_FALSE.
  explicit ErrorObject(IUnknown* outer) : Object(outer, com::NoModuleLock{}) {}

  HRESULT SetGUID(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR s) override { return assign(source_, s); }
  HRESULT SetDescription(LPOLESTR s) override { return assign(description_, s); }
  HRESULT SetHelpFile(LPOLESTR s) override { return assign(helpFile_, s); }
  HRESULT SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

  HRESULT GetGUID(GUID* pGUID) override {
    if (!pGUID) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return copy(source_, out); }
  HRESULT GetDescription(BSTR* out) override { return copy(description_, out); }
  HRESULT GetHelpFile(BSTR* out) override { return copy(helpFile_, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    *out = helpContext_;
    return S_OK;
  }

private:
  // A null s clears the field and succeeds; a null field after a non-null s means the allocation
  // failed.
  static HRESULT assign(com::Bstr& field, LPOLESTR s) {
    field = s ? com::Bstr::attach(SysAllocString(s)) : com::Bstr();
    return s && field.isNull() ? E_OUTOFMEMORY : S_OK;
  }
  // Hands out a duplicate that the caller must free, so the getters can be called repeatedly.
  static HRESULT copy(const com::Bstr& field, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = com::Bstr(field).detach();
    return S_OK;
  }

  GUID guid_ = GUID_NULL;
  com::Bstr source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

com::ComPtr<IErrorInfo>& threadError() {
  thread_local com::ComPtr<IErrorInfo> error;
  return error;
}

} // namespace

extern "C" {

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  return com::createInstance<ErrorObject>(nullptr, IID_ICreateErrorInfo,
                                          reinterpret_cast<void**>(pperrinfo));
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  // Replaces whatever error was pending on this thread; errors do not queue up.
  threadError() = com::ComPtr<IErrorInfo>(perrinfo);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  *pperrinfo = threadError().detach();
  // Detaching passed the slot's reference to the caller and emptied the slot, so a second call in
  // a row gets S_FALSE.
  return *pperrinfo ? S_OK : S_FALSE;
}

} // extern "C"
