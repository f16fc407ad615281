/*
 * Keeps a hash map from text to a reference-counted marker, so that equal texts share the map's
 * own key buffer. Each intern has to be matched by one release of the same text, because the last
 * release removes the entry. Null and the empty text count as the same key.
 */
#include "tessaryxml/base/common_strings.h"

#include "tessaryxml/base/ref_counted.h"

namespace tessaryxml {

StringBuffer* CommonStrings::intern(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* key = text ? text : "";
  TessaryObject* value = nullptr;
  StringBuffer* shared = map_.getWithKey(key, &value);
  if (!shared) {
    map_.put(key, new RefCountedMarker);
    // Looked up again to get the key buffer and marker that put has just stored.
    shared = map_.getWithKey(key, &value);
  }
  static_cast<RefCountedMarker*>(value)->addRef();
  return shared;
}

void CommonStrings::release(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* key = text ? text : "";
  auto* marker = static_cast<RefCountedMarker*>(map_.get(key));
  if (!marker) return;
  if (marker->refCount() > 1)
    marker->dropRef();
  else
    map_.remove(key);
}

int32_t CommonStrings::userCount(const char* text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto* marker = static_cast<RefCountedMarker*>(map_.get(text ? text : ""));
  return marker ? marker->refCount() : 0;
}

CommonStrings& commonStrings() {
  // Never freed: nodes of trees that outlive a static destructor may still release tags.
  static CommonStrings* table = new CommonStrings;
  return *table;
}

} // namespace tessaryxml
