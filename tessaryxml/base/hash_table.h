#pragma once

#include <cstdint>
#include <memory>

#include "tessaryxml/base/ts_list.h"

namespace tessaryxml {

// Integer-keyed map; the values are not owned.
class HashTable {
public:
  explicit HashTable(int32_t bucketCount);
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  virtual ~HashTable();

  void* get(uint32_t key) const;
  void set(uint32_t key, void* value);
  // Frees the entry record, not the value.
  void remove(uint32_t key);

private:
  struct Entry {
    uint32_t key;
    void* value;
  };
  Entry* find(uint32_t key, TS_List** bucket) const;

  int32_t bucketCount_;
  std::unique_ptr<TS_List[]> buckets_;
};

} // namespace tessaryxml
