#pragma once
// The in-memory form of one scope of the registry: a tree of keys, each with
// named values. Names keep their case; lookups fold ASCII letters.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

// Longest key name and value name the store accepts, in bytes.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxDepth = 512;

std::string foldName(std::string_view name);
// A key name is 1..255 bytes, without "\" and without control characters.
bool isValidKeyName(std::string_view name);
bool isValidValueName(std::string_view name);

struct Value {
  std::string name; // "" is the key's default value
  uint32_t type = 0;
  std::string data; // the bytes as stored
};

struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> children; // by folded name
  std::map<std::string, Value> values;                  // by folded name

  Key* child(std::string_view childName) const;
  // Returns the existing child of that name or a new one.
  Key* ensureChild(std::string_view childName, bool* created = nullptr);
  const Value* value(std::string_view valueName) const;
  size_t keyCount() const;   // this key and every key below it
  size_t valueCount() const; // values of this key and every key below it
};

// Walks a path of names below a key; null when a step is missing.
Key* findPath(Key& root, const std::vector<std::string>& path);

} // namespace registry
