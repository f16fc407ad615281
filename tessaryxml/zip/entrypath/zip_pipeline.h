#pragma once

// ZipPipeline: carries the data of one zip entry from its source (bytes in memory or a file)
// to its destination (an open FILE stream, a file to create, or a DataBuffer), deflating,
// inflating, storing or passing compressed data through as its settings say, and removing or
// adding protection on the way: traditional zip encryption, or AES-style encryption with a
// cipher chosen by number (encryptBytes and friends). Intermediate results go through
// temporary files, all deleted before run returns.
//
// An AES-style entry holds deflate(encrypt(deflate(plain))): the data is deflated, the
// deflate data encrypted, and the ciphertext (two layers of block padding, see
// cipher_by_number.h) deflated again so that the entry's data is deflate data like any
// other. Removing the protection runs the same steps backwards: inflate, decrypt, inflate.

#include <cstdint>
#include <cstdio>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/progress_monitor.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"

namespace tessaryxml {

class ZipPipeline {
public:
  ZipPipeline() = default;
  ZipPipeline(const ZipPipeline&) = delete;
  ZipPipeline& operator=(const ZipPipeline&) = delete;
  virtual ~ZipPipeline();

  // Borrowed, without a copy.
  void setSourceBytes(const unsigned char* bytes, uint32_t n);
  // True on success; the CRC and the text/binary result come from the deflate and store
  // paths, the sizes stay in the pipeline.
  bool run(uint32_t& crc, bool& binary);

  bool sourceIsFile = false;
  bool destIsFile = false;
  bool passwordDecode = false;
  bool passwordProtect = false;
  int32_t decryptAlgorithm = 0, decryptKeyBits = 0;
  int32_t encryptAlgorithm = 0, encryptKeyBits = 0;
  StringBuffer decryptPassword;
  StringBuffer encryptPassword;
  bool inputCompressed = false;
  bool compress = false;
  bool aesDecrypt = false;
  bool aesEncrypt = false;
  StringBuffer sourceFileName;
  FILE* destStream = nullptr;       // borrowed, not closed
  StringBuffer destFileName;        // opened "wb" and closed here when no stream is given
  DataBuffer* destBuffer = nullptr; // borrowed
  uint32_t crcForCheck = 0;
  uint32_t dosTimeForCheck = 0;
  bool hasDataDescriptor = false;
  uint64_t uncompressedSize = 0;
  uint64_t compressedSize = 0;
  LogBase* log = nullptr;
  ProgressMonitor* progress = nullptr;
  StringBuffer tempDir;
  // The most bytes each inflate step may give.
  uint64_t inflateLimit = kDefaultInflateLimit;

private:
  enum class Move { Deflate, Store, Inflate };

  bool aesDecryptStep();
  bool passwordDecodeStep();
  // Replaces the source by its AES-style encryption under the encrypt settings.
  bool aesEncryptSource();
  // Deflates the source into the temporary "tsZ.dat", which becomes the source.
  bool deflateSourceToTemp();
  bool makeTempPath(const char* wanted, StringBuffer& out);
  void adoptTempSource(const StringBuffer& path);
  void dropTempSource();
  bool moveBytes(Move how, uint32_t& crc, bool& binary);
  bool moveOpened(Move how, FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc,
                  bool& binary);
  bool deflateInto(FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc, bool& binary);
  bool deflateProtected(FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc, bool& binary);
  void logError(const char* text);
  // The ready-made pipelines with this pipeline's log and progress.
  PipelineHelp helper() const;

  const unsigned char* sourceBytes_ = nullptr;
  uint32_t sourceLength_ = 0;
  // The source bytes when a step produced them (the encryption of a memory source).
  DataBuffer ownedSource_;
  bool sourceIsTemp_ = false;
};

} // namespace tessaryxml
