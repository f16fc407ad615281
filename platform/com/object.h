#pragma once
// The base of every object a module implements.
//
// Object<I1, I2, ...> derives from the interfaces and answers QueryInterface
// for each of them and for the interfaces they extend. Reference counting
// and aggregation follow the usual rules: the object owns a non-delegating
// inner IUnknown that counts references; the IUnknown methods of its
// interfaces go to the controlling unknown, which is the inner one, or the
// outer object when the object is aggregated. Every live object holds the
// module's lock count, which DllCanUnloadNow reads.
//
//   class Sample : public com::Object<ISample, ISupportErrorInfo> {
//    public:
//     explicit Sample(IUnknown* outer) : Object(outer) {}
//     ...
//   };
//   com::createInstance<Sample>(outer, riid, ppv);

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/interfaces.h"

namespace com {

// The calling module's lock count (each library has its own).
void moduleLock();
void moduleUnlock();
LONG moduleLockCount();
// S_OK when nothing holds the module, else S_FALSE: DllCanUnloadNow's answer.
HRESULT moduleCanUnloadNow();

// True when iid names I or an interface I extends (IUnknown aside, which
// the object answers with its identity).
template <class I> constexpr bool answersIid(REFIID iid) {
  if (iid == I::iid()) return true;
  if constexpr (requires { typename I::Base; }) {
    if constexpr (!std::is_same_v<typename I::Base, IUnknown>) {
      return answersIid<typename I::Base>(iid);
    }
  }
  return false;
}

struct NoModuleLock {}; // for class factories, which the module caches

template <class... Interfaces> class Object : public Interfaces... {
public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return outer_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  // The non-delegating unknown: what an aggregating outer object holds, and
  // the object's identity when it is not aggregated.
  IUnknown* innerUnknown() { return &inner_; }

  // Runs finalConstruct; createInstance calls it once.
  HRESULT construct() { return finalConstruct(); }

protected:
  explicit Object(IUnknown* outer = nullptr)
      : inner_(this), outer_(outer ? outer : &inner_), holdsModule_(true) {
    moduleLock();
  }
  Object(IUnknown* outer, NoModuleLock)
      : inner_(this), outer_(outer ? outer : &inner_), holdsModule_(false) {}
  virtual ~Object() {
    if (holdsModule_) moduleUnlock();
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Interfaces the object answers beyond those it derives from (connection
  // points, tear-offs); null when none.
  virtual void* findExtraInterface(REFIID) { return nullptr; }
  // Runs once after construction; a failure destroys the object.
  virtual HRESULT finalConstruct() { return S_OK; }
  // Runs once when the last reference goes, before the destructor.
  virtual void finalRelease() {}

private:
  void* findInterface(REFIID iid) {
    void* found = nullptr;
    ((found == nullptr && answersIid<Interfaces>(iid)
          ? void(found = static_cast<void*>(static_cast<Interfaces*>(this)))
          : void()),
     ...);
    return found ? found : findExtraInterface(iid);
  }

  class InnerUnknown final : public IUnknown {
  public:
    explicit InnerUnknown(Object* self) : self_(self) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
      }
      *ppv = self_->findInterface(riid);
      if (!*ppv) return E_NOINTERFACE;
      static_cast<IUnknown*>(*ppv)->AddRef(); // through the controlling unknown
      return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
      const ULONG n = --refs_;
      if (n == 0) {
        refs_ = 1; // finalRelease may take and drop references of its own
        self_->finalRelease();
        delete self_;
      }
      return n;
    }

  private:
    Object* self_;
    std::atomic<ULONG> refs_{0};
  };

  InnerUnknown inner_;
  IUnknown* outer_;
  bool holdsModule_;
};

// Makes a T (constructed as T(outer, args...)), runs its finalConstruct and
// answers it for riid. Aggregation asks for IUnknown only.
template <class T, class... Args>
HRESULT createInstance(IUnknown* outer, REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  T* object = nullptr;
  try {
    object = new T(outer, std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  IUnknown* inner = object->innerUnknown();
  inner->AddRef();
  HRESULT hr = object->construct();
  if (SUCCEEDED(hr)) hr = inner->QueryInterface(riid, ppv);
  inner->Release();
  return hr;
}

} // namespace com
