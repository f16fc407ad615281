/*
 * Holds the name rules and the lookups of the key tree. Both maps of a key are indexed by the
 * result of foldName, so access by name has to fold first, while a key's own name field keeps the
 * spelling it was created with. Lookups return plain pointers to nodes that the maps own, which
 * last until the entry is removed.
 */
#include "platform/registry/key_tree.h"

namespace registry {

std::string foldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool isValidKeyName(std::string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameLength) return false;
  // The bytes are read as unsigned because UTF-8 bytes from 0x80 up would be negative in a signed
  // char and fail the test against 0x20.
  for (unsigned char c : name) {
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool isValidValueName(std::string_view name) {
  if (name.size() > kMaxValueNameLength) return false;
  for (unsigned char c : name) {
    if (c == 0) return false;
  }
  return true;
}

Key* Key::child(std::string_view childName) const {
  const auto it = children.find(foldName(childName));
  return it == children.end() ? nullptr : it->second.get();
}

Key* Key::ensureChild(std::string_view childName, bool* created) {
  auto& slot = children[foldName(childName)];
  // A null slot means that operator[] has just made the entry, so this must be read before the
  // slot is filled.
  if (created) *created = !slot;
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = std::string(childName);
  }
  return slot.get();
}

const Value* Key::value(std::string_view valueName) const {
  const auto it = values.find(foldName(valueName));
  return it == values.end() ? nullptr : &it->second;
}

size_t Key::keyCount() const {
  size_t n = 1;
  for (const auto& [folded, key] : children)
    n += key->keyCount();
  return n;
}

size_t Key::valueCount() const {
  size_t n = values.size();
  for (const auto& [folded, key] : children)
    n += key->valueCount();
  return n;
}

Key* findPath(Key& root, const std::vector<std::string>& path) {
  Key* key = &root;
  for (const std::string& name : path) {
    key = key->child(name);
    if (!key) return nullptr;
  }
  return key;
}

} // namespace registry
