// DataBuffer's COM forms: binary content crosses the component's interface as a VARIANT
// holding a byte array, and clients may hand in strings, arrays or objects whose default
// value holds the data.

#include <cstring>
#include <limits>

#include "platform/com/interfaces.h"
#include "tessaryxml/base/data_buffer.h"

namespace tessaryxml {
namespace {

// Objects whose default value is again an object are followed this far and no further, so
// an object that answers itself cannot loop for ever.
constexpr int kMaxDefaultValueDepth = 8;

// The locale the component passes when it reads a default value.
constexpr LCID kDefaultValueLocale = 0x800;

// Elements whose raw bytes are addresses, not data.
bool holdsAddresses(VARTYPE element) {
  return element == VT_BSTR || element == VT_VARIANT || element == VT_UNKNOWN ||
         element == VT_DISPATCH;
}

} // namespace

bool DataBuffer::toVariant(VARIANT* out) const {
  if (!out) return false;
  VariantInit(out);
  if (length_ == 0) {
    out->vt = VT_NULL;
    return true;
  }
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, length_);
  if (!array) return false;
  void* bytes = nullptr;
  if (FAILED(SafeArrayAccessData(array, &bytes))) {
    SafeArrayDestroy(array);
    return false;
  }
  std::memcpy(bytes, data_, length_);
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return true;
}

bool DataBuffer::appendBstr(BSTR s) {
  if (!s) return true;
  const uint64_t units = SysStringLen(s);
  if (uint64_t(length_) + units * 2 > std::numeric_limits<uint32_t>::max()) return false;
  if (!ensureCapacity(length_ + static_cast<uint32_t>(units * 2))) return false;
  for (uint64_t i = 0; i < units; ++i) {
    data_[length_++] = static_cast<unsigned char>(s[i] & 0xFF);
    data_[length_++] = static_cast<unsigned char>(s[i] >> 8);
  }
  return true;
}

bool DataBuffer::appendSafeArray(SAFEARRAY* a) {
  if (!a) return false;
  if (a->fFeatures & (FADF_BSTR | FADF_VARIANT | FADF_UNKNOWN | FADF_DISPATCH)) return false;
  const UINT dims = SafeArrayGetDim(a);
  const UINT elementSize = SafeArrayGetElemsize(a);
  if (dims == 0 || elementSize == 0) return true;
  uint64_t total = elementSize;
  for (UINT d = 1; d <= dims; ++d) {
    LONG lower = 0, upper = 0;
    if (FAILED(SafeArrayGetLBound(a, d, &lower)) || FAILED(SafeArrayGetUBound(a, d, &upper)))
      return false;
    const int64_t count = int64_t(upper) - int64_t(lower) + 1;
    if (count <= 0) return true;
    total *= static_cast<uint64_t>(count);
    if (total > std::numeric_limits<uint32_t>::max()) return false;
  }
  if (uint64_t(length_) + total > std::numeric_limits<uint32_t>::max()) return false;
  void* bytes = nullptr;
  if (FAILED(SafeArrayAccessData(a, &bytes))) return false;
  const uint32_t before = length_;
  append(bytes, static_cast<uint32_t>(total));
  SafeArrayUnaccessData(a);
  return length_ == before + total;
}

bool DataBuffer::appendVariant(const VARIANT* v) {
  try {
    return appendVariantAt(v, 0);
  } catch (...) {
    return false;
  }
}

bool DataBuffer::appendVariantAt(const VARIANT* v, int depth) {
  if (!v) return false;
  const VARTYPE vt = v->vt;
  const bool byRef = (vt & VT_BYREF) != 0;
  const VARTYPE plain = vt & ~VT_BYREF;
  if (vt == (VT_BYREF | VT_VARIANT)) {
    // Read through the reference; a chain of them counts toward the depth limit.
    if (depth >= kMaxDefaultValueDepth) return false;
    return appendVariantAt(v->pvarVal, depth + 1);
  }
  if (plain == VT_BSTR)
    return appendBstr(byRef ? (v->pbstrVal ? *v->pbstrVal : nullptr) : v->bstrVal);
  if (plain & VT_ARRAY) {
    // The declared element type counts as much as the array's own flags.
    if (holdsAddresses(plain & ~VT_ARRAY)) return false;
    return appendSafeArray(byRef ? (v->pparray ? *v->pparray : nullptr) : v->parray);
  }
  if (plain == VT_DISPATCH) {
    IDispatch* object = byRef ? (v->ppdispVal ? *v->ppdispVal : nullptr) : v->pdispVal;
    if (!object) return true;
    if (depth >= kMaxDefaultValueDepth) return false;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    com::Variant result;
    const HRESULT hr =
        object->Invoke(0, IID_NULL, kDefaultValueLocale, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                       &none, result.out(), nullptr, nullptr);
    if (FAILED(hr)) return false;
    return appendVariantAt(&result.get(), depth + 1);
  }
  return true; // numbers, dates, empty and null carry no bytes
}

} // namespace tessaryxml
