#pragma once
// IDispatch from a table of members, for dual interfaces without binary type
// information: names resolve without regard to case, Invoke coerces the
// arguments (given last one first) to the types the vtable method declares
// and calls it through the vtable.
//
//   constexpr com::DispatchMember kSampleMembers[] = {
//       com::dispGet<&ISample::get_Name>(u"Name", 1),
//       com::dispPut<&ISample::put_Name>(u"Name", 1),
//       com::dispMethod<&ISample::Concat>(u"Concat", 2),
//   };
//   class Sample : public com::Object<com::Dual<ISample, kSampleMembers>> { ... };
//
// Declared types come from the method's parameters: LONG (VT_I4), SHORT
// (VT_I2; also the form of a VARIANT_BOOL), double, BSTR, VARIANT (passed as
// given) and interface pointers (VT_DISPATCH or VT_UNKNOWN, queried for the
// declared interface). A last parameter that is a pointer to one of those is
// the [out,retval] result and arrives in pVarResult.

#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>

#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace com {

constexpr UINT kMaxDispatchParams = 8;

struct DispatchMember {
  const char16_t* name;
  DISPID dispid;
  WORD kind; // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  UINT paramCount;
  VARTYPE paramTypes[kMaxDispatchParams];
  IID paramIids[kMaxDispatchParams]; // the interface an object parameter is queried for
  // Calls the method on iface with args coerced to paramTypes, in declared
  // order; stores the result in *result when there is one and result is set.
  HRESULT (*call)(void* iface, VARIANT* args, VARIANT* result);
};

HRESULT dispatchGetIDsOfNames(const DispatchMember* members, size_t count, REFIID riid,
                              LPOLESTR* names, UINT nameCount, DISPID* ids);
HRESULT dispatchInvoke(const DispatchMember* members, size_t count, void* iface, DISPID dispid,
                       REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr);

namespace detail {

template <class T> constexpr bool isInterface = std::is_base_of_v<IUnknown, T>;

template <class A> struct InArg;
template <> struct InArg<LONG> {
  static constexpr VARTYPE vt = VT_I4;
  static LONG get(VARIANT& v) { return v.lVal; }
};
template <> struct InArg<SHORT> {
  static constexpr VARTYPE vt = VT_I2;
  static SHORT get(VARIANT& v) { return v.iVal; }
};
template <> struct InArg<double> {
  static constexpr VARTYPE vt = VT_R8;
  static double get(VARIANT& v) { return v.dblVal; }
};
template <> struct InArg<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static BSTR get(VARIANT& v) { return v.bstrVal; }
};
template <> struct InArg<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static VARIANT get(VARIANT& v) { return v; }
};
template <class I>
requires isInterface<I>
struct InArg<I*> {
  static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
  static I* get(VARIANT& v) { return reinterpret_cast<I*>(v.punkVal); }
};

template <class A> struct OutArg { static constexpr bool valid = false; };
template <class T, VARTYPE Vt, T VARIANT::*Field> struct ScalarOut {
  static constexpr bool valid = true;
  using Storage = T;
  static Storage initial() { return T{}; }
  static void store(Storage s, VARIANT* r) {
    r->vt = Vt;
    r->*Field = s;
  }
  static void discard(Storage) {}
};
template <> struct OutArg<LONG*> : ScalarOut<LONG, VT_I4, &VARIANT::lVal> {};
template <> struct OutArg<SHORT*> : ScalarOut<SHORT, VT_I2, &VARIANT::iVal> {};
template <> struct OutArg<double*> : ScalarOut<double, VT_R8, &VARIANT::dblVal> {};
template <> struct OutArg<BSTR*> {
  static constexpr bool valid = true;
  using Storage = BSTR;
  static Storage initial() { return nullptr; }
  static void store(Storage s, VARIANT* r) {
    r->vt = VT_BSTR;
    r->bstrVal = s;
  }
  static void discard(Storage s) { SysFreeString(s); }
};
template <> struct OutArg<VARIANT*> {
  static constexpr bool valid = true;
  using Storage = VARIANT;
  static Storage initial() {
    VARIANT v;
    VariantInit(&v);
    return v;
  }
  static void store(Storage s, VARIANT* r) { *r = s; }
  static void discard(Storage s) { VariantClear(&s); }
};
template <class I>
requires isInterface<I>
struct OutArg<I**> {
  static constexpr bool valid = true;
  using Storage = I*;
  static Storage initial() { return nullptr; }
  static void store(Storage s, VARIANT* r) {
    if constexpr (std::is_base_of_v<IDispatch, I>) {
      r->vt = VT_DISPATCH;
      r->pdispVal = s;
    } else {
      r->vt = VT_UNKNOWN;
      r->punkVal = s;
    }
  }
  static void discard(Storage s) {
    if (s) s->Release();
  }
};

template <class M> struct MemberTraits;

template <class I, class... A> struct MemberTraits<HRESULT (I::*)(A...)> {
  using Interface = I;
  using Args = std::tuple<A...>;
  static constexpr size_t kArgs = sizeof...(A);
  static constexpr bool hasResult() {
    if constexpr (kArgs == 0) {
      return false;
    } else {
      return OutArg<std::tuple_element_t<kArgs - 1, Args>>::valid;
    }
  }
  static constexpr size_t kIn = kArgs - (hasResult() ? 1 : 0);
  template <size_t K> using In = InArg<std::tuple_element_t<K, Args>>;

  template <auto M, size_t... K>
  static HRESULT call(I* self, VARIANT* args, VARIANT* result, std::index_sequence<K...>) {
    if constexpr (hasResult()) {
      using Out = OutArg<std::tuple_element_t<kArgs - 1, Args>>;
      typename Out::Storage out = Out::initial();
      const HRESULT hr = (self->*M)(In<K>::get(args[K])..., &out);
      if (SUCCEEDED(hr) && result) {
        Out::store(out, result);
      } else {
        Out::discard(out);
      }
      return hr;
    } else {
      return (self->*M)(In<K>::get(args[K])...);
    }
  }

  template <size_t... K>
  static constexpr void describe(DispatchMember& m, std::index_sequence<K...>) {
    ((m.paramTypes[K] = In<K>::vt), ...);
    ((m.paramIids[K] = iidOf<std::tuple_element_t<K, Args>>()), ...);
  }
  template <class T> static constexpr IID iidOf() {
    if constexpr (std::is_pointer_v<T> && isInterface<std::remove_pointer_t<T>>) {
      return std::remove_pointer_t<T>::iid();
    } else {
      return IID_NULL;
    }
  }
};

template <auto M> HRESULT thunk(void* iface, VARIANT* args, VARIANT* result) {
  using Traits = MemberTraits<decltype(M)>;
  return Traits::template call<M>(static_cast<typename Traits::Interface*>(iface), args, result,
                                  std::make_index_sequence<Traits::kIn>{});
}

template <auto M> constexpr DispatchMember member(const char16_t* name, DISPID dispid, WORD kind) {
  using Traits = MemberTraits<decltype(M)>;
  static_assert(Traits::kIn <= kMaxDispatchParams, "too many parameters for the table");
  DispatchMember m{name, dispid, kind, static_cast<UINT>(Traits::kIn), {}, {}, &thunk<M>};
  Traits::describe(m, std::make_index_sequence<Traits::kIn>{});
  return m;
}

} // namespace detail

template <auto M> constexpr DispatchMember dispMethod(const char16_t* name, DISPID dispid) {
  return detail::member<M>(name, dispid, DISPATCH_METHOD);
}
template <auto M> constexpr DispatchMember dispGet(const char16_t* name, DISPID dispid) {
  static_assert(detail::MemberTraits<decltype(M)>::hasResult(), "a property get needs a result");
  return detail::member<M>(name, dispid, DISPATCH_PROPERTYGET);
}
template <auto M> constexpr DispatchMember dispPut(const char16_t* name, DISPID dispid) {
  static_assert(!detail::MemberTraits<decltype(M)>::hasResult() &&
                    detail::MemberTraits<decltype(M)>::kIn >= 1,
                "a property put takes the new value last");
  return detail::member<M>(name, dispid, DISPATCH_PROPERTYPUT);
}

// The IDispatch half of a dual interface I, answered from Members. There is
// no binary type information: GetTypeInfoCount answers 0.
template <class I, const auto& Members> class Dual : public I {
public:
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return dispatchGetIDsOfNames(std::data(Members), std::size(Members), riid, names, count, ids);
  }
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    return dispatchInvoke(std::data(Members), std::size(Members), static_cast<I*>(this), dispid,
                          riid, flags, params, result, excepInfo, argErr);
  }

protected:
  ~Dual() = default;
};

} // namespace com
