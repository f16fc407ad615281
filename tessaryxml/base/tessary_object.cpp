#include "tessaryxml/base/tessary_object.h"

#include <atomic>

namespace tessaryxml {
namespace {
// Module-wide: objects are made on every thread.
std::atomic<int32_t> nextSerial{100};

int32_t takeSerial() {
  return nextSerial.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

TessaryObject::TessaryObject() : serial_(takeSerial()) {}
TessaryObject::TessaryObject(const TessaryObject&) : serial_(takeSerial()) {}

} // namespace tessaryxml
