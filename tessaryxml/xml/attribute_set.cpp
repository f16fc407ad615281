/*
 * Stores, edits and writes out attributes through one pointer, block_, which is null, a pool block
 * of the set's own, or an embedded block in memory that belongs to someone else. Adding goes
 * through reserve(), which leaves an own block with enough room behind block_, while removal edits
 * either kind in place. Lookups scan the entry table in order, so the first of several equal names
 * answers, except that tests of a value or pattern go on to later duplicates. Both serializers
 * share the escaping templates, but the one for OutBuffer first tries a plain copy.
 */
#include "tessaryxml/xml/attribute_set.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tessaryxml/base/out_buffer.h"
#include "tessaryxml/base/text_match.h"
#include "tessaryxml/xml/node_pool.h"

namespace tessaryxml {
namespace {

// Constructing a string_view from a null pointer is undefined, so null is turned into an empty
// view here.
std::string_view textOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

// Keeps counts within the 31-bit count field of a block and lengths within the int32_t that
// StringBuffer takes. Larger sizes are reported like a failed allocation.
uint32_t checked(size_t n) {
  if (n > 0x7FFFFFFFu) throw std::bad_alloc();
  return static_cast<uint32_t>(n);
}

// Writes value with & < and " as entities; the value ends early at a 0 byte.
template <class Out> void appendEscapedValue(Out& out, std::string_view value) {
  const char* p = value.data();
  const char* end = p + value.size();
  const char* run = p;
  for (; p < end; ++p) {
    const char c = *p;
    if (c != '&' && c != '<' && c != '"' && c != 0) continue;
    // Unescaped bytes are written in runs: a<b goes out as a, then the entity, then b. At a 0 byte
    // the pending run is still written before the return.
    out.append(run, static_cast<size_t>(p - run));
    if (c == 0) return;
    if (c == '&')
      out.appendLiteral("&amp;");
    else if (c == '<')
      out.appendLiteral("&lt;");
    else
      out.appendLiteral("&quot;");
    run = p + 1;
  }
  out.append(run, static_cast<size_t>(p - run));
}

// StringBuffer in the shape the escaper needs.
struct StringOut {
  StringBuffer& buffer;
  void append(const char* bytes, size_t n) { buffer.appendBytes(bytes, static_cast<int32_t>(n)); }
  // N counts the literal's terminating NUL, which must not reach the output.
  template <size_t N> void appendLiteral(const char (&text)[N]) { append(text, N - 1); }
  void appendChar(char c) { buffer.appendChar(c); }
};

template <class Out> void appendOne(Out& out, std::string_view name, std::string_view value) {
  out.appendChar(' ');
  out.append(name.data(), name.size());
  out.appendLiteral("=\"");
  appendEscapedValue(out, value);
  out.appendChar('"');
}

template <class Out> void serializeSet(const AttributeSet& set, Out& out) {
  const int n = set.count();
  for (int i = 0; i < n; ++i)
    appendOne(out, set.name(i), set.value(i));
}

} // namespace

// The size is worked out from the capacities, not from the count or bytes in use, so that the pool
// gets back the same size newOwnBlock() asked for. The block must be an own one, as an embedded
// header has no capacities.
void AttributeSet::releaseBlock() noexcept {
  const OwnHeader* h = own(block_);
  NodePool::release(block_, blockSize(h->entryCapacity, h->byteCapacity));
  block_ = nullptr;
}

void AttributeSet::ownBlock() {
  if (!block_ || !block_->embedded) return;
  // A block exactly the embedded one's size; grown later like any other.
  const uint32_t count = block_->count;
  const uint32_t used = block_->bytesUsed();
  Block* embedded = block_;
  // With block_ null, reserve() starts from zero and allocates exactly count entries and used
  // bytes. Left in place, the embedded block would be counted twice: 2 attributes would get room
  // for 4.
  block_ = nullptr;
  try {
    reserve(count, used);
  } catch (...) {
    // If the allocation fails the set still has its attributes, since the embedded block was not
    // touched.
    block_ = embedded;
    throw;
  }
  copyPacked(embedded, block_);
}

// The target's embedded bit and entryCapacity must be set beforehand, because entries() and
// bytes() derive their addresses from them. Offsets are renumbered from 0, which closes the gaps
// an embedded block has between attributes left in the tag's text.
void AttributeSet::copyPacked(const Block* from, Block* to) {
  const Entry* entries = from->entries();
  Entry* out = to->entries();
  uint32_t at = 0;
  for (uint32_t i = 0; i < from->count; ++i) {
    const Entry& e = entries[i];
    const uint32_t n = e.nameLength + e.valueLength;
    if (n) std::memcpy(to->bytes() + at, from->bytes() + e.offset, n);
    out[i] = Entry{at, e.nameLength, e.valueLength};
    at += n;
  }
  to->count = from->count;
  own(to)->bytesUsed = at;
}

AttributeSet::OwnHeader* AttributeSet::newOwnBlock(uint32_t count, uint32_t used, uint32_t entryCap,
                                                   uint32_t byteCap) {
  auto* h = static_cast<OwnHeader*>(NodePool::allocate(blockSize(entryCap, byteCap)));
  h->head.count = count;
  h->head.embedded = 0;
  h->bytesUsed = used;
  h->entryCapacity = entryCap;
  h->byteCapacity = byteCap;
  return h;
}

// Leaves an own block behind block_ even if the set was empty or embedded. A first own block is
// sized exactly; a later one at least doubles both capacities. A full block of 2 entries and 10
// bytes that needs 1 more entry and 5 bytes gets room for 4 entries and 20 bytes.
void AttributeSet::reserve(uint32_t attributes, uint32_t bytes) {
  // An embedded block has no room to grow.
  const OwnHeader* mine = block_ && !block_->embedded ? own(block_) : nullptr;
  const uint32_t haveEntries = mine ? mine->entryCapacity - block_->count : 0;
  const uint32_t haveBytes = mine ? mine->byteCapacity - mine->bytesUsed : 0;
  if (mine && haveEntries >= attributes && haveBytes >= bytes) return;
  const uint32_t count = block_ ? block_->count : 0;
  const uint32_t used = block_ ? block_->bytesUsed() : 0;
  uint32_t entryCap = checked(size_t{count} + attributes);
  uint32_t byteCap = checked(size_t{used} + bytes);
  if (mine) {
    // Grow geometrically so that adding attributes one by one stays linear.
    entryCap = checked(std::max<size_t>(entryCap, size_t{mine->entryCapacity} * 2));
    byteCap = checked(std::max<size_t>(byteCap, size_t{mine->byteCapacity} * 2));
  }
  // Allocating comes first, so a throw leaves the set as it was. The copy must precede clear(),
  // which frees an own source block.
  OwnHeader* fresh = newOwnBlock(count, used, entryCap, byteCap);
  if (block_) {
    copyPacked(block_, &fresh->head);
    clear();
  }
  block_ = &fresh->head;
}

// The old attributes are dropped before the allocation, so the set is empty if that throws. The
// pieces must not point into the set's own block, which is already released when they are copied.
void AttributeSet::assign(const Piece* pieces, uint32_t count, uint32_t bytes) {
  clear();
  if (count == 0) return;
  if (bytes > 0x7FFFFFFFu) throw std::bad_alloc();
  OwnHeader* h = newOwnBlock(count, bytes, count, bytes);
  auto* entries = reinterpret_cast<Entry*>(h + 1);
  // The bytes start right after count entries, which is where bytes() looks for them because the
  // entry capacity is also count.
  fillEntries(entries, reinterpret_cast<char*>(entries + count), pieces, count);
  block_ = &h->head;
}

void AttributeSet::add(const char* name, const char* value) {
  add(textOf(name), textOf(value));
}

void AttributeSet::add(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  // After this call block_ is an own block, so the header fields used below exist. The count is
  // raised only once the room is there.
  reserve(1, checked(name.size() + value.size()));
  OwnHeader* h = own(block_);
  Entry& e = block_->entries()[block_->count++];
  e.offset = h->bytesUsed;
  e.nameLength = static_cast<uint32_t>(name.size());
  e.valueLength = static_cast<uint32_t>(value.size());
  char* at = block_->bytes() + e.offset;
  std::memcpy(at, name.data(), name.size());
  if (!value.empty()) std::memcpy(at + name.size(), value.data(), value.size());
  h->bytesUsed += e.nameLength + e.valueLength;
}

void AttributeSet::remove(const char* name) {
  remove(textOf(name));
}

// Removing a from a=1, b=2, a=3 moves the two bytes of b from offset 2 to 0 and leaves one entry
// with 2 bytes used.
void AttributeSet::remove(std::string_view name) {
  if (name.empty() || !block_) return;
  // One pass that slides the kept attributes and their bytes down over the removed ones.
  Entry* entries = block_->entries();
  char* bytes = block_->bytes();
  uint32_t kept = 0;
  uint32_t write = 0;
  for (uint32_t i = 0; i < block_->count; ++i) {
    // Taken by value because the entry written below may be this same slot. Since kept never
    // passes i, entries still to be read are intact.
    const Entry e = entries[i];
    if (this->name(static_cast<int>(i)) == name) continue;
    const uint32_t n = e.nameLength + e.valueLength;
    // Source and target can overlap when the removed attribute is shorter than the kept one, hence
    // memmove.
    if (write != e.offset) std::memmove(bytes + write, bytes + e.offset, n);
    entries[kept++] = Entry{write, e.nameLength, e.valueLength};
    write += n;
  }
  block_->count = kept;
  // An embedded block counts its bytes from its entries.
  if (!block_->embedded) own(block_)->bytesUsed = write;
}

int AttributeSet::count() const {
  return block_ ? static_cast<int>(block_->count) : 0;
}

std::string_view AttributeSet::name(int index) const {
  if (index < 0 || index >= count()) return {};
  const Entry& e = block_->entries()[index];
  return {block_->bytes() + e.offset, e.nameLength};
}

std::string_view AttributeSet::value(int index) const {
  if (index < 0 || index >= count()) return {};
  const Entry& e = block_->entries()[index];
  return {block_->bytes() + e.offset + e.nameLength, e.valueLength};
}

// The view is set only on success and points into the block, so it is good only until the set
// changes. A null value pointer asks just whether the name exists.
bool AttributeSet::find(std::string_view name, std::string_view* value) const {
  if (name.empty()) return false;
  const int n = count();
  for (int i = 0; i < n; ++i) {
    if (this->name(i) != name) continue;
    if (value) *value = this->value(i);
    return true;
  }
  return false;
}

void AttributeSet::nameAt(int index, StringBuffer& out) const {
  out.clear();
  const std::string_view n = name(index);
  out.appendBytes(n.data(), static_cast<int32_t>(n.size()));
}

bool AttributeSet::valueAt(int index, StringBuffer& out) const {
  out.clear();
  // The index is tested here because an empty view from value() could also be an attribute whose
  // value is empty.
  if (index < 0 || index >= count()) return false;
  const std::string_view v = value(index);
  out.appendBytes(v.data(), static_cast<int32_t>(v.size()));
  return true;
}

bool AttributeSet::valueOf(const char* name, StringBuffer& out) const {
  out.clear();
  std::string_view v;
  if (!find(textOf(name), &v)) return false;
  out.appendBytes(v.data(), static_cast<int32_t>(v.size()));
  return true;
}

bool AttributeSet::hasName(const char* name) const {
  return find(textOf(name), nullptr);
}

// Looks past the first attribute of the name: with a="1" a="2", asking for 2 succeeds although
// valueOf() gives 1.
bool AttributeSet::hasValue(const char* name, const char* value) const {
  const std::string_view n = textOf(name);
  const std::string_view wanted = textOf(value);
  if (n.empty()) return false;
  for (int i = 0; i < count(); ++i)
    if (this->name(i) == n && this->value(i) == wanted) return true;
  return false;
}

bool AttributeSet::matchesValue(const char* name, const char* pattern) const {
  const std::string_view n = textOf(name);
  if (n.empty()) return false;
  const char* p = pattern ? pattern : "";
  for (int i = 0; i < count(); ++i) {
    if (this->name(i) != n) continue;
    const std::string_view v = value(i);
    // An empty value against an empty or null pattern is settled here without calling the matcher.
    if (v.empty() && *p == 0) return true;
    // The matcher takes NUL-terminated texts: short values are copied to the stack.
    char local[500];
    // Strictly less leaves a byte for the NUL, so values of up to 499 bytes use the stack and
    // longer ones a StringBuffer.
    if (v.size() < sizeof local) {
      std::memcpy(local, v.data(), v.size());
      local[v.size()] = 0;
      if (matchWildcardSafe(local, p, true)) return true;
    } else {
      const StringBuffer copy(v.data(), static_cast<int32_t>(v.size()), 0);
      if (matchWildcardSafe(copy.getString(), p, true)) return true;
    }
  }
  return false;
}

void AttributeSet::serialize(StringBuffer& out) const {
  StringOut o{out};
  serializeSet(*this, o);
}

void AttributeSet::appendAttribute(OutBuffer& out, std::string_view name, std::string_view value) {
  appendOne(out, name, value);
}

// Started on a 64-byte line, so that its scan loop keeps one place in the cache lines whatever
// code comes before it: the writer of many attributes lost a fifth of its speed when a change
// elsewhere moved it.
__attribute__((aligned(64))) void AttributeSet::serialize(OutBuffer& out) const {
  if (!block_) return;
  // When no name or value holds a byte to escape (the usual case), the whole set goes in
  // with one reservation and short copies.
  const char* bytes = block_->bytes();
  const Entry* entries = block_->entries();
  const uint32_t n = block_->count;
  size_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    // The 4 covers the space, the equals sign and two quotes: name a with value 1 takes 6 bytes.
    total += size_t{e.nameLength} + e.valueLength + 4;
    for (const char c : std::string_view(bytes + e.offset, size_t{e.nameLength} + e.valueLength))
      if (c == '&' || c == '<' || c == '"' || c == 0) {
        // Nothing has been written yet at this point, so the escaping path can start over from the
        // first attribute.
        serializeSet(*this, out);
        return;
      }
  }
  // The writes below must fill exactly total bytes, so any change to the punctuation has to be
  // matched in the sum above.
  char* to = out.extend(total);
  for (uint32_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    *to++ = ' ';
    attribute_detail::copyBytes(to, bytes + e.offset, e.nameLength);
    to += e.nameLength;
    *to++ = '=';
    *to++ = '"';
    attribute_detail::copyBytes(to, bytes + e.offset + e.nameLength, e.valueLength);
    to += e.valueLength;
    *to++ = '"';
  }
}

} // namespace tessaryxml
