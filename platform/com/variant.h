#pragma once
// VARIANT: a tagged value of the types automation passes around.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/types.h"

struct IUnknown;
struct IDispatch;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1; // do not read an object's default value
constexpr USHORT VARIANT_ALPHABOOL = 0x2;   // booleans as "True" / "False"

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int64_t llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};
typedef VARIANT VARIANTARG;

extern "C" {
void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns and leaves it VT_EMPTY; DISP_E_BADVARTYPE for a
// type this runtime does not know (the variant is then left as it was).
HRESULT VariantClear(VARIANTARG* pvarg);
// Deep copy: strings and arrays are duplicated, interfaces gain a reference;
// by-reference variants are copied as references.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Converts between the numbers, booleans and strings (plain decimal text,
// "." as the point), follows VT_BYREF, and reads an object's default value.
// pvargDest may equal pvarSrc. Errors: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW,
// DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt);
}

namespace com {

// Owns one VARIANT.
class Variant {
public:
  Variant() { VariantInit(&v_); }
  explicit Variant(LONG n) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = n;
  }
  explicit Variant(SHORT n) : Variant() {
    v_.vt = VT_I2;
    v_.iVal = n;
  }
  explicit Variant(double d) : Variant() {
    v_.vt = VT_R8;
    v_.dblVal = d;
  }
  // Only a real bool: a string literal must not become one.
  template <class B>
  requires std::is_same_v<B, bool>
  explicit Variant(B b) : Variant() {
    v_.vt = VT_BOOL;
    v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  }
  explicit Variant(std::u16string_view text) : Variant() {
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  explicit Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
  Variant(const Variant& other) : Variant() { VariantCopy(&v_, &other.v_); }
  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Variant& operator=(Variant other) noexcept {
    std::swap(v_, other.v_);
    return *this;
  }
  ~Variant() { VariantClear(&v_); }

  VARIANT& get() { return v_; }
  const VARIANT& get() const { return v_; }
  // For an [out] VARIANT* argument: clears what is held first.
  VARIANT* out() {
    VariantClear(&v_);
    return &v_;
  }
  VARTYPE type() const { return v_.vt; }

private:
  VARIANT v_;
};

} // namespace com
