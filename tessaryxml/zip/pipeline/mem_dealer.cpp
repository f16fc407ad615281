#include "tessaryxml/zip/pipeline/mem_dealer.h"

#include <cstdlib>

namespace tessaryxml {

MemDealer& MemDealer::instance() {
  // Never destroyed: allocations may still be returned while static objects go away.
  static MemDealer* dealer = new MemDealer();
  return *dealer;
}

void* MemDealer::allocate(size_t n) {
  return std::malloc(n == 0 ? 1 : n);
}

void MemDealer::release(void* block) {
  std::free(block);
}

} // namespace tessaryxml
