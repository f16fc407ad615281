/*
 * Keeps entries in an array of lists, one list per bucket, chosen by the key modulo the bucket
 * count. Both set and remove go through find, which hands back the bucket too, so the change needs
 * no second lookup. Because set looks first, a key has at most one entry.
 */
#include "tessaryxml/base/hash_table.h"

namespace tessaryxml {

// A count of zero or less becomes 1, so the modulo in find never divides by zero.
HashTable::HashTable(int32_t bucketCount)
    : bucketCount_(bucketCount > 0 ? bucketCount : 1), buckets_(new TS_List[bucketCount_]) {}

HashTable::~HashTable() {
  for (int32_t b = 0; b < bucketCount_; ++b)
    for (TS_ListItem* item = buckets_[b].head(); item; item = item->next())
      delete static_cast<Entry*>(item->payload());
}

HashTable::Entry* HashTable::find(uint32_t key, TS_List** bucket) const {
  TS_List& list = buckets_[key % static_cast<uint32_t>(bucketCount_)];
  if (bucket) *bucket = &list;
  for (TS_ListItem* item = list.head(); item; item = item->next()) {
    auto* entry = static_cast<Entry*>(item->payload());
    if (entry->key == key) return entry;
  }
  return nullptr;
}

void* HashTable::get(uint32_t key) const {
  Entry* entry = find(key, nullptr);
  return entry ? entry->value : nullptr;
}

void HashTable::set(uint32_t key, void* value) {
  TS_List* bucket = nullptr;
  if (Entry* entry = find(key, &bucket)) {
    entry->value = value;
    return;
  }
  // Held by a unique_ptr until it is linked, so a throw from pushFront does not leak it.
  auto entry = std::make_unique<Entry>(Entry{key, value});
  bucket->pushFront(entry.get());
  static_cast<void>(entry.release()); // the bucket owns it now
}

void HashTable::remove(uint32_t key) {
  TS_List* bucket = nullptr;
  Entry* entry = find(key, &bucket);
  if (!entry) return;
  bucket->removePayload(entry);
  delete entry;
}

} // namespace tessaryxml
