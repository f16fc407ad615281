#pragma once
// What tests of COM servers share: an outer object that aggregates one inner
// object, a sink that records one event of a connection point, and registry
// reads that answer "<no key>" or "<no value>" when there is nothing.

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"

namespace com::testing {

// An outer object that aggregates one inner object and counts its own references.
class AggregatingOuter final : public IUnknown {
public:
  ULONG refs = 1;
  ComPtr<IUnknown> inner;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

// Answers an event interface and records the long argument of every call of
// one event (a method with one VT_I4 argument).
class EventRecorder final : public Object<IDispatch> {
public:
  explicit EventRecorder(IUnknown* outer) : Object(outer) {}
  IID events{};
  DISPID event = 0;
  std::vector<LONG> received;

  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    if (dispid == event && flags == DISPATCH_METHOD && params->cArgs == 1 &&
        params->rgvarg[0].vt == VT_I4) {
      received.push_back(params->rgvarg[0].lVal);
    }
    return S_OK;
  }

  // A new recorder of the event, or null when it cannot be made.
  static ComPtr<EventRecorder> make(REFIID events, DISPID event) {
    ComPtr<IDispatch> d;
    if (FAILED(createInstance<EventRecorder>(nullptr, IID_IDispatch, d.putVoid()))) return {};
    ComPtr<EventRecorder> recorder(static_cast<EventRecorder*>(d.get()));
    recorder->events = events;
    recorder->event = event;
    return recorder;
  }

private:
  void* findExtraInterface(REFIID iid) override {
    return iid == events ? static_cast<IDispatch*>(this) : nullptr;
  }
};

// A value of a key (null name: the default value); "<no key>" or "<no value>" when missing.
inline std::string registryValue(HKEY root, const std::string& path, const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[1024];
  DWORD size = sizeof data;
  const LONG rc =
      RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(data, strnlen(data, size)) : "<no value>";
}

inline bool registryKeyExists(HKEY root, const std::string& path) {
  return registryValue(root, path) != "<no key>";
}

} // namespace com::testing
