#pragma once

// TS_ZipEntry: one entry of an in-memory zip archive (name, comment, method, level, DOS date
// and time, CRC, sizes, header offsets, text flag), and TS_DataEntry, the entry whose data
// is held in a DataBuffer either plain or as raw deflate data. An entry gives its data either
// way, extracts itself to a file, and writes its local file header with its data and its
// central directory record to a FILE stream or a DataBuffer.

#include <cstdint>
#include <cstdio>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/progress_monitor.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/base/tessary_object.h"
#include "tessaryxml/zip/archive/zip_records.h"
#include "tessaryxml/zip/links/subject_observer.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"

namespace tessaryxml {

class TS_ZipEntry : public Subject {
public:
  TS_ZipEntry();
  ~TS_ZipEntry() override;

  virtual bool writeLocalEntry(FILE* stream, uint32_t& offset, ProgressMonitor* progress) = 0;
  virtual bool writeCentralEntry(FILE* stream, uint32_t& offset) = 0;
  virtual bool writeLocalEntryToBuffer(DataBuffer&, uint32_t&, ProgressMonitor*) { return true; }
  virtual void writeCentralEntryToBuffer(DataBuffer&, uint32_t&) {}
  virtual uint32_t compressedSize() = 0;
  virtual uint32_t uncompressedSize() = 0;
  // Both append to the buffer.
  virtual bool getCompressedData(DataBuffer& out) = 0;
  virtual bool getUncompressedData(DataBuffer& out) = 0;
  // Writes the plain bytes to the file the entry names below the current folder. A name
  // that leads outside it (absolute, a drive, a ".." part, a link out) is refused with a
  // message and nothing is written.
  virtual bool extractToFile(bool stripDirectory, LogBase* log, ProgressMonitor* progress) = 0;
  virtual void setData(const unsigned char* bytes, int64_t n, bool takeOwnership) = 0;
  virtual void appendData(const unsigned char* bytes, int64_t n) = 0;
  virtual void getFileTime(FILETIME& out) { out = localFileTimeNow(); }
  virtual void setFileTime(const FILETIME&) {}
  // True for an entry whose data is already encrypted by other means; the central record
  // then never marks it encrypted.
  virtual bool isPreEncrypted() { return false; }
  virtual uint32_t sizeForProgress() { return 10; }

  void setName(const char* bytes, int32_t n);
  const StringBuffer& name() const { return name_; }
  void setComment(const char* text);
  const char* comment() const { return comment_.get(); }
  void setLog(LogBase* log) { log_ = log; }

  TS_ZipEntry* next = nullptr; // the archive's list link
  int32_t method = 8;
  int32_t level = 6;
  int32_t serialNumber;
  uint32_t localHeaderOffset = 0;
  uint32_t crc = 0;
  uint32_t cachedCompressedSize = 0;
  int32_t cachedCompressedLevel = 6;
  uint32_t centralHeaderOffset = 0;
  uint16_t textFlag = 0;
  // The most bytes one inflate of the entry's data may give, and whether the last inflate
  // failed because its output would have passed that.
  uint64_t inflateLimit = kDefaultInflateLimit;
  bool inflateLimitPassed = false;

protected:
  StringBuffer name_;
  CharBlock comment_;
  LogBase* log_ = nullptr;
};

class TS_DataEntry : public TS_ZipEntry {
public:
  TS_DataEntry();
  ~TS_DataEntry() override = default;

  bool writeLocalEntry(FILE* stream, uint32_t& offset, ProgressMonitor* progress) override;
  bool writeCentralEntry(FILE* stream, uint32_t& offset) override;
  bool writeLocalEntryToBuffer(DataBuffer& out, uint32_t& offset,
                               ProgressMonitor* progress) override;
  void writeCentralEntryToBuffer(DataBuffer& out, uint32_t& offset) override;
  uint32_t compressedSize() override;
  uint32_t uncompressedSize() override;
  bool getCompressedData(DataBuffer& out) override;
  bool getUncompressedData(DataBuffer& out) override;
  bool extractToFile(bool stripDirectory, LogBase* log, ProgressMonitor* progress) override;
  void setData(const unsigned char* bytes, int64_t n, bool takeOwnership) override;
  void appendData(const unsigned char* bytes, int64_t n) override;
  void getFileTime(FILETIME& out) override { out = dosDateTimeToFileTime(dosDate, dosTime); }
  void setFileTime(const FILETIME& ft) override { fileTimeToDosDateTime(ft, dosDate, dosTime); }
  uint32_t sizeForProgress() override;

  // The data is raw deflate data.
  bool compressed = false;
  bool uncompressedSizeKnown = false;
  uint32_t uncompressedSizeFound = 0;
  DataBuffer data;
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;

private:
  // Where a local entry goes: a FILE stream or the end of a DataBuffer.
  struct Destination;
  bool writeLocal(Destination& dest, uint32_t& offset, ProgressMonitor* progress);
  bool centralRecord(unsigned char out[kCentralRecordSize]);
  void advance(ProgressMonitor* progress);
};

} // namespace tessaryxml
