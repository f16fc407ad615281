#pragma once

#include <cstdint>
#include <memory>

#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/base/ts_list.h"

namespace tessaryxml {

// One HashMap entry: an owned copy of the key and an owned value.
class NamedObject {
public:
  NamedObject(const char* key, TessaryObject* value) : key_(key), value_(value) {}
  NamedObject(const NamedObject&) = delete;
  NamedObject& operator=(const NamedObject&) = delete;
  virtual ~NamedObject() { delete value_; }

  StringBuffer& key() { return key_; }
  TessaryObject* value() const { return value_; }
  void replaceValue(TessaryObject* value);

private:
  StringBuffer key_;
  TessaryObject* value_;
};

// String-keyed map (keys compared byte-wise, case-sensitive) that owns its values.
class HashMap {
public:
  explicit HashMap(int32_t bucketCount);
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;
  virtual ~HashMap();

  TessaryObject* get(const char* key) const;
  // The entry's own key buffer and, through value, its value; null (value untouched) when
  // the key is absent.
  StringBuffer* getWithKey(const char* key, TessaryObject** value) const;
  // The map owns the value from now on; an old value under the key is deleted.
  void put(const char* key, TessaryObject* value);
  void remove(const char* key);

  uint32_t hashKey(const char* key) const;

private:
  NamedObject* find(const char* key, TS_List** bucket) const;

  int32_t bucketCount_;
  std::unique_ptr<TS_List[]> buckets_;
};

} // namespace tessaryxml
