#pragma once
// Class factories and the table behind a server's DllGetClassObject.
//
//   const com::ClassEntry kClasses[] = {
//       {CLSID_Sample, &com::createFactory<Sample>},
//   };
//   com::ClassObjectCache classObjects;  // one per library
//   extern "C" HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** ppv) {
//     return classObjects.get(kClasses, c, i, ppv);
//   }

#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/object.h"

namespace com {

// Makes plain or aggregated T objects. The factory does not hold the module
// (the module caches it); LockServer does.
template <class T> class ClassFactory final : public Object<IClassFactory> {
public:
  explicit ClassFactory(IUnknown* outer) : Object(outer, NoModuleLock{}) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return createInstance<T>(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    lock ? moduleLock() : moduleUnlock();
    return S_OK;
  }
};

template <class T> HRESULT createFactory(REFIID riid, void** ppv) {
  return createInstance<ClassFactory<T>>(nullptr, riid, ppv);
}

struct ClassEntry {
  CLSID clsid;
  HRESULT (*createFactory)(REFIID riid, void** ppv);
};

// Creates each class's factory on first request and keeps it until the
// library goes, so two requests get the same factory.
class ClassObjectCache {
public:
  ClassObjectCache() = default;
  ClassObjectCache(const ClassObjectCache&) = delete;
  ClassObjectCache& operator=(const ClassObjectCache&) = delete;

  // E_POINTER for a null ppv, CLASS_E_CLASSNOTAVAILABLE for a class not in
  // the table, else the factory's QueryInterface.
  HRESULT get(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv);
  // Lets go of every cached factory.
  void clear();

private:
  std::mutex mutex_;
  std::vector<std::pair<CLSID, ComPtr<IUnknown>>> factories_;
};

} // namespace com
