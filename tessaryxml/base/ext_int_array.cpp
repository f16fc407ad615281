/*
 * Implements the out-of-line half of a growable int32_t array kept in one heap block. append is
 * where the block gets replaced, so a pointer into it lasts only until the next growth. The
 * removing methods close gaps in place, keeping the capacity and the order of the remaining
 * values.
 */
#include "tessaryxml/base/ext_int_array.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tessaryxml {
namespace {
constexpr int32_t kMaxIntStep = 500000;
} // namespace

ExtIntArray::ExtIntArray(int32_t capacity, int32_t step)
    : step_(step > 0 ? step : 200), capacity_(capacity > 0 ? capacity : 80),
      values_(new int32_t[capacity_]) {}

ExtIntArray::~ExtIntArray() {
  delete[] values_;
}

void ExtIntArray::append(int32_t value) {
  if (count_ >= capacity_) {
    // The step follows the capacity up to kMaxIntStep; past it the array still grows by
    // half its size so that appending stays linear.
    const int64_t maxValues = std::numeric_limits<int32_t>::max() / int64_t(sizeof(int32_t));
    if (count_ >= maxValues) throw std::bad_alloc();
    // With the defaults 80 and 200, the first growth gives 80 + max(200, 40) = 280 and sets the
    // step to 280, so the next one gives 560.
    int64_t cap = int64_t(capacity_) + std::max<int64_t>(step_, capacity_ / 2);
    cap = std::min(cap, maxValues);
    auto* bigger = new int32_t[cap];
    std::memcpy(bigger, values_, sizeof(int32_t) * count_);
    delete[] values_;
    values_ = bigger;
    capacity_ = static_cast<int32_t>(cap);
    if (step_ < kMaxIntStep) step_ = std::min(capacity_, kMaxIntStep);
  }
  values_[count_++] = value;
}

void ExtIntArray::removeAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  std::memmove(values_ + index, values_ + index + 1, sizeof(int32_t) * (count_ - index - 1));
  --count_;
}

int32_t ExtIntArray::indexOf(int32_t value) const {
  for (int32_t i = 0; i < count_; ++i)
    if (values_[i] == value) return i;
  return -1;
}

void ExtIntArray::removeAllEqual(int32_t value) {
  count_ = static_cast<int32_t>(std::remove(values_, values_ + count_, value) - values_);
}

void ExtIntArray::copyTo(int32_t* out) const {
  // The guard lets an empty array be copied to a null pointer, which memcpy does not allow even
  // for zero bytes.
  if (count_ > 0) std::memcpy(out, values_, sizeof(int32_t) * count_);
}

} // namespace tessaryxml
