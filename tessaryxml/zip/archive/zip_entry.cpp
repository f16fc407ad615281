/*
 * Keeps an entry's bytes in one buffer, flagged as plain or deflated, and converts them whenever a
 * caller needs the other form. Writing is in two phases: writeLocal stores header and data, then
 * leaves the CRC, text flag, packed size and header offset in the entry's fields, and
 * centralRecord copies those fields into the directory record. The local entry therefore has to be
 * written before the central one. Both writers advance the caller's running archive offset, and a
 * stream or a buffer can be the target through the Destination helper.
 */
#include "tessaryxml/zip/archive/zip_entry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/atomic_file/atomic_file.h"
#include "tessaryxml/base/file_sys.h"
#include "tessaryxml/base/native_path.h"
#include "tessaryxml/zip/archive/extraction_path.h"
#include "tessaryxml/zip/deflate/deflate_processor.h"
#include "tessaryxml/zip/entrypath/zip_pipeline.h"
#include "tessaryxml/zip/pipeline/data_pipeline.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"
#include "tessaryxml/zip/settings/zip_settings.h"

namespace tessaryxml {
namespace {
// Relaxed order is enough because a serial number only has to be unique; no other data is
// published through it. The first entry gets 1.
std::atomic<int32_t> nextEntrySerial{1};
}

// ---- TS_ZipEntry

TS_ZipEntry::TS_ZipEntry()
    : serialNumber(nextEntrySerial.fetch_add(1, std::memory_order_relaxed)) {}

TS_ZipEntry::~TS_ZipEntry() = default;

// The bytes need no terminator. Null or a length below 1 leaves the name empty, which makes
// writeLocal and extractToFile fail and the central writers skip the entry.
void TS_ZipEntry::setName(const char* bytes, int32_t n) {
  name_.clear();
  if (bytes && n > 0) name_.appendBytes(bytes, n);
}

void TS_ZipEntry::setComment(const char* text) {
  comment_.reset();
  if (!text) return;
  const size_t n = std::strlen(text);
  // One extra byte keeps the terminator, so "abc" takes 4 bytes. When the allocation fails, the
  // entry simply has no comment.
  comment_.reset(static_cast<char*>(std::malloc(n + 1)));
  if (comment_) std::memcpy(comment_.get(), text, n + 1);
}

// ---- TS_DataEntry

struct TS_DataEntry::Destination {
  // One of the two is set by the caller. Each method tests stream first, so buffer is touched only
  // when stream is null and must then be valid.
  FILE* stream = nullptr;
  DataBuffer* buffer = nullptr;

  int64_t position() const {
    return stream ? static_cast<int64_t>(std::ftell(stream))
                  : static_cast<int64_t>(buffer->getSize());
  }
  bool write(const void* bytes, uint32_t n) {
    if (n == 0) return true;
    if (stream) return std::fwrite(bytes, 1, n, stream) == n;
    // The append counts as complete when the size it returns is exactly n more than before.
    const uint32_t before = buffer->getSize();
    return buffer->append(bytes, n) == before + n;
  }
  // Writes n bytes over earlier ones at the position.
  bool rewrite(int64_t at, const void* bytes, uint32_t n) {
    if (stream) {
      // The end is noted first and restored last, so that the next write continues after the data
      // and not in the middle of the header. A failing step stops the chain.
      const long end = std::ftell(stream);
      return end >= 0 && std::fseek(stream, static_cast<long>(at), SEEK_SET) == 0 &&
             std::fwrite(bytes, 1, n, stream) == n && std::fseek(stream, end, SEEK_SET) == 0;
    }
    // A rewrite never grows the buffer: the range must already lie within it. The sum is made in
    // 64 bits so that a large position cannot wrap round.
    if (at < 0 || static_cast<uint64_t>(at) + n > buffer->getSize() || !buffer->mutableData())
      return false;
    std::memcpy(buffer->mutableData() + at, bytes, n);
    return true;
  }
};

// A new entry is stamped with the current local time until setFileTime replaces it.
TS_DataEntry::TS_DataEntry() {
  fileTimeToDosDateTime(localFileTimeNow(), dosDate, dosTime);
}

void TS_DataEntry::advance(ProgressMonitor* progress) {
  if (progress) progress->advance(sizeForProgress(), nullptr);
}

uint32_t TS_DataEntry::sizeForProgress() {
  if (!compressed) return data.getSize();
  // Before the first successful inflate the plain size is only estimated at twice the deflated
  // one: 1000 held bytes count as 2000.
  return uncompressedSizeKnown ? uncompressedSizeFound : 2 * data.getSize();
}

// Replaces the data with plain bytes. A negative length, or one that does not fit 32 bits, is
// treated as 0 and leaves the entry empty. With takeOwnership the block must come from malloc,
// because it is released with free.
void TS_DataEntry::setData(const unsigned char* bytes, int64_t n, bool takeOwnership) {
  compressed = false;
  uncompressedSizeKnown = false;
  if (n < 0) n = 0;
  if (n > UINT32_MAX) n = 0;
  if (takeOwnership && bytes && n > 0) {
    data.clear();
    data.adopt(const_cast<unsigned char*>(bytes), static_cast<uint32_t>(n));
    return;
  }
  // Reached with ownership only when the length came to 0: the block will not be kept, so it is
  // freed here and the caller never has to.
  if (takeOwnership && bytes) std::free(const_cast<unsigned char*>(bytes));
  if (n == 0 || !bytes)
    data.clear();
  else
    data.setData(bytes, static_cast<uint32_t>(n));
}

// Null, or a length outside 1 to UINT32_MAX, changes nothing, not even the compressed flag.
void TS_DataEntry::appendData(const unsigned char* bytes, int64_t n) {
  if (!bytes || n <= 0 || n > UINT32_MAX) return;
  data.append(bytes, static_cast<uint32_t>(n));
  compressed = false;
}

uint32_t TS_DataEntry::compressedSize() {
  if (data.getSize() == 0) return 0;
  if (compressed || method == 0) return data.getSize();
  // A cached size counts only for the level it was measured at, and 0 means that nothing is
  // cached.
  if (cachedCompressedSize != 0 && cachedCompressedLevel == level) return cachedCompressedSize;
  // Deflate into nowhere, reading the entry's own block in place.
  MemoryDataSource source;
  source.setData(data.data(), data.getSize());
  DeflateProcessor stage;
  stage.level = level;
  stage.setBorrowedWorkBuffer(data.mutableData(), data.getSize());
  stage.setSource(&source);
  NullDataSink sink;
  stage.sink = &sink;
  DataPipeline pipeline;
  pipeline.addProcessor(&stage);
  // A failed run stores nothing in the cache, so the next call tries again.
  if (!pipeline.run()) return 0;
  cachedCompressedSize = static_cast<uint32_t>(stage.bytesOut);
  cachedCompressedLevel = level;
  return cachedCompressedSize;
}

// For deflated data of unknown size this inflates everything just to count it, so the first call
// can be costly. The count is then kept until the data is replaced.
uint32_t TS_DataEntry::uncompressedSize() {
  if (!compressed) return data.getSize();
  if (uncompressedSizeKnown) return uncompressedSizeFound;
  DataBuffer plain;
  PipelineHelp help;
  help.inflateLimit = inflateLimit;
  help.inflateMemoryToBuffer(data.data(), data.getSize(), plain);
  inflateLimitPassed = help.limitPassed;
  // A result of 0 is not remembered, and a later call inflates again.
  if (plain.getSize() > 0) {
    uncompressedSizeKnown = true;
    uncompressedSizeFound = plain.getSize();
  }
  return plain.getSize();
}

// Appends to out. Deflated data is copied as it stands, whatever the method; plain data goes
// through the pipeline, which compresses unless the method is 0.
bool TS_DataEntry::getCompressedData(DataBuffer& out) {
  if (data.getSize() == 0) return true;
  if (compressed) {
    const uint32_t before = out.getSize();
    return out.append(data.data(), data.getSize()) == before + data.getSize();
  }
  ZipPipeline path;
  path.log = log_;
  path.setSourceBytes(data.data(), data.getSize());
  path.compress = method != 0;
  path.destBuffer = &out;
  // The run reports a CRC and a binary flag, but they are dropped here; only writeLocal stores
  // them in the entry.
  uint32_t c = 0;
  bool binary = false;
  return path.run(c, binary);
}

bool TS_DataEntry::getUncompressedData(DataBuffer& out) {
  if (data.getSize() == 0) return true;
  const uint32_t before = out.getSize();
  if (!compressed) return out.append(data.data(), data.getSize()) == before + data.getSize();
  PipelineHelp help;
  help.log = log_;
  help.inflateLimit = inflateLimit;
  const bool inflated = help.inflateMemoryToBuffer(data.data(), data.getSize(), out);
  inflateLimitPassed = help.limitPassed;
  if (inflated) return true;
  // The caller's buffer keeps only what it held: no part of a stream that failed.
  out.setLength(before);
  return false;
}

bool TS_DataEntry::extractToFile(bool stripDirectory, LogBase* log, ProgressMonitor* progress) {
  StringBuffer path(name_);
  if (stripDirectory) path.stripDirectory();
  if (path.isEmpty()) {
    advance(progress);
    return false;
  }
  // The logged data_size is the size of the held data, which for a compressed entry is the
  // deflated size and not the plain one.
  auto logFailure = [&](const char* text, bool withSize) {
    if (!log) return;
    log->logError(text);
    log->logData("filename", path.getString());
    if (withSize) log->logDataInt("data_size", static_cast<int32_t>(data.getSize()));
  };
  // A hostile archive names files outside the folder it is extracted into: nothing is
  // written for such a name.
  if (!staysInsideFolder(path.getString(), ".")) {
    logFailure("Entry name leads outside the extraction folder", false);
    advance(progress);
    return false;
  }
  // The whole plain data first, then one safe write: data that is damaged or inflates past
  // the limit leaves an old file of that name as it was.
  DataBuffer inflated;
  // Points at whichever buffer has the plain bytes, so data that is already plain is not copied.
  const DataBuffer* plain = &data;
  if (compressed) {
    PipelineHelp help;
    help.log = log;
    help.inflateLimit = inflateLimit;
    const bool ok = help.inflateMemoryToBuffer(data.data(), data.getSize(), inflated);
    inflateLimitPassed = help.limitPassed;
    if (!ok) {
      logFailure("Failed to write data to file", true);
      advance(progress);
      return false;
    }
    plain = &inflated;
  }
  const std::string native = nativePath(path.getString());
  // The folders are made first, since the file is created inside them. For "a/b/c.txt" the last
  // slash is at 3 and "a/b" is created; "c.txt" has no slash and needs no folder.
  const size_t slash = native.rfind('/');
  const bool folders = slash == std::string::npos || slash == 0 ||
                       createDirectoryChain(native.substr(0, slash).c_str(), log) != 0;
  // When the folders cannot be made, a NotStarted result is made up without trying the write, so
  // this case shares the "Failed to create file" message below.
  const atomicfile::Result written =
      folders ? atomicfile::replace(native,
                                    std::string_view(reinterpret_cast<const char*>(plain->data()),
                                                     plain->getSize()))
              : atomicfile::Result{atomicfile::Result::NotStarted, 0};
  if (written) {
    if (progress && compressed) progress->advance(plain->getSize(), nullptr);
    return true;
  }
  if (written.stage == atomicfile::Result::NotStarted)
    logFailure("Failed to create file", false);
  else
    logFailure("Failed to write data to file", true);
  advance(progress);
  return false;
}

// The header goes out first with provisional values, then the data, and then the header is
// overwritten in place, because CRC and packed size are known only after the run. A stream must
// therefore be seekable. On failure offset is not moved, though bytes already written stay in the
// destination.
bool TS_DataEntry::writeLocal(Destination& dest, uint32_t& offset, ProgressMonitor* progress) {
  DataBuffer plain;
  // Inflating needs a second buffer because data is the source. Afterwards the entry stays plain
  // for good, even if it held deflated data before.
  if (!getUncompressedData(plain)) return false;
  data.takeFrom(plain);
  compressed = false;
  uncompressedSizeKnown = false;
  // Encryption with an algorithm overrides the entry's own settings: it is always deflated, at
  // level 6.
  if (zipEncryptAlgorithm != 0) {
    level = 6;
    method = 8;
  }
  if (name_.isEmpty()) {
    advance(progress);
    return false;
  }
  // An empty entry is declared as stored, gets no AES field and skips the pipeline.
  const bool hasData = data.getSize() > 0;
  const bool aesField = zipEncryptAlgorithm != 0 && hasData;
  LocalHeaderFields h;
  // The general-purpose flag promises the traditional encryption header, which only the
  // traditional protection writes.
  h.flags = zipPasswordProtect && zipEncryptAlgorithm == 0 ? 1 : 0;
  h.method = static_cast<uint16_t>(hasData ? method : 0);
  h.dosTime = dosTime;
  h.dosDate = dosDate;
  h.crc = crc;
  h.compressedSize = h.uncompressedSize = data.getSize();
  h.nameLength = static_cast<uint16_t>(name_.getSize());
  h.extraLength = static_cast<uint16_t>(aesField ? kAesExtraFieldSize : 0);
  // The offset counts bytes in the archive, while headerAt below is the place in the destination.
  // They differ when the destination already held other bytes.
  localHeaderOffset = centralHeaderOffset = offset;

  const int64_t headerAt = dest.position();
  unsigned char header[kLocalHeaderSize];
  encodeLocalHeader(h, header);
  // Zeros hold the field's 20 bytes open, so the data that follows already lands in its final
  // place.
  unsigned char aes[kAesExtraFieldSize] = {};
  if (headerAt < 0 || !dest.write(header, kLocalHeaderSize) ||
      !dest.write(name_.getString(), static_cast<uint32_t>(name_.getSize())) ||
      (aesField && !dest.write(aes, kAesExtraFieldSize)))
    return false;

  uint32_t c = 0;
  bool binary = false;
  uint64_t written = 0;
  if (hasData) {
    ZipPipeline path;
    path.log = log_;
    path.progress = progress;
    path.passwordProtect = zipPasswordProtect;
    path.aesEncrypt = zipEncryptAlgorithm != 0;
    path.encryptAlgorithm = zipEncryptAlgorithm;
    path.encryptKeyBits = zipEncryptKeyBits;
    path.encryptPassword.assign(zipPasswordText());
    path.compress = method != 0;
    path.setSourceBytes(data.data(), data.getSize());
    path.destIsFile = dest.stream != nullptr;
    path.destStream = dest.stream;
    path.destBuffer = dest.buffer;
    if (!path.run(c, binary)) return false;
    written = path.compressedSize;
  }
  // With no data the run is skipped, so the CRC is 0 and the entry is marked as text.
  crc = c;
  textFlag = binary ? 0 : 1;
  cachedCompressedSize = static_cast<uint32_t>(written);
  cachedCompressedLevel = level;
  // Changed in the entry itself, so the central record also says stored.
  if (!hasData) method = 0;

  h.method = static_cast<uint16_t>(method);
  h.crc = crc;
  h.compressedSize = static_cast<uint32_t>(written);
  encodeLocalHeader(h, header);
  if (!dest.rewrite(headerAt, header, kLocalHeaderSize)) return false;
  if (aesField) {
    encodeAesExtraField(zipEncryptAlgorithm, zipEncryptKeyBits, aes);
    // The field follows the name: with a 5-byte name it starts 30 + 5 = 35 bytes after the
    // header's start.
    if (!dest.rewrite(headerAt + kLocalHeaderSize + name_.getSize(), aes, kAesExtraFieldSize))
      return false;
  }
  // A 5-byte name and 100 packed bytes move the offset by 135, or by 155 with the AES field.
  offset += static_cast<uint32_t>(kLocalHeaderSize + name_.getSize() + h.extraLength + written);
  return true;
}

bool TS_DataEntry::writeLocalEntry(FILE* stream, uint32_t& offset, ProgressMonitor* progress) {
  if (!stream) return false;
  Destination dest;
  dest.stream = stream;
  return writeLocal(dest, offset, progress);
}

bool TS_DataEntry::writeLocalEntryToBuffer(DataBuffer& out, uint32_t& offset,
                                           ProgressMonitor* progress) {
  Destination dest;
  dest.buffer = &out;
  return writeLocal(dest, offset, progress);
}

// Relies on the CRC, text flag, packed size and offset that writeLocal left behind.
bool TS_DataEntry::centralRecord(unsigned char out[kCentralRecordSize]) {
  const bool hasData = data.getSize() > 0;
  CentralRecordFields r;
  // A name with a byte from 0x80 to 0x9F gets 20, whose high byte, the host system in a zip
  // record, is 0; the default 0x0B14 has 0x0B there. The low byte is 20 either way.
  if (std::strcmp(zipNameCodePage(name_.getString(), name_.getSize()), "cp850") == 0)
    r.versionMadeBy = 20;
  const uint32_t plainSize = uncompressedSize();
  r.flags =
      zipPasswordProtect && zipEncryptAlgorithm == 0 && !isPreEncrypted() && plainSize != 0 ? 1 : 0;
  r.method = static_cast<uint16_t>(hasData ? method : 0);
  r.dosTime = dosTime;
  r.dosDate = dosDate;
  r.crc = crc;
  if (compressed) {
    r.compressedSize = method == 8 ? data.getSize() : plainSize;
    r.uncompressedSize = plainSize;
  } else {
    // The buffer holds plain bytes here, so the deflated size can come only from the cache.
    r.compressedSize = method == 8 ? cachedCompressedSize : data.getSize();
    r.uncompressedSize = data.getSize();
  }
  r.nameLength = static_cast<uint16_t>(name_.getSize());
  r.commentLength = static_cast<uint16_t>(comment_ ? std::strlen(comment_.get()) : 0);
  r.internalAttributes = textFlag;
  r.localHeaderOffset = centralHeaderOffset;
  encodeCentralRecord(r, out);
  return true;
}

// An unnamed entry is skipped and still counts as success, as it has no local entry either.
bool TS_DataEntry::writeCentralEntry(FILE* stream, uint32_t& offset) {
  if (name_.isEmpty()) return true;
  if (!stream) return false;
  unsigned char record[kCentralRecordSize];
  centralRecord(record);
  const uint32_t commentLength = comment_ ? static_cast<uint32_t>(std::strlen(comment_.get())) : 0;
  std::fwrite(record, 1, kCentralRecordSize, stream);
  std::fwrite(name_.getString(), 1, static_cast<size_t>(name_.getSize()), stream);
  if (commentLength) std::fwrite(comment_.get(), 1, commentLength, stream);
  offset += kCentralRecordSize + static_cast<uint32_t>(name_.getSize()) + commentLength;
  // The stream's error flag is sticky, so one test covers all the writes above; an error left from
  // earlier also gives false.
  return !std::ferror(stream);
}

void TS_DataEntry::writeCentralEntryToBuffer(DataBuffer& out, uint32_t& offset) {
  if (name_.isEmpty()) return;
  unsigned char record[kCentralRecordSize];
  centralRecord(record);
  const uint32_t commentLength = comment_ ? static_cast<uint32_t>(std::strlen(comment_.get())) : 0;
  // Record, name and comment must follow each other in this order. There is no extra field here,
  // even for an entry with an AES field in its local header.
  out.append(record, kCentralRecordSize);
  out.append(name_.getString(), static_cast<uint32_t>(name_.getSize()));
  if (commentLength) out.append(comment_.get(), commentLength);
  offset += kCentralRecordSize + static_cast<uint32_t>(name_.getSize()) + commentLength;
}

} // namespace tessaryxml
