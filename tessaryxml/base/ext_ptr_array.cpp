#include "tessaryxml/base/ext_ptr_array.h"

#include <cstring>
#include <limits>
#include <new>

namespace tessaryxml {
namespace {
constexpr int32_t kMaxPtrStep = 100000;
} // namespace

PtrArrayCore::PtrArrayCore(int32_t capacity, int32_t step)
    : step_(step <= 0 ? 5 : step), capacity_(capacity <= 0 ? 5 : capacity) {
  slots_ = new void*[capacity_]();
}

PtrArrayCore::~PtrArrayCore() {
  delete[] slots_;
}

// Capacity grows by the step, and the step follows the capacity up to kMaxPtrStep. Beyond
// that the array still grows by half its size at least, so long child lists stay linear.
void PtrArrayCore::grow(int32_t newCount) {
  int64_t cap = int64_t(capacity_) + std::max<int64_t>(step_, capacity_ / 2);
  if (cap <= newCount) cap = int64_t(newCount) + 1;
  const int64_t maxSlots = std::numeric_limits<int32_t>::max() / int64_t(sizeof(void*));
  if (newCount > maxSlots) throw std::bad_alloc();
  cap = std::min(cap, maxSlots);
  void** bigger = new void*[cap]();
  if (count_ > 0) std::memcpy(bigger, slots_, sizeof(void*) * count_);
  delete[] slots_;
  slots_ = bigger;
  capacity_ = static_cast<int32_t>(cap);
  if (step_ < kMaxPtrStep) step_ = std::min(capacity_, kMaxPtrStep);
}

int32_t PtrArrayCore::appendPtr(void* p) {
  if (count_ == std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  if (count_ + 1 > capacity_) grow(count_ + 1);
  slots_[count_++] = p;
  return count_;
}

void* PtrArrayCore::removePtrAt(int32_t index) {
  if (index < 0 || index >= count_) return nullptr;
  void* p = slots_[index];
  std::memmove(slots_ + index, slots_ + index + 1, sizeof(void*) * (count_ - index - 1));
  slots_[--count_] = nullptr;
  return p;
}

void* PtrArrayCore::popPtr() {
  if (count_ == 0) return nullptr;
  void* p = slots_[--count_];
  slots_[count_] = nullptr;
  return p;
}

} // namespace tessaryxml
