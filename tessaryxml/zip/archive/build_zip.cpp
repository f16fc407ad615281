/*
 * Keeps the entries of an archive as a singly linked list, appended at the tail so that list order
 * is insertion order. Both public add calls go through addEntry, which links the new entry in and
 * returns a pointer that the list still owns. The destructor then frees the whole chain.
 */
#include "tessaryxml/zip/archive/build_zip.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessaryxml {

TS_BuildZip::~TS_BuildZip() {
  while (head_) {
    // The link is read first, since it lives in the entry about to be freed.
    TS_ZipEntry* next = head_->next;
    delete head_;
    head_ = next;
  }
}

TS_DataEntry* TS_BuildZip::addEntry(const char* name, const unsigned char* bytes, int64_t n,
                                    bool takeOwnership) {
  // The unique_ptr frees the entry if copying the data or the name throws; it lets go just before
  // linking.
  auto entry = std::make_unique<TS_DataEntry>();
  if (bytes && n > 0)
    entry->setData(bytes, n, takeOwnership);
  else if (bytes && takeOwnership)
    std::free(const_cast<unsigned char*>(bytes)); // a block given away but holding nothing
  if (name) entry->setName(name, static_cast<int32_t>(std::strlen(name)));
  TS_DataEntry* added = entry.release();
  if (tail_)
    tail_->next = added;
  else
    head_ = added;
  tail_ = added;
  return added;
}

TS_ZipEntry* TS_BuildZip::addPlainEntry(const char* name, const unsigned char* bytes, int64_t n,
                                        bool takeOwnership) {
  return addEntry(name, bytes, n, takeOwnership);
}

TS_ZipEntry* TS_BuildZip::addCompressedEntry(const char* name, const unsigned char* bytes,
                                             int64_t n, bool takeOwnership) {
  TS_DataEntry* entry = addEntry(name, bytes, n, takeOwnership);
  // Set after the data is in, because setData clears this flag.
  entry->compressed = true;
  return entry;
}

int32_t TS_BuildZip::entryCount() const {
  int32_t count = 0;
  for (TS_ZipEntry* e = head_; e; e = e->next)
    ++count;
  return count;
}

TS_ZipEntry* TS_BuildZip::entryAt(int32_t index) const {
  if (index < 0) return nullptr;
  TS_ZipEntry* e = head_;
  // Index 2 steps twice and stops on the third entry; past the end e becomes null and is returned
  // as it is.
  while (e && index-- > 0)
    e = e->next;
  return e;
}

} // namespace tessaryxml
