/*
 * Finds a class in the server's table, makes its factory once under the mutex, and answers later
 * requests from the cache.
 */
#include "platform/com/class_factory.h"

namespace com {

HRESULT ClassObjectCache::get(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid,
                              void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const ClassEntry* entry = nullptr;
  for (const ClassEntry& e : classes) {
    // The last match wins if a class is listed twice.
    if (e.clsid == clsid) entry = &e;
  }
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<IUnknown> factory;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, cached] : factories_) {
      if (id == clsid) factory = cached;
    }
    if (!factory) {
      const HRESULT hr = entry->createFactory(IID_IUnknown, factory.putVoid());
      // A failed creation is not cached, so the next request tries again.
      if (FAILED(hr)) return hr;
      factories_.emplace_back(clsid, factory);
    }
  }
  return factory->QueryInterface(riid, ppv);
}

void ClassObjectCache::clear() {
  std::vector<std::pair<CLSID, ComPtr<IUnknown>>> gone;
  {
    std::lock_guard lock(mutex_);
    // The factories are released after the lock is gone, so a release that comes back to this
    // cache cannot deadlock.
    gone.swap(factories_);
  }
}

} // namespace com
