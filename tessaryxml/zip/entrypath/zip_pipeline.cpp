/*
 * Runs a chain of steps that each replace the current source, then one final move that carries the
 * last source to the destination. Steps that take protection off come first, and the compression
 * and encryption flags choose the rest. They share the source state: a file name, or a pointer
 * with a length. A step that wrote a temporary file hands it on through adoptTempSource, which
 * deletes the one before it. The coding itself is left to PipelineHelp. Run deletes the last
 * temporary file but leaves its name in sourceFileName, so the source must be set again before
 * another run.
 */
#include "tessaryxml/zip/entrypath/zip_pipeline.h"

#include "tessaryxml/base/file_sys.h"
#include "tessaryxml/zip/cipher/cipher_by_number.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"
#include "tessaryxml/zip/settings/zip_settings.h"
#include "tessaryxml/zip/traditional/pwd_protect.h"

namespace tessaryxml {
namespace {

// Runs write on a new file at the path; false, and the file deleted, when it could not be
// made, written or closed. An exception in write counts as a failure without a message.
template <class Write> bool writeTempFile(const StringBuffer& path, Write write) {
  FileStream out = openFileWithFallback(path.getString(), "wb");
  if (!out) return false;
  bool ok = false;
  try {
    ok = write(out.get());
  } catch (...) {
    ok = false;
  }
  // The close comes first in the expression so that it happens even after a failed write, and a
  // close that cannot flush the last bytes turns success into failure. Releasing the stream keeps
  // its owner from closing it a second time.
  ok = std::fclose(out.release()) == 0 && ok;
  if (!ok) FileSys::deleteFile(path.getString(), nullptr);
  return ok;
}

} // namespace

// Needed when an exception leaves run before its own cleanup; after a normal return the flag is
// already clear and nothing happens here.
ZipPipeline::~ZipPipeline() {
  dropTempSource();
}

// Null bytes count as an empty source whatever n says. The call also switches the source to
// memory, so a caller who wants a file must set sourceIsFile afterwards. The bytes must stay valid
// until run returns.
void ZipPipeline::setSourceBytes(const unsigned char* bytes, uint32_t n) {
  sourceBytes_ = bytes;
  sourceLength_ = bytes ? n : 0;
  sourceIsFile = false;
}

// Each step gets a fresh helper, so the inflate limit is not shared out between steps: reading an
// AES-style entry inflates twice, and each of the two may give up to the full limit.
PipelineHelp ZipPipeline::helper() const {
  PipelineHelp help;
  help.log = log;
  help.progress = progress;
  help.inflateLimit = inflateLimit;
  return help;
}

void ZipPipeline::logError(const char* text) {
  if (log) log->logError(text);
}

// An empty tempDir leaves the choice of directory to FileSys; otherwise the file is placed in
// tempDir.
bool ZipPipeline::makeTempPath(const char* wanted, StringBuffer& out) {
  if (tempDir.isEmpty()) return FileSys::getTempFilePath(wanted, out);
  return FileSys::makeUniqueFilePath(wanted, tempDir.getString(), out);
}

// Deletes the source file only if a step here made it, so a file named by the caller is left
// alone. Clearing the flag makes a repeated call harmless.
void ZipPipeline::dropTempSource() {
  if (sourceIsTemp_) FileSys::deleteFile(sourceFileName.getString(), nullptr);
  sourceIsTemp_ = false;
}

// Takes over the deletion of the file at path. The old temporary file must go first, because its
// name is known only from sourceFileName, which the next line overwrites.
void ZipPipeline::adoptTempSource(const StringBuffer& path) {
  dropTempSource();
  sourceFileName.assign(path);
  sourceIsFile = true;
  sourceIsTemp_ = true;
}

// A failed step stops the chain through the short-circuit operators, yet the cleanup at the end
// still runs. For example, aesDecrypt and inputCompressed without compress give inflate, decrypt,
// inflate. The inflate move leaves crc, binary and both sizes as they were.
bool ZipPipeline::run(uint32_t& crc, bool& binary) {
  bool ok = (!aesDecrypt || aesDecryptStep()) && (!passwordDecode || passwordDecodeStep());
  if (ok) {
    if (inputCompressed && !compress) {
      ok = moveBytes(Move::Inflate, crc, binary);
    } else if (inputCompressed) {
      // The input is deflate data already, so it is encrypted as it stands and only the outer
      // deflate is added. Without AES the bytes are copied unchanged, and both sizes become the
      // length of the compressed data.
      ok = aesEncrypt ? aesEncryptSource() && moveBytes(Move::Deflate, crc, binary)
                      : moveBytes(Move::Store, crc, binary);
    } else if (compress) {
      // With AES the traditional protection is not applied: the deflate stage leaves it off
      // while an AES-style algorithm is set.
      ok = aesEncrypt ? deflateSourceToTemp() && aesEncryptSource() &&
                            moveBytes(Move::Deflate, crc, binary)
                      : moveBytes(Move::Deflate, crc, binary);
    } else {
      ok = (!aesEncrypt || aesEncryptSource()) && moveBytes(Move::Store, crc, binary);
    }
  }
  dropTempSource();
  return ok;
}

// Undoes the two outer layers and leaves the decrypted file as the source; if that is still
// deflate data, run inflates it in the final move.
bool ZipPipeline::aesDecryptStep() {
  StringBuffer inflated;
  makeTempPath("tsZ.dat", inflated);
  const bool ok = writeTempFile(inflated, [&](FILE* out) {
    PipelineHelp help = helper();
    return sourceIsFile ? help.inflateFileToFile(sourceFileName.getString(), out)
                        : help.inflateMemoryToFile(sourceBytes_, sourceLength_, out);
  });
  if (!ok) {
    logError("Failed to inflate to temp for AES decryption");
    return false;
  }
  // Adopted before decryption so that the inflated file is deleted on either outcome: by the next
  // adoption on success, or by run's cleanup on failure.
  adoptTempSource(inflated);

  StringBuffer decrypted;
  makeTempPath("tsFile.dat", decrypted);
  if (!decryptFile(decryptAlgorithm, decryptKeyBits, decryptPassword.getString(),
                   sourceFileName.getString(), decrypted.getString(), log)) {
    // The decrypted file is not yet adopted, so no later cleanup would know of it.
    FileSys::deleteFile(decrypted.getString(), nullptr);
    logError("Failed to AES decrypt file");
    if (log) log->logData("encryptedFile", sourceFileName.getString());
    return false;
  }
  adoptTempSource(decrypted);
  return true;
}

// A file source is encrypted into a new temporary file, a memory source into a buffer. After
// deflateSourceToTemp the source is a file, so that path takes the first branch.
bool ZipPipeline::aesEncryptSource() {
  if (sourceIsFile) {
    StringBuffer encrypted;
    makeTempPath("tsAes.dat", encrypted);
    if (!encryptFile(encryptAlgorithm, encryptKeyBits, encryptPassword.getString(),
                     sourceFileName.getString(), encrypted.getString(), log)) {
      FileSys::deleteFile(encrypted.getString(), nullptr);
      logError("Failed to AES encrypt source file data");
      return false;
    }
    adoptTempSource(encrypted);
    return true;
  }
  DataBuffer sealed;
  if (!encryptBytes(encryptAlgorithm, encryptKeyBits, encryptPassword.getString(), sourceBytes_,
                    sourceLength_, sealed)) {
    logError("Failed to AES encrypt source data");
    return false;
  }
  // The source pointer now leads into ownedSource_, which must not change until the final move has
  // read it. The caller's bytes are no longer used.
  ownedSource_.takeFrom(sealed);
  sourceBytes_ = ownedSource_.data();
  sourceLength_ = ownedSource_.getSize();
  return true;
}

bool ZipPipeline::deflateSourceToTemp() {
  FileStream source;
  if (sourceIsFile) {
    source = openFileWithFallback(sourceFileName.getString(), "rb");
    if (!source) {
      logError("Failed to open file for reading");
      if (log) log->logData("filename", sourceFileName.getString());
      return false;
    }
  }
  StringBuffer deflated;
  makeTempPath("tsZ.dat", deflated);
  const bool ok = writeTempFile(deflated, [&](FILE* out) {
    PipelineHelp help = helper();
    // This outcome is dropped on purpose: the CRC and sizes that run reports come from the final
    // move, whose input is the ciphertext.
    DeflateOutcome o;
    return source ? help.deflateFileToFile(source.get(), out, o)
                  : help.deflateMemoryToFile(sourceBytes_, sourceLength_, out, o);
  });
  // The input is closed before the adoption, which may delete that very file when an earlier step
  // made it.
  source.reset();
  if (ok) adoptTempSource(deflated);
  return ok;
}

// Works on memory only. Since aesDecryptStep leaves a file as the source, a run with both
// aesDecrypt and passwordDecode set fails here.
bool ZipPipeline::passwordDecodeStep() {
  if (sourceIsFile) {
    logError("Source is password-protected, but not in memory");
    return false;
  }
  // This check also keeps the subtraction below from wrapping around: a source of exactly the
  // header size leaves 0 bytes to decode.
  if (!sourceBytes_ || sourceLength_ < PwdProtect::kHeaderSize) {
    logError("Source is password-protected, but less than 12 bytes");
    return false;
  }
  // The cipher's keys change with every byte, so the order matters: password, initial keys,
  // header, then the data with the same object.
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
  PipelineHelp help = helper();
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

// Opens whatever the move needs, runs it and closes what was opened. A given destStream takes
// precedence over destFileName and stays open for its owner.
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
  // The inflate helpers take a file by name, so only the other moves need an open stream here.
  if (sourceIsFile && how != Move::Inflate) {
    source = openFileWithFallback(sourceFileName.getString(), "rb");
    if (!source) {
      if (log) log->logData("filename", sourceFileName.getString());
      logError("Failed to open file for reading");
      return false;
    }
  }

  PipelineHelp help = helper();
  bool ok = false;
  try {
    // An exception from the helpers becomes a plain false, so the close below is still reached;
    // only the inflate case logs it.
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

// Picks the helper for each pairing of ends. A null dest means destBuffer, which moveBytes has
// checked. Except when inflating, a null source means the bytes in memory, as a file that failed
// to open never gets this far.
bool ZipPipeline::moveOpened(Move how, FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc,
                             bool& binary) {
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
      ok = dest ? help.storeFileToFile(source, dest, o)
                : help.storeFileToBuffer(source, *destBuffer, o);
    else
      ok = dest ? help.storeMemoryToFile(sourceBytes_, sourceLength_, dest, o)
                : help.storeMemoryToBuffer(sourceBytes_, sourceLength_, *destBuffer, o);
    crc = o.crc;
    binary = o.binary;
    // Stored data has the same size on both sides. A file's length is known only from the bytes
    // counted while copying.
    uncompressedSize = compressedSize = source ? o.byteCount : sourceLength_;
    return ok;
  }
  if (passwordProtect && !aesEncrypt) return deflateProtected(source, dest, help, crc, binary);
  return deflateInto(source, dest, help, crc, binary);
}

bool ZipPipeline::deflateInto(FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc,
                              bool& binary) {
  DeflateOutcome o;
  bool ok;
  if (source)
    ok = dest ? help.deflateFileToFile(source, dest, o)
              : help.deflateFileToBuffer(source, *destBuffer, o);
  else
    ok = dest ? help.deflateMemoryToFile(sourceBytes_, sourceLength_, dest, o)
              : help.deflateMemoryToBuffer(sourceBytes_, sourceLength_, *destBuffer, o);
  crc = o.crc;
  binary = o.binary;
  uncompressedSize = o.uncompressedSize;
  compressedSize = o.compressedSize;
  return ok;
}

// Reads the source twice, so a file source must be seekable.
bool ZipPipeline::deflateProtected(FILE* source, FILE* dest, PipelineHelp& help, uint32_t& crc,
                                   bool& binary) {
  // First pass: the CRC of the plain data, which the encryption header carries.
  uint32_t firstCrc = 0;
  if (source) {
    // The second pass must start where the first did, so the position is noted beforehand; ftell
    // gives -1 on a stream without one, which is refused below. Clearing the stream's flags
    // removes the end-of-file state left by the first pass.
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
