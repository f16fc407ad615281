#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {
namespace {
// Module-wide and unguarded: the component's objects live in one apartment thread.
int32_t nextSerial = 100;
} // namespace

TessaryObject::TessaryObject() : serial_(nextSerial++) {}
TessaryObject::TessaryObject(const TessaryObject&) : serial_(nextSerial++) {}

} // namespace tessaryxml
