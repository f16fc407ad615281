#pragma once
// What the variant code needs to know of a safe array beyond the public face.

#include "platform/com/safearray.h"

namespace comrt {

// The element type the array was made with.
VARTYPE arrayElementType(const SAFEARRAY* psa);
// A deep copy (strings duplicated, interfaces referenced); null on failure.
SAFEARRAY* copyArray(const SAFEARRAY* psa);

} // namespace comrt
