/*
 * Copies the new count first, since the object may be gone at the return.
 */
#include "tessaryxml/base/ref_counted.h"

namespace tessaryxml {

int32_t RefCountedObject::release() {
  const int32_t count = --refCount_;
  if (count == 0) delete this;
  return count;
}

} // namespace tessaryxml
