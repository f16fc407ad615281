/*
 * Resolves member names and runs calls for objects whose IDispatch is described by a table of
 * DispatchMember entries. An invocation picks the entry by dispid and kind, checks the argument
 * count, converts the arguments into a local array in declared order and calls the entry's thunk.
 * A failing member is reported through EXCEPINFO, filled from the error object the member left on
 * the calling thread.
 */
#include "platform/com/dispatch_table.h"

#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace com {
namespace {

// Folds ASCII and Latin-1 capitals by adding 32, so U+00C9 becomes U+00E9. U+00D7 is the
// multiplication sign; adding 32 would turn it into the division sign.
char16_t foldChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  return c;
}

bool sameName(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    if (foldChar(*a) != foldChar(*b)) return false;
  }
  // Equal only when both strings ended together: "Name" against "Names" compares the terminator
  // with 's' and fails.
  return *a == *b;
}

bool kindMatches(WORD memberKind, WORD flags) {
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // A call flagged only DISPATCH_PROPERTYPUTREF matches no entry; one flagged with both put
    // kinds reaches the ordinary put.
    return memberKind == DISPATCH_PROPERTYPUT && (flags & DISPATCH_PROPERTYPUT);
  }
  // A call may name a property get, and a get may name a method with a result.
  return (memberKind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) &&
         (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET));
}

// Converts one argument to what the member declares; object arguments are
// queried for the declared interface.
HRESULT coerce(const VARIANT& given, VARTYPE vt, REFIID iid, VARIANT& out) {
  if (vt == VT_VARIANT) {
    out = given; // passed as given: the caller keeps ownership
    return S_OK;
  }
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    const VARTYPE base = given.vt & ~VT_BYREF;
    // Empty and null stand for "no object", so the method receives a null pointer instead of a
    // type mismatch.
    if (base == VT_EMPTY || base == VT_NULL) {
      out.vt = vt;
      out.punkVal = nullptr;
      return S_OK;
    }
  }
  HRESULT hr = VariantChangeType(&out, &given, 0, vt);
  if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && out.punkVal && iid != IID_IDispatch &&
      iid != IID_IUnknown && iid != IID_NULL) {
    void* wanted = nullptr;
    // Query before releasing, since the converted reference may be the last one. On success out
    // keeps its vt, so clearing it later releases the new pointer.
    hr = out.punkVal->QueryInterface(iid, &wanted);
    out.punkVal->Release();
    out.punkVal = static_cast<IUnknown*>(wanted);
    if (FAILED(hr)) {
      out.vt = VT_EMPTY;
      return DISP_E_TYPEMISMATCH;
    }
  }
  return S_OK;
}

void fillException(HRESULT failure, EXCEPINFO* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->scode = failure;
  ComPtr<IErrorInfo> error;
  if (GetErrorInfo(0, error.put()) != S_OK || !error) return;
  error->GetSource(&info->bstrSource);
  error->GetDescription(&info->bstrDescription);
  error->GetHelpFile(&info->bstrHelpFile);
  error->GetHelpContext(&info->dwHelpContext);
}

} // namespace

HRESULT dispatchGetIDsOfNames(const DispatchMember* members, size_t count, REFIID riid,
                              LPOLESTR* names, UINT nameCount, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_INVALIDARG;
  if (nameCount == 0) return S_OK;
  HRESULT hr = S_OK;
  ids[0] = DISPID_UNKNOWN;
  for (size_t i = 0; names[0] && i < count; ++i) {
    if (sameName(members[i].name, names[0])) {
      ids[0] = members[i].dispid;
      break;
    }
  }
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // Parameter names are not known here.
  for (UINT k = 1; k < nameCount; ++k) {
    // An extra name fails the whole call, yet ids[0] still holds the member's dispid if that was
    // found.
    ids[k] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT dispatchInvoke(const DispatchMember* members, size_t count, void* iface, DISPID dispid,
                       REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!params || (params->cArgs && !params->rgvarg) ||
      (params->cNamedArgs && !params->rgdispidNamedArgs) || params->cNamedArgs > params->cArgs) {
    return E_INVALIDARG;
  }
  const DispatchMember* member = nullptr;
  for (size_t i = 0; i < count && !member; ++i) {
    // A property's get and put share one dispid, so the kind decides between them.
    if (members[i].dispid == dispid && kindMatches(members[i].kind, flags)) member = &members[i];
  }
  if (!member) return DISP_E_MEMBERNOTFOUND;
  if (member->kind == DISPATCH_PROPERTYPUT) {
    // The new value must be the single named argument. It sits at rgvarg[0] and so becomes the
    // last declared parameter.
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      return DISP_E_PARAMNOTFOUND;
    }
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  if (params->cArgs != member->paramCount) return DISP_E_BADPARAMCOUNT;

  VARIANT args[kMaxDispatchParams];
  // Counts finished conversions, so a failure at argument 2 clears only 0 and 1. VT_VARIANT
  // entries are skipped because they share the caller's contents.
  UINT converted = 0;
  auto clearArgs = [&] {
    for (UINT k = 0; k < converted; ++k) {
      if (member->paramTypes[k] != VT_VARIANT) VariantClear(&args[k]);
    }
  };
  for (UINT k = 0; k < member->paramCount; ++k) {
    // With three arguments, k = 0 reads rgvarg[2]. argErr reports this index, in the caller's
    // order.
    const UINT given = params->cArgs - 1 - k; // the arguments come last one first
    VariantInit(&args[k]);
    const HRESULT hr =
        coerce(params->rgvarg[given], member->paramTypes[k], member->paramIids[k], args[k]);
    if (FAILED(hr)) {
      clearArgs();
      if (argErr) *argErr = given;
      return hr;
    }
    ++converted;
  }
  if (result) VariantInit(result);
  SetErrorInfo(0, nullptr); // what the member reports is its own
  HRESULT hr;
  try {
    hr = member->call(iface, args, result);
  } catch (...) {
    hr = E_UNEXPECTED;
  }
  clearArgs();
  if (FAILED(hr)) {
    fillException(hr, excepInfo);
    return DISP_E_EXCEPTION;
  }
  return S_OK;
}

} // namespace com
