/*
 * Maps string keys to owned objects through a fixed number of bucket lists. get, getWithKey, put
 * and remove all go through find, which hashes the key and walks one bucket. The map owns its
 * NamedObject entries, so pointers it returns last only until the entry is replaced or removed.
 */
#include "tessaryxml/base/hash_map.h"

namespace tessaryxml {

void NamedObject::replaceValue(TessaryObject* value) {
  // Storing the same object again must not delete it, or the entry would keep a dangling pointer.
  if (value == value_) return;
  delete value_;
  value_ = value;
}

HashMap::HashMap(int32_t bucketCount)
    : bucketCount_(bucketCount > 0 ? bucketCount : 1), buckets_(new TS_List[bucketCount_]) {}

HashMap::~HashMap() {
  for (int32_t b = 0; b < bucketCount_; ++b)
    for (TS_ListItem* item = buckets_[b].head(); item; item = item->next())
      delete static_cast<NamedObject*>(item->payload());
}

// The stored files never depend on the hash, but its buckets are kept as the component has
// always computed them: signed bytes, 32-bit two's complement, reduced modulo 65521.
uint32_t HashMap::hashKey(const char* key) const {
  if (!key || !*key) return 0;
  // "ab" starts at 97, then 97 * 257 + 98 = 25027; with 10 buckets it lands in bucket 7.
  int32_t h = static_cast<int32_t>(static_cast<signed char>(key[0])) % 65521;
  for (const char* p = key + 1; *p; ++p) {
    const uint32_t mixed =
        static_cast<uint32_t>(h) * 257u + static_cast<uint32_t>(static_cast<signed char>(*p));
    h = static_cast<int32_t>(mixed % 65521u);
  }
  // A single byte above 127 leaves h negative; the unsigned cast keeps the index within range.
  return static_cast<uint32_t>(h) % static_cast<uint32_t>(bucketCount_);
}

NamedObject* HashMap::find(const char* key, TS_List** bucket) const {
  TS_List& list = buckets_[hashKey(key)];
  if (bucket) *bucket = &list;
  for (TS_ListItem* item = list.head(); item; item = item->next()) {
    auto* entry = static_cast<NamedObject*>(item->payload());
    if (entry->key().equals(key)) return entry;
  }
  return nullptr;
}

TessaryObject* HashMap::get(const char* key) const {
  NamedObject* entry = find(key, nullptr);
  return entry ? entry->value() : nullptr;
}

StringBuffer* HashMap::getWithKey(const char* key, TessaryObject** value) const {
  NamedObject* entry = find(key, nullptr);
  if (!entry) return nullptr;
  if (value) *value = entry->value();
  return &entry->key();
}

void HashMap::put(const char* key, TessaryObject* value) {
  TS_List* bucket = nullptr;
  if (NamedObject* entry = find(key, &bucket)) {
    entry->replaceValue(value);
    return;
  }
  // The unique_ptr frees the entry if pushFront throws.
  auto entry = std::make_unique<NamedObject>(key, value);
  bucket->pushFront(entry.get());
  static_cast<void>(entry.release()); // the bucket owns it now
}

void HashMap::remove(const char* key) {
  TS_List* bucket = nullptr;
  NamedObject* entry = find(key, &bucket);
  if (!entry) return;
  // Unlinked before deletion, so the bucket never holds a freed entry.
  bucket->removePayload(entry);
  delete entry;
}

} // namespace tessaryxml
