#pragma once

#include <cstdint>

#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {

// An object that deletes itself when its last reference is released. The count starts at 0.
class RefCountedObject {
public:
  RefCountedObject() = default;
  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;

  void addRef() { ++refCount_; }
  // Deletes the object when the count was 1; answers the new count.
  virtual int32_t release();
  virtual ~RefCountedObject() = default;

  int32_t refCount() const { return refCount_; }

protected:
  void dropRef() { --refCount_; }

private:
  int32_t refCount_ = 0;
};

// A counter without data of its own: the value of a CommonStrings entry, held and deleted
// through its TessaryObject base.
class RefCountedMarker : public RefCountedObject, public TessaryObject {
public:
  ~RefCountedMarker() override = default;
  using RefCountedObject::dropRef;
};

} // namespace tessaryxml
