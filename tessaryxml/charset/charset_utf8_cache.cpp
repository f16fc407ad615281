/*
 * Keeps conversion results in a trie with one level for each key byte. Utf8Cache vets the key
 * once, then the call recurses through the nodes, each handing its child the key advanced by one
 * byte and a length one smaller. Storing and marking create the missing levels, while a lookup
 * creates none and reports a gap as absent.
 */
#include "tessaryxml/charset/charset_utf8_cache.h"

#include <algorithm>

namespace tessaryxml {
namespace {

// Zero must be refused: the recursion in store and markUnconvertible stops at length one, so from
// zero it would run past the key.
bool isKey(int keyLength) {
  return keyLength >= 1 && keyLength <= MbChar::kMaxBytes;
}

} // namespace

void Utf8Tree::markUnconvertible(const uint8_t* key, int keyLength) {
  std::unique_ptr<Utf8Base>& child = children_[key[0]];
  if (keyLength == 1) {
    if (!child) child = std::make_unique<Utf8Result>(true);
    return;
  }
  if (!child) child = std::make_unique<Utf8Tree>();
  child->markUnconvertible(key + 1, keyLength - 1);
}

void Utf8Tree::store(const uint8_t* key, int keyLength, const uint8_t* bytes, int length) {
  std::unique_ptr<Utf8Base>& child = children_[key[0]];
  if (keyLength == 1) {
    // An occupied slot is left alone, so neither a later result nor a later mark replaces what
    // came first.
    if (!child) {
      auto leaf = std::make_unique<Utf8Result>(false);
      leaf->set(bytes, length, 0);
      child = std::move(leaf);
    }
    return;
  }
  if (!child) child = std::make_unique<Utf8Tree>();
  child->store(key + 1, keyLength - 1, bytes, length);
}

int Utf8Tree::lookup(const uint8_t* key, int keyLength, uint8_t* bytes, int& length) const {
  if (keyLength == 0) return 0; // a shorter key than the ones stored
  const Utf8Base* child = children_[key[0]].get();
  if (!child) return 0;
  return child->lookup(key + 1, keyLength - 1, bytes, length);
}

int Utf8Result::lookup(const uint8_t*, int keyLength, uint8_t* bytes, int& length) const {
  if (keyLength != 0) return 0; // a longer key than the one stored
  if (unconvertible_) {
    length = 0;
    return -1;
  }
  // No capacity is passed, so the caller's buffer must have room for MbChar::kMaxBytes.
  std::copy(this->bytes(), this->bytes() + count(), bytes);
  length = count();
  return 1;
}

int Utf8Cache::lookup(const uint8_t* key, int keyLength, uint8_t* bytes, int& length) const {
  if (!key || !isKey(keyLength)) return 0;
  return root_.lookup(key, keyLength, bytes, length);
}

void Utf8Cache::store(const uint8_t* key, int keyLength, const uint8_t* bytes, int length) {
  if (!key || !isKey(keyLength) || length < 0 || length > MbChar::kMaxBytes) return;
  root_.store(key, keyLength, bytes, length);
}

void Utf8Cache::markUnconvertible(const uint8_t* key, int keyLength) {
  if (!key || !isKey(keyLength)) return;
  root_.markUnconvertible(key, keyLength);
}

} // namespace tessaryxml
