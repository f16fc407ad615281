/*
 * Implements safe arrays on the C heap, with one block for the element type and public header and
 * a second, zeroed one for the elements. Creation goes through allocate(), which records the type
 * ahead of the header; copying and destruction read it back to decide how elements are duplicated
 * or released. A SAFEARRAY made elsewhere has no such type in front of it and must not be passed
 * in. cLocks counts open accesses and holds off destruction.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/com/interfaces.h"
#include "platform/com/safearray_internal.h"
#include "platform/com/variant.h"

namespace comrt {
namespace {

// The header block: the element type sits before the public header, so a
// SAFEARRAY* can be traced back to it.
struct Block {
  VARTYPE vt;
  // One byte stands for a header whose real length depends on the number of dimensions; the
  // alignment lets a SAFEARRAY start here.
  alignas(std::max_align_t) unsigned char header[1];
};
constexpr size_t kHeaderOffset = offsetof(Block, header);

Block* blockOf(const SAFEARRAY* psa) {
  return reinterpret_cast<Block*>(
      const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(psa)) - kHeaderOffset);
}

ULONG elementSize(VARTYPE vt) {
  switch (vt) {
  case VT_UI1:
    return 1;
  case VT_I2:
  case VT_BOOL:
    return 2;
  case VT_I4:
  case VT_ERROR:
    return 4;
  case VT_R8:
    return 8;
  case VT_BSTR:
    return sizeof(BSTR);
  case VT_VARIANT:
    return sizeof(VARIANT);
  case VT_UNKNOWN:
  case VT_DISPATCH:
    return sizeof(IUnknown*);
  default:
    // Zero marks a type that arrays cannot hold, and allocate() turns it into null.
    return 0;
  }
}

USHORT featuresOf(VARTYPE vt) {
  switch (vt) {
  case VT_BSTR:
    return FADF_HAVEVARTYPE | FADF_BSTR;
  case VT_VARIANT:
    return FADF_HAVEVARTYPE | FADF_VARIANT;
  case VT_UNKNOWN:
    return FADF_HAVEVARTYPE | FADF_UNKNOWN;
  case VT_DISPATCH:
    return FADF_HAVEVARTYPE | FADF_DISPATCH;
  default:
    return FADF_HAVEVARTYPE;
  }
}

// Number of elements over all dimensions; false when it overflows.
bool elementCount(const SAFEARRAY* psa, size_t& count) {
  count = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    if (__builtin_mul_overflow(count, psa->rgsabound[d].cElements, &count)) return false;
  }
  return true;
}

// Expects the bounds with the last dimension first. Three by four VT_I4 elements give a count of
// 12 and 48 bytes.
SAFEARRAY* allocate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* reversedBounds) {
  const ULONG size = elementSize(vt);
  if (size == 0 || cDims == 0 || cDims > 0xFFFF) return nullptr;
  const size_t headerSize =
      offsetof(SAFEARRAY, rgsabound) + sizeof(SAFEARRAYBOUND) * static_cast<size_t>(cDims);
  Block* block = static_cast<Block*>(std::calloc(1, kHeaderOffset + headerSize));
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block->header);
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = featuresOf(vt);
  psa->cbElements = size;
  std::memcpy(psa->rgsabound, reversedBounds, sizeof(SAFEARRAYBOUND) * cDims);
  size_t count = 0, bytes = 0;
  if (!elementCount(psa, count) || __builtin_mul_overflow(count, size_t{size}, &bytes) ||
      bytes > 0x7FFFFFFF) {
    std::free(block);
    return nullptr;
  }
  // Without elements pvData stays null. The zeroing matters: it makes null strings, null interface
  // pointers or empty variants, so an array can be destroyed before it is filled.
  if (bytes) {
    psa->pvData = std::calloc(1, bytes);
    if (!psa->pvData) {
      std::free(block);
      return nullptr;
    }
  }
  return psa;
}

// Leaves the old pointers in place, so the element block must be freed right after, as
// SafeArrayDestroy() does.
void releaseElements(SAFEARRAY* psa) {
  size_t count = 0;
  if (!psa->pvData || !elementCount(psa, count)) return;
  switch (arrayElementType(psa)) {
  case VT_BSTR:
    for (size_t i = 0; i < count; ++i)
      SysFreeString(static_cast<BSTR*>(psa->pvData)[i]);
    break;
  case VT_VARIANT:
    for (size_t i = 0; i < count; ++i)
      VariantClear(static_cast<VARIANT*>(psa->pvData) + i);
    break;
  case VT_UNKNOWN:
  case VT_DISPATCH:
    for (size_t i = 0; i < count; ++i) {
      if (IUnknown* p = static_cast<IUnknown**>(psa->pvData)[i]) p->Release();
    }
    break;
  default:
    break;
  }
}

} // namespace

VARTYPE arrayElementType(const SAFEARRAY* psa) {
  return blockOf(psa)->vt;
}

SAFEARRAY* copyArray(const SAFEARRAY* psa) {
  SAFEARRAY* copy = allocate(arrayElementType(psa), psa->cDims, psa->rgsabound);
  if (!copy) return nullptr;
  size_t count = 0;
  // This cannot overflow, as allocate() has just accepted the same bounds.
  elementCount(psa, count);
  if (!psa->pvData || count == 0) return copy;
  switch (arrayElementType(psa)) {
  case VT_BSTR:
    for (size_t i = 0; i < count; ++i) {
      const BSTR s = static_cast<BSTR*>(psa->pvData)[i];
      BSTR& d = static_cast<BSTR*>(copy->pvData)[i];
      // Passing the length keeps NULs inside a string. On failure the elements not yet reached are
      // still null, so destroying the copy frees just what was copied.
      if (s && !(d = SysAllocStringLen(s, SysStringLen(s)))) {
        SafeArrayDestroy(copy);
        return nullptr;
      }
    }
    break;
  case VT_VARIANT:
    for (size_t i = 0; i < count; ++i) {
      // VariantCopy clears its target first, which works because the new elements are zeroed and
      // so VT_EMPTY.
      if (FAILED(VariantCopy(static_cast<VARIANT*>(copy->pvData) + i,
                             static_cast<const VARIANT*>(psa->pvData) + i))) {
        SafeArrayDestroy(copy);
        return nullptr;
      }
    }
    break;
  case VT_UNKNOWN:
  case VT_DISPATCH:
    for (size_t i = 0; i < count; ++i) {
      IUnknown* p = static_cast<IUnknown**>(psa->pvData)[i];
      // The copy holds its own reference, which releaseElements() gives back.
      if (p) p->AddRef();
      static_cast<IUnknown**>(copy->pvData)[i] = p;
    }
    break;
  default:
    std::memcpy(copy->pvData, psa->pvData, count * psa->cbElements);
  }
  return copy;
}

} // namespace comrt

using namespace comrt;

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (!rgsabound || cDims == 0 || cDims > 64) return nullptr;
  SAFEARRAYBOUND reversed[64];
  // Bounds for dimensions 1, 2, 3 are stored as 3, 2, 1, which is why the bound getters look at
  // index cDims - nDim.
  for (UINT d = 0; d < cDims; ++d)
    reversed[d] = rgsabound[cDims - 1 - d];
  return allocate(vt, cDims, reversed);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  const SAFEARRAYBOUND bound{cElements, lLbound};
  return allocate(vt, 1, &bound);
}

// An empty array gives S_OK with a null pointer, and its lock must still be given back.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // cLocks is unsigned, so going below 0 would wrap and leave the array locked.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // The sum is formed in 64 bits so that it cannot overflow midway. Lower bound 1 with 4 elements
  // gives 4; lower bound 0 with none gives -1.
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
  return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
  return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // Elements go first, because releasing them needs the type and bounds kept with the header. The
  // header's memory starts at the Block, not at psa.
  releaseElements(psa);
  std::free(psa->pvData);
  std::free(blockOf(psa));
  return S_OK;
}

} // extern "C"
