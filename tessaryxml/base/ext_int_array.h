#pragma once

#include <cstdint>

namespace tessaryxml {

// Growable array of 32-bit integers.
class ExtIntArray {
public:
  ExtIntArray() : ExtIntArray(80, 200) {}
  ExtIntArray(int32_t capacity, int32_t step);
  ExtIntArray(const ExtIntArray&) = delete;
  ExtIntArray& operator=(const ExtIntArray&) = delete;
  virtual ~ExtIntArray();

  int32_t getSize() const { return count_; }
  int32_t capacity() const { return capacity_; }
  int32_t growthStep() const { return step_; }

  // 0 for an index outside 0..count-1.
  int32_t get(int32_t index) const { return index >= 0 && index < count_ ? values_[index] : 0; }
  void append(int32_t value);
  // Ignored when out of range.
  void removeAt(int32_t index);
  // -1 when absent.
  int32_t indexOf(int32_t value) const;
  void removeAllEqual(int32_t value);
  // The caller's array must hold getSize() values.
  void copyTo(int32_t* out) const;
  void clear() { count_ = 0; }

private:
  int32_t step_;
  int32_t capacity_;
  int32_t count_ = 0;
  int32_t* values_;
};

} // namespace tessaryxml
