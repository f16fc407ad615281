// VARIANT lifetime and coercion.
//
// VariantChangeType works on a non-owning view of the source (by-reference
// forms followed), builds the result in a fresh VARIANT, and only then
// clears the destination, so converting a variant into itself is safe and a
// failed conversion leaves the destination as it was.

#include "platform/com/variant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/com/interfaces.h"
#include "platform/com/safearray_internal.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace {

// Accepts tags that may stand alone, without modifier bits. VT_VARIANT is missing because a
// variant can hold another only through an array or a reference, which isKnownType allows for.
bool isKnownScalar(VARTYPE vt) {
  switch (vt) {
  case VT_EMPTY:
  case VT_NULL:
  case VT_I2:
  case VT_I4:
  case VT_R8:
  case VT_BSTR:
  case VT_DISPATCH:
  case VT_ERROR:
  case VT_BOOL:
  case VT_UNKNOWN:
  case VT_UI1:
    return true;
  default:
    return false;
  }
}

// Decides whether a tag can be acted on at all, before its union member is touched. Bits outside
// the type mask and the two modifiers are refused. VT_ARRAY | VT_UI1 passes, VT_ARRAY | VT_EMPTY
// does not, and VT_VARIANT passes only with a modifier.
bool isKnownType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  if (vt & VT_ARRAY) {
    return (vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK)) == 0 &&
           (isKnownScalar(base) || base == VT_VARIANT) && base != VT_EMPTY && base != VT_NULL;
  }
  if (vt & VT_BYREF) {
    return (vt & ~(VT_BYREF | VT_TYPEMASK)) == 0 &&
           ((isKnownScalar(base) && base != VT_EMPTY && base != VT_NULL) || base == VT_VARIANT);
  }
  // The whole tag is tested, not base, so a stray modifier bit makes it unknown.
  return isKnownScalar(vt);
}

// The value a by-reference variant points at, as a plain variant that owns
// nothing; a by-value variant is returned as it is.
bool dereference(const VARIANT* src, VARIANT& view) {
  if (!(src->vt & VT_BYREF)) {
    // A shallow copy: view shares the source's pointers, so it must never be cleared.
    view = *src;
    return true;
  }
  // The caller reports a null reference as DISP_E_BADVARTYPE.
  if (!src->byref) return false;
  view = VARIANT{};
  const VARTYPE vt = src->vt & ~VT_BYREF;
  view.vt = vt;
  // Arrays are handled before the switch, because their tag still carries VT_ARRAY and would match
  // no case.
  if (vt & VT_ARRAY) {
    view.parray = *src->pparray;
    return true;
  }
  switch (vt) {
  case VT_I2:
    view.iVal = *src->piVal;
    return true;
  case VT_I4:
  case VT_ERROR:
    view.lVal = *src->plVal;
    return true;
  case VT_R8:
    view.dblVal = *src->pdblVal;
    return true;
  case VT_BOOL:
    view.boolVal = *src->pboolVal;
    return true;
  case VT_UI1:
    view.bVal = *src->pbVal;
    return true;
  case VT_BSTR:
    view.bstrVal = *src->pbstrVal;
    return true;
  case VT_UNKNOWN:
    view.punkVal = *src->ppunkVal;
    return true;
  case VT_DISPATCH:
    view.pdispVal = *src->ppdispVal;
    return true;
  case VT_VARIANT:
    if (src->pvarVal->vt & VT_BYREF) return false; // one level only
    view = *src->pvarVal;
    return true;
  default:
    return false;
  }
}

// Reads a plain variant as a double, which holds each of these integer types exactly. Empty counts
// as 0, and a boolean gives -1 for any nonzero storage, even 1. Tags without a numeric reading
// give no value.
std::optional<double> numberOf(const VARIANT& v) {
  switch (v.vt) {
  case VT_EMPTY:
    return 0.0;
  case VT_I2:
    return v.iVal;
  case VT_I4:
    return v.lVal;
  case VT_R8:
    return v.dblVal;
  case VT_BOOL:
    return v.boolVal ? -1.0 : 0.0;
  case VT_UI1:
    return v.bVal;
  default:
    return std::nullopt;
  }
}

HRESULT setBstr(VARIANT& out, const std::string& utf8) {
  const std::u16string text = com::toUtf16(utf8);
  out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!out.bstrVal) return E_OUTOFMEMORY;
  // The tag is set only after the allocation worked, so on failure out is still empty and can be
  // cleared.
  out.vt = VT_BSTR;
  return S_OK;
}

// Whole numbers round half to even, as the runtime's CInt and CLng do.
HRESULT fromNumber(double x, VARTYPE vt, USHORT flags, VARIANT& out) {
  // Rounds first and checks the range afterwards, so a value just outside may still fit: 255.4
  // gives 255 as VT_UI1, but 255.5 rounds to 256 and overflows.
  auto whole = [&](double lo, double hi, auto store) -> HRESULT {
    const double r = vbrt::roundHalfEven(x);
    // NaN needs its own test because both comparisons are false for it, and casting it to an
    // integer is undefined.
    if (std::isnan(r) || r < lo || r > hi) return DISP_E_OVERFLOW;
    store(r);
    out.vt = vt;
    return S_OK;
  };
  switch (vt) {
  case VT_I2:
    return whole(-32768, 32767, [&](double r) { out.iVal = static_cast<SHORT>(r); });
  case VT_I4:
    return whole(-2147483648.0, 2147483647.0, [&](double r) { out.lVal = static_cast<LONG>(r); });
  case VT_UI1:
    return whole(0, 255, [&](double r) { out.bVal = static_cast<BYTE>(r); });
  case VT_R8:
    out.vt = VT_R8;
    out.dblVal = x;
    return S_OK;
  case VT_BOOL:
    out.vt = VT_BOOL;
    out.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  // Text is the one target left for the code after the switch.
  case VT_BSTR:
    break;
  default:
    return DISP_E_TYPEMISMATCH;
  }
  (void)flags;
  return setBstr(out, vbrt::CStr(x));
}

// Declared ahead because fromObject and convert call each other.
HRESULT convert(const VARIANT& src, VARTYPE vt, USHORT flags, VARIANT& out, int depth);

// Converts an object in one of two ways. For an interface target it asks the object for that
// interface; for other targets it reads the default property and converts what comes back. A null
// object becomes a null pointer of the requested type in the first case and a type mismatch in the
// second.
HRESULT fromObject(IUnknown* object, bool isDispatch, VARTYPE vt, USHORT flags, VARIANT& out,
                   int depth) {
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    out.vt = vt;
    out.punkVal = nullptr;
    if (!object) return S_OK;
    const HRESULT hr = object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                              reinterpret_cast<void**>(&out.punkVal));
    if (FAILED(hr)) {
      // The tag was set before the query, so it is taken back; otherwise the caller's VariantClear
      // would treat out as holding an interface.
      out.vt = VT_EMPTY;
      return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
  }
  // A default value may itself be an object, even the same one, so the depth limit ends the
  // recursion. Depths 0 to 4 may read a property, which makes five reads at most.
  if (!isDispatch || !object || (flags & VARIANT_NOVALUEPROP) || depth > 4) {
    return DISP_E_TYPEMISMATCH;
  }
  // An object stands for its default value.
  IDispatch* dispatch = static_cast<IDispatch*>(object);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                &none, &value, nullptr, nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  hr = convert(value, vt, flags, out, depth + 1);
  // convert copies or adds a reference to whatever it keeps, so the property's value is released
  // here on success and failure alike.
  VariantClear(&value);
  return hr;
}

// Expects src with its reference already followed and out freshly initialised. The order of the
// tests matters: equal types come first, then the refusals, objects, text, two special cases for
// text output, and last the route through a double.
HRESULT convert(const VARIANT& src, VARTYPE vt, USHORT flags, VARIANT& out, int depth) {
  // Coming first, this lets arrays and VT_NULL through when the target has the same tag, although
  // the tests below refuse them.
  if (src.vt == vt) return VariantCopy(&out, &src);
  // out is already empty, so there is nothing to store.
  if (vt == VT_EMPTY) return S_OK;
  if (src.vt == VT_NULL || vt == VT_NULL || (src.vt & VT_ARRAY) || (vt & VT_ARRAY) ||
      src.vt == VT_ERROR || vt == VT_ERROR) {
    return DISP_E_TYPEMISMATCH;
  }
  if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) {
    return fromObject(src.punkVal, src.vt == VT_DISPATCH, vt, flags, out, depth);
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  if (src.vt == VT_BSTR) {
    // A null string is read as empty text, so both meet the same parser.
    const std::u16string_view text =
        src.bstrVal ? std::u16string_view(src.bstrVal, SysStringLen(src.bstrVal)) : u"";
    const std::string utf8 = com::toUtf8(text);
    if (vt == VT_BOOL) {
      // "True", "False" or a number, as the runtime's CBool reads them.
      const std::optional<bool> b = vbrt::tryCBool(utf8);
      if (!b) return DISP_E_TYPEMISMATCH;
      out.vt = VT_BOOL;
      out.boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    const std::optional<double> number = vbrt::parseNumber(utf8);
    if (!number) return DISP_E_TYPEMISMATCH;
    // Text reaches integers through a double: "1e3" gives 1000, and "2.5" is rounded to 2.
    return fromNumber(*number, vt, flags, out);
  }
  // Has to come before the numeric route, which would write true as "-1".
  if (src.vt == VT_BOOL && vt == VT_BSTR && (flags & VARIANT_ALPHABOOL)) {
    return setBstr(out, src.boolVal ? "True" : "False");
  }
  // Has to come before numberOf, which reads empty as 0 and would give "0" in place of an empty
  // string.
  if (src.vt == VT_EMPTY && vt == VT_BSTR) {
    out.bstrVal = SysAllocStringLen(nullptr, 0);
    out.vt = VT_BSTR;
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
  }
  const std::optional<double> number = numberOf(src);
  if (!number) return DISP_E_BADVARTYPE;
  return fromNumber(*number, vt, flags, out);
}

// Narrower than the source check: the only array target is one of bytes, and VT_ERROR is refused.
// VT_NULL passes here, so convert answers a non-null source with a type mismatch, not a bad type.
bool isConvertibleTarget(VARTYPE vt) {
  if (vt == (VT_ARRAY | VT_UI1)) return true;
  return isKnownScalar(vt) && vt != VT_ERROR;
}

} // namespace

extern "C" {

// Overwrites without releasing anything, so it is for new storage; a variant that owns something
// needs VariantClear.
void VariantInit(VARIANTARG* pvarg) {
  if (pvarg) std::memset(static_cast<void*>(pvarg), 0, sizeof *pvarg);
}

// Releases what the variant owns and resets it to empty. A by-reference variant owns nothing and
// is only reset. The tag must be valid beforehand, so uninitialised storage has to go through
// VariantInit first.
HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  if (!isKnownType(vt)) return DISP_E_BADVARTYPE;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(pvarg->parray);
      // Returning before the reset keeps the tag and pointer of a locked array, so it can be
      // cleared again after the lock is gone.
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && pvarg->punkVal) {
      pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

// Builds an independent copy before touching the destination, so running out of memory leaves the
// old value in place. Strings and arrays are duplicated, interfaces gain a reference, and
// by-reference variants are copied as pointers to the same target.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  if (!isKnownType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *pvargSrc;
  const VARTYPE vt = pvargSrc->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      if (pvargSrc->parray && !(copy.parray = comrt::copyArray(pvargSrc->parray))) {
        return E_OUTOFMEMORY;
      }
    } else if (vt == VT_BSTR && pvargSrc->bstrVal) {
      // Copied by bytes, because a string may have an odd length: counting units would cut 3 bytes
      // down to 2.
      copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(pvargSrc->bstrVal),
                                           SysStringByteLen(pvargSrc->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && pvargSrc->punkVal) {
      pvargSrc->punkVal->AddRef();
    }
  }
  const HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    // The destination could not be cleared, for example because its array is locked, so the
    // duplicate is released again.
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

// The destination must already be a valid variant, since its old value is cleared. The work is
// done on two locals: view borrows from the source and is never cleared, while result owns what it
// holds until it is handed over.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  // Both tags are checked first, because dereference picks a union member by the source's tag.
  if (!isKnownType(pvarSrc->vt) || !isConvertibleTarget(vt)) return DISP_E_BADVARTYPE;
  VARIANT view;
  if (!dereference(pvarSrc, view)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = convert(view, vt, wFlags, result, 0);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // When source and destination are the same, view points at freed data after this call and must
  // not be used again.
  const HRESULT cleared = VariantClear(pvargDest);
  if (FAILED(cleared)) {
    VariantClear(&result);
    return cleared;
  }
  *pvargDest = result;
  // The plain assignment handed result's contents over, so clearing result here would release them
  // twice.
  return S_OK;
}

} // extern "C"
