#include "tessaryxml/xml/tag_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/xml/thread_heap.h"

namespace tessaryxml {
namespace {

// Linear probing over a power-of-two array of slots; deletion shifts the following cluster
// back, so no tombstones build up. Each thread's trees have a table of their own, in their
// heap: a name is shared only by the trees of one thread.
using Table = ThreadHeap::TagSlots;

// The text and its 0 take at least 8 bytes, zero past the text, so that the reader may
// compare a short tag as one word.
size_t nameBytes(size_t length) {
  return sizeof(TagName) + (length < 8 ? 8 : length + 1);
}

void grow(Table& t) {
  const size_t newSize = t.slots ? (t.mask + 1) * 2 : 64;
  auto** slots = static_cast<TagName**>(std::calloc(newSize, sizeof(TagName*)));
  if (!slots) throw std::bad_alloc();
  for (size_t i = 0; t.slots && i <= t.mask; ++i) {
    TagName* n = t.slots[i];
    if (!n) continue;
    size_t j = n->hash & (newSize - 1);
    while (slots[j])
      j = (j + 1) & (newSize - 1);
    slots[j] = n;
  }
  std::free(t.slots);
  t.slots = slots;
  t.mask = newSize - 1;
}

TagName** lookup(const Table& t, const char* text, size_t length, uint32_t hash) {
  size_t i = hash & t.mask;
  for (;;) {
    TagName* n = t.slots[i];
    if (!n) return &t.slots[i];
    if (n->hash == hash && n->length == length && std::memcmp(n->text(), text, length) == 0)
      return &t.slots[i];
    i = (i + 1) & t.mask;
  }
}

} // namespace

uint32_t TagTable::hashOf(const char* text, size_t length) {
  // Eight bytes at a time, multiplied and folded: tags are short, and this is cheap next to
  // scanning them.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  if (i < length) {
    uint64_t word = 0;
    std::memcpy(&word, text + i, length - i);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  return static_cast<uint32_t>(h >> 32);
}

TagName* TagTable::acquire(const char* text, size_t length) {
  return acquire(text, length, hashOf(text, length));
}

TagName* TagTable::acquire(const char* text, size_t length, uint32_t hash) {
  Table& t = ThreadHeap::current().tags;
  if ((t.count + 1) * 2 > (t.slots ? t.mask + 1 : 0)) grow(t);
  TagName** slot = lookup(t, text, length, hash);
  if (!*slot) {
    if (length > UINT32_MAX - 64) throw std::bad_alloc();
    auto* n = static_cast<TagName*>(NodePool::allocate(nameBytes(length)));
    n->users = 0;
    n->length = static_cast<uint32_t>(length);
    n->hash = hash;
    std::memcpy(n->text(), text, length);
    std::memset(n->text() + length, 0, length < 8 ? 8 - length : 1);
    *slot = n;
    ++t.count;
  }
  ++(*slot)->users;
  return *slot;
}

void TagTable::remove(TagName* name) noexcept {
  // A name exists, so the thread works in a heap: the name's.
  Table& t = ThreadHeap::currentIfAny()->tags;
  size_t i = name->hash & t.mask;
  while (t.slots[i] != name)
    i = (i + 1) & t.mask;
  // Backward-shift deletion: move later members of the cluster into the hole when their home
  // slot lies at or before it.
  size_t hole = i;
  for (size_t j = (i + 1) & t.mask; t.slots[j]; j = (j + 1) & t.mask) {
    const size_t home = t.slots[j]->hash & t.mask;
    if (((j - home) & t.mask) >= ((j - hole) & t.mask)) {
      t.slots[hole] = t.slots[j];
      hole = j;
    }
  }
  t.slots[hole] = nullptr;
  --t.count;
  NodePool::release(name, nameBytes(name->length));
}

TagName* TagTable::find(const char* text, size_t length) {
  const ThreadHeap* heap = ThreadHeap::currentIfAny();
  if (!heap || !heap->tags.slots) return nullptr;
  const Table& t = heap->tags;
  return *lookup(t, text, length, hashOf(text, length));
}

uint32_t TagTable::userCount(std::string_view text) {
  const TagName* n = find(text.data(), text.size());
  return n ? n->users : 0;
}

size_t TagTable::size() {
  const ThreadHeap* heap = ThreadHeap::currentIfAny();
  return heap ? heap->tags.count : 0;
}

} // namespace tessaryxml
