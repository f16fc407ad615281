#pragma once

// The table of shared tags: every distinct tag text is held once, as a TagName that counts
// the nodes using it, and every node with that tag points to the same TagName. Equal tags
// are therefore the same pointer, which makes tag comparisons in lookups, searches and sorts
// a pointer test. Each thread's trees have a table of their own (ThreadHeap), so only the
// trees of one thread share names. The table is an open-addressing hash table that doubles as it
// fills, so documents with very many distinct tags stay linear. Shared names are never changed in
// place; a node that changes its tag releases the old name and acquires the new one.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaryxml {

struct TagName {
  uint32_t users;
  uint32_t length;
  uint32_t hash;
  // The length bytes follow the header, then zero bytes: at least one, and up to the 8th
  // byte of a shorter text.
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  char* text() { return reinterpret_cast<char*>(this + 1); }
  std::string_view view() const { return {text(), length}; }
};

class TagTable {
public:
  static uint32_t hashOf(const char* text, size_t length);

  // Adds one user of the text and answers the shared name.
  static TagName* acquire(const char* text, size_t length);
  static TagName* acquire(const char* text, size_t length, uint32_t hash);
  static void addUser(TagName* name) { ++name->users; }
  static void addUses(TagName* name, size_t count) { name->users += static_cast<uint32_t>(count); }
  // Drops one user; the last one removes the name from the table.
  static void release(TagName* name) noexcept {
    if (name && --name->users == 0) remove(name);
  }
  // Drops count users at once.
  static void releaseUses(TagName* name, size_t count) noexcept {
    if (count == 0) return;
    name->users -= static_cast<uint32_t>(count);
    if (name->users == 0) remove(name);
  }
  // The shared name of a text without adding a user; null when no node has that tag.
  static TagName* find(const char* text, size_t length);
  // Users of a text, 0 when absent.
  static uint32_t userCount(std::string_view text);
  static size_t size();

private:
  static void remove(TagName* name) noexcept;
};

// Tag equality for lookups, with the empty text standing for a missing tag too. A text the
// table does not hold is no node's tag, so then nothing can match.
class TagMatch {
public:
  explicit TagMatch(const char* text) {
    const std::string_view t = text ? std::string_view(text) : std::string_view();
    empty_ = t.empty();
    if (!empty_) name_ = TagTable::find(t.data(), t.size());
  }
  bool possible() const { return empty_ || name_; }
  // A node's tag name, null for a node without a tag.
  bool matches(const TagName* tag) const {
    return empty_ ? !tag || tag->length == 0 : tag == name_;
  }

private:
  bool empty_;
  const TagName* name_ = nullptr;
};

} // namespace tessaryxml
