#include "tessaryxml/zip/entrypath/zip_pipeline.h"

#include "tessaryxml/xml/file_sys.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"
#include "tessaryxml/zip/settings/zip_settings.h"
#include "tessaryxml/zip/traditional/pwd_protect.h"

namespace tessaryxml {

ZipPipeline::~ZipPipeline() { dropTempSource(); }

void ZipPipeline::setSourceBytes(const unsigned char* bytes, uint32_t n) {
  sourceBytes_ = bytes;
  sourceLength_ = bytes ? n : 0;
  sourceIsFile = false;
}

void ZipPipeline::logError(const char* text) {
  if (log) log->logError(text);
}

bool ZipPipeline::makeTempPath(const char* wanted, StringBuffer& out) {
  if (tempDir.isEmpty()) return FileSys::getTempFilePath(wanted, out);
  return FileSys::makeUniqueFilePath(wanted, tempDir.getString(), out);
}

void ZipPipeline::dropTempSource() {
  if (sourceIsTemp_) FileSys::deleteFile(sourceFileName.getString(), nullptr);
  sourceIsTemp_ = false;
}

void ZipPipeline::adoptTempSource(const StringBuffer& path) {
  dropTempSource();
  sourceFileName.assign(path);
  sourceIsFile = true;
  sourceIsTemp_ = true;
}

bool ZipPipeline::run(uint32_t& crc, bool& binary) {
  bool ok = false;
  if (aesDecrypt || aesEncrypt) {
    logError("AES-style zip encryption is not available in this build");
  } else if (!passwordDecode || passwordDecodeStep()) {
    if (inputCompressed && !compress)
      ok = moveBytes(Move::Inflate, crc, binary);
    else if (!inputCompressed && compress)
      ok = moveBytes(Move::Deflate, crc, binary);
    else
      ok = moveBytes(Move::Store, crc, binary);
  }
  dropTempSource();
  return ok;
}

bool ZipPipeline::passwordDecodeStep() {
  if (sourceIsFile) {
    logError("Source is password-protected, but not in memory");
    return false;
  }
  if (!sourceBytes_ || sourceLength_ < PwdProtect::kHeaderSize) {
    logError("Source is password-protected, but less than 12 bytes");
    return false;
  }
  PwdProtect pwd;
  pwd.setPassword(decryptPassword.getString());
  pwd.initKeys();
  if (!pwd.checkHeader(sourceBytes_, crcForCheck, dosTimeForCheck, hasDataDescriptor)) {
    logError("Password incorrect for password-protected Zip");
    return false;
  }
  StringBuffer temp;
  makeTempPath("tsZ.dat", temp);
  FileStream out = openFileWithFallback(temp.getString(), "wb");
  if (!out) {
    if (log) log->logData("tempFilename", temp.getString());
    logError("Failed to open temp file");
    return false;
  }
  PipelineHelp help;
  help.log = log;
  help.progress = progress;
  bool ok = help.decodeMemoryToFile(sourceBytes_ + PwdProtect::kHeaderSize,
                                    sourceLength_ - PwdProtect::kHeaderSize, pwd, out.get());
  ok = std::fclose(out.release()) == 0 && ok;
  if (!ok) {
    FileSys::deleteFile(temp.getString(), nullptr);
    logError("Failed to password-decode data");
    return false;
  }
  adoptTempSource(temp);
  return true;
}

bool ZipPipeline::moveBytes(Move how, uint32_t& crc, bool& binary) {
  FileStream ownedDest;
  FILE* dest = nullptr;
  if (destIsFile) {
    dest = destStream;
    if (!dest) {
      ownedDest = openFileWithFallback(destFileName.getString(), "wb");
      if (!ownedDest) {
        if (log) log->logData("filename", destFileName.getString());
        logError("Failed to open file for writing");
        return false;
      }
      dest = ownedDest.get();
    }
  } else if (!destBuffer) {
    logError(how == Move::Inflate ? "Data buffer object missing when trying to inflate into memory"
                                  : "Data buffer object missing when trying to stream into memory");
    return false;
  }

  FileStream source;
  if (sourceIsFile && how != Move::Inflate) {
    source = openFileWithFallback(sourceFileName.getString(), "rb");
    if (!source) {
      if (log) log->logData("filename", sourceFileName.getString());
      logError("Failed to open file for reading");
      return false;
    }
  }

  PipelineHelp help;
  help.log = log;
  help.progress = progress;
  bool ok = false;
  try {
    ok = moveOpened(how, source.get(), dest, help, crc, binary);
  } catch (...) {
    if (how == Move::Inflate) {
      logError("Unexpected error in Zip pipeline while inflating");
      if (log) {
        log->logDataInt("sourceIsFile", sourceIsFile ? 1 : 0);
        log->logDataInt("destIsFile", destIsFile ? 1 : 0);
      }
    }
    ok = false;
  }
  // A file this pipeline created is complete only once it is closed without error.
  if (ownedDest) ok = std::fclose(ownedDest.release()) == 0 && ok;
  return ok;
}

bool ZipPipeline::moveOpened(Move how, FILE* source, FILE* dest, PipelineHelp& help,
                             uint32_t& crc, bool& binary) {
  if (how == Move::Inflate) {
    if (sourceIsFile)
      return dest ? help.inflateFileToFile(sourceFileName.getString(), dest)
                  : help.inflateFileToBuffer(sourceFileName.getString(), *destBuffer);
    return dest ? help.inflateMemoryToFile(sourceBytes_, sourceLength_, dest)
                : help.inflateMemoryToBuffer(sourceBytes_, sourceLength_, *destBuffer);
  }
  if (how == Move::Store) {
    StoreOutcome o;
    bool ok;
    if (source)
      ok = dest ? help.storeFileToFile(source, dest, o) : help.storeFileToBuffer(source, *destBuffer, o);
    else
      ok = dest ? help.storeMemoryToFile(sourceBytes_, sourceLength_, dest, o)
                : help.storeMemoryToBuffer(sourceBytes_, sourceLength_, *destBuffer, o);
    crc = o.crc;
    binary = o.binary;
    uncompressedSize = compressedSize = source ? o.byteCount : sourceLength_;
    return ok;
  }
  if (passwordProtect) return deflateProtected(source, dest, help, crc, binary);
  return deflateInto(source, dest, help, crc, binary);
}

bool ZipPipeline::deflateInto(FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc,
                              bool& binary) {
  DeflateOutcome o;
  bool ok;
  if (source)
    ok = dest ? help.deflateFileToFile(source, dest, o) : help.deflateFileToBuffer(source, *destBuffer, o);
  else
    ok = dest ? help.deflateMemoryToFile(sourceBytes_, sourceLength_, dest, o)
              : help.deflateMemoryToBuffer(sourceBytes_, sourceLength_, *destBuffer, o);
  crc = o.crc;
  binary = o.binary;
  uncompressedSize = o.uncompressedSize;
  compressedSize = o.compressedSize;
  return ok;
}

bool ZipPipeline::deflateProtected(FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc,
                                   bool& binary) {
  // First pass: the CRC of the plain data, which the encryption header carries.
  uint32_t firstCrc = 0;
  if (source) {
    const long start = std::ftell(source);
    const bool counted = help.countOnlyDeflateFile(source, firstCrc);
    std::clearerr(source);
    if (!counted || start < 0 || std::fseek(source, start, SEEK_SET) != 0) {
      logError("Failed to deflate to find CRC for password-protected Zip");
      return false;
    }
  } else if (!help.countOnlyDeflateMemory(sourceBytes_, sourceLength_, firstCrc)) {
    logError("Failed to deflate from memory to find CRC for password-protected Zip");
    return false;
  }
  zipFirstPassCrc = firstCrc;
  return deflateInto(source, dest, help, crc, binary);
}

} // namespace tessaryxml
