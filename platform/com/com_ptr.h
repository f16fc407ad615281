#pragma once
// ComPtr<T>: holds one reference on an interface and releases it when it goes.

#include <cstddef>
#include <utility>

#include "platform/com/interfaces.h"

namespace com {

template <class T> class ComPtr {
public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference of its own; attach() takes one over instead.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  static ComPtr attach(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an [out] T** argument: releases what is held first.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  template <class U> HRESULT queryInterface(ComPtr<U>& out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(U::iid(), out.putVoid());
  }

private:
  T* p_ = nullptr;
};

} // namespace com
