#include <atomic>

#include "platform/com/object.h"

namespace com {
namespace {

// One per library that links these helpers: they are built with hidden
// visibility, so the program's and each component's counts stay apart.
std::atomic<LONG> lockCount{0};

} // namespace

void moduleLock() {
  ++lockCount;
}
void moduleUnlock() {
  --lockCount;
}
LONG moduleLockCount() {
  return lockCount.load();
}
HRESULT moduleCanUnloadNow() {
  return lockCount.load() == 0 ? S_OK : S_FALSE;
}

} // namespace com
