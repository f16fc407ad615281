#pragma once

// TS_BuildZip: the entries of one in-memory archive in insertion order. It owns them.

#include <cstdint>

#include "tessaryxml/zip/archive/zip_entry.h"

namespace tessaryxml {

class TS_BuildZip {
public:
  TS_BuildZip() = default;
  TS_BuildZip(const TS_BuildZip&) = delete;
  TS_BuildZip& operator=(const TS_BuildZip&) = delete;
  virtual ~TS_BuildZip();

  // n of 0 or less, or null bytes, give an entry without data; without ownership the bytes
  // are copied (with it, the block must come from the C allocator). Returns the new entry.
  TS_ZipEntry* addPlainEntry(const char* name, const unsigned char* bytes, int64_t n,
                             bool takeOwnership);
  // The same, the data taken to be raw deflate data.
  TS_ZipEntry* addCompressedEntry(const char* name, const unsigned char* bytes, int64_t n,
                                  bool takeOwnership);
  int32_t entryCount() const;
  // Null when out of range.
  TS_ZipEntry* entryAt(int32_t index) const;

private:
  TS_DataEntry* addEntry(const char* name, const unsigned char* bytes, int64_t n,
                         bool takeOwnership);

  TS_ZipEntry* head_ = nullptr;
  TS_ZipEntry* tail_ = nullptr;
};

} // namespace tessaryxml
