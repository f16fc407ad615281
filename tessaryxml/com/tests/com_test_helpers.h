#pragma once
// Header-only helpers shared by the component's unit tests and its end-to-end test: an outer
// object for aggregation, and reading the registry store.

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"

namespace tessaryxml::testing {

// An outer object that aggregates one inner object and counts its own references.
class AggregatingOuter final : public IUnknown {
public:
  ULONG refs = 1;
  com::ComPtr<IUnknown> inner;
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

// A value of a key (null name: the default value); "<no key>" or "<no value>" when missing.
inline std::string registryValue(HKEY root, const std::string& path, const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[1024];
  DWORD size = sizeof data;
  const LONG rc =
      RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

inline bool registryKeyExists(HKEY root, const std::string& path) {
  return registryValue(root, path) != "<no key>";
}

} // namespace tessaryxml::testing
