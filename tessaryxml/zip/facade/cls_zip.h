#pragma once

// The objects through which the XML object's members use the zip layer: ClsZip, an archive
// held in memory to which entries are added from plain or raw deflate bytes, and
// ClsZipEntry, a caller's handle on one entry that gives its data compressed or plain. A
// handle watches its entry through the lifetime links, so one that outlives its archive
// answers "Object not initialized" instead of touching a destroyed entry. Every object keeps
// its own log (ClsBase), into which each member writes its context, data items and errors.

#include <cstdint>
#include <memory>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/zip/archive/build_zip.h"
#include "tessaryxml/zip/cipher/cls_base.h"
#include "tessaryxml/zip/links/subject_observer.h"

namespace tessaryxml {

class ClsZipEntry;

class ClsZip : public ClsBase {
public:
  ClsZip();
  // Destroys the entries; handles still held learn it through their links.
  ~ClsZip() override;

  // A new handle owned by the caller, or null. The bytes and the name are copied.
  ClsZipEntry* AppendData(const char* name, const unsigned char* bytes, int32_t n);
  // The buffer holds raw deflate data.
  ClsZipEntry* AppendCompressed(const char* name, const DataBuffer& data);
  ClsZipEntry* GetEntryByIndex(int32_t index);

private:
  ClsZipEntry* append(const char* name, const unsigned char* bytes, int32_t n, bool compressed,
                      const char* exceptionText);

  std::unique_ptr<TS_BuildZip> zip_;
};

class ClsZipEntry : public ClsBase, public Observer {
public:
  // With an entry, the handle watches it and lends it its log.
  explicit ClsZipEntry(TS_ZipEntry* entry);
  // The entry no longer logs into this handle.
  ~ClsZipEntry() override;

  // Appends the entry's plain bytes, unless they would be more than the inflate limit.
  bool Inflate(DataBuffer& out);
  // Appends the entry's raw deflate bytes.
  bool Copy(DataBuffer& out);

  void subjectGone(int32_t) override { entry_ = nullptr; }

  // The most bytes one Inflate may append; kDefaultInflateLimit unless set.
  void setInflateLimit(uint64_t limit) { inflateLimit_ = limit; }
  // Whether the last Inflate failed because the entry holds more than that.
  bool inflateLimitPassed() const { return inflateLimitPassed_; }

private:
  TS_ZipEntry* entry_;
  uint64_t inflateLimit_ = kDefaultInflateLimit;
  bool inflateLimitPassed_ = false;
};

} // namespace tessaryxml
