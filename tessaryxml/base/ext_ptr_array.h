#pragma once

#include <algorithm>
#include <cstdint>

namespace tessaryxml {

// The untyped core of ExtPtrArray: a growable array of pointer slots that owns only its slot
// array. A new slot array is zero-filled.
class PtrArrayCore {
public:
  PtrArrayCore() = default;
  PtrArrayCore(int32_t capacity, int32_t step);
  PtrArrayCore(const PtrArrayCore&) = delete;
  PtrArrayCore& operator=(const PtrArrayCore&) = delete;
  virtual ~PtrArrayCore();

  int32_t getSize() const { return count_; }
  int32_t capacity() const { return capacity_; }
  int32_t growthStep() const { return step_; }

  // Returns the new count.
  int32_t appendPtr(void* p);
  // Null and no change for an index outside 0..count-1.
  void* removePtrAt(int32_t index);
  void* popPtr();
  void* lastPtr() const { return count_ > 0 ? slots_[count_ - 1] : nullptr; }
  // Null for an index outside 0..count-1.
  void* ptrAt(int32_t index) const {
    return index >= 0 && index < count_ ? slots_[index] : nullptr;
  }
  void clear() { count_ = 0; }

protected:
  void** slots() const { return slots_; }
  void resetCount() { count_ = 0; }

private:
  void grow(int32_t newCount);

  int32_t step_ = 5;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  void** slots_ = nullptr;
};

// Growable array of pointers to T. It does not own its elements unless deleteAll is called.
template <class T> class ExtPtrArray : public PtrArrayCore {
public:
  ExtPtrArray() = default;
  ExtPtrArray(int32_t capacity, int32_t step) : PtrArrayCore(capacity, step) {}
  ~ExtPtrArray() override = default;

  int32_t append(T* p) { return appendPtr(p); }
  T* removeAt(int32_t index) { return static_cast<T*>(removePtrAt(index)); }
  T* pop() { return static_cast<T*>(popPtr()); }
  T* last() const { return static_cast<T*>(lastPtr()); }
  T* elementAt(int32_t index) const { return static_cast<T*>(ptrAt(index)); }
  T* operator[](int32_t index) const { return elementAt(index); }

  // Deletes every non-null element through its virtual destructor, then empties the array.
  void deleteAll() {
    for (int32_t i = 0; i < getSize(); ++i) {
      delete static_cast<T*>(slots()[i]);
      slots()[i] = nullptr;
    }
    resetCount();
  }

  // compare answers <0, 0 or >0 like the run-time library's comparators; equal elements keep
  // no guaranteed order.
  template <class Compare> void sort(Compare compare) {
    if (getSize() == 0) return;
    T** begin = reinterpret_cast<T**>(slots());
    std::sort(begin, begin + getSize(), [&](const T* a, const T* b) { return compare(a, b) < 0; });
  }
};

} // namespace tessaryxml
