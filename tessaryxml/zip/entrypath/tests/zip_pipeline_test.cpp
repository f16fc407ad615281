/*
 * Drives the entry data path from end to end: memory or file in, buffer or file out, with deflate,
 * inflate, traditional protection and AES-style encryption in between. Results are taken apart
 * again with zlib and the ciphers directly, so that writer and reader cannot agree on a shared
 * mistake. Runs that may need temporary files get a folder of their own, which has to be empty
 * afterwards, on failure as well as on success. The last test goes through the archive writer and
 * checks the bytes of the local header too. Several tests set process-wide zip settings and have
 * to clear them again.
 */
#include "tessaryxml/zip/entrypath/zip_pipeline.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/archive/build_zip.h"
#include "tessaryxml/zip/archive/zip_records.h"
#include "tessaryxml/zip/cipher/cipher_by_number.h"
#include "tessaryxml/zip/crc32/zip_crc.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"
#include "tessaryxml/zip/settings/zip_settings.h"
#include "tessaryxml/zip/traditional/pwd_protect.h"

namespace tessaryxml {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes sample(size_t n) {
  Bytes v(n);
  // The remainder runs from 0 to 10 over the eleven characters, so the literal's closing zero
  // never gets into the data.
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>("entry data "[i % 11]);
  return v;
}

Bytes contents(const DataBuffer& b) {
  return Bytes(b.data(), b.data() + b.getSize());
}

std::string errorText(Logger& log) {
  StringBuffer text;
  log.getTextLog(text);
  return text.getString();
}

// The process id keeps test processes running side by side apart. A test that wants two folders
// needs a suffix for one of them, or both objects would name the same folder and the first
// destructor would empty it for the other.
struct TempFolder {
  explicit TempFolder(const std::string& suffix = "") {
    path = fs::temp_directory_path() / ("zip_pipeline_test_" + std::to_string(getpid()) + suffix);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  // Counts only what lies directly in the folder, which is enough to notice a temporary file left
  // behind.
  size_t files() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), {}));
  }
  fs::path path;
};

TEST(ZipPipeline, DeflatesMemoryIntoABuffer) {
  const Bytes input = sample(1000);
  DataBuffer out;
  ZipPipeline path;
  path.setSourceBytes(input.data(), 1000);
  path.compress = true;
  path.destBuffer = &out;
  uint32_t crc = 0;
  // Starts as the opposite of the expected answer, so the check below shows that run really wrote
  // it.
  bool binary = true;
  ASSERT_TRUE(path.run(crc, binary));
  Bytes back;
  ASSERT_TRUE(testing_deflate::zlibInflate(out.data(), out.getSize(), back));
  EXPECT_EQ(back, input);
  ZipCRC expected;
  expected.begin();
  expected.update(input.data(), input.size());
  EXPECT_EQ(crc, expected.result());
  EXPECT_FALSE(binary);
  EXPECT_EQ(path.uncompressedSize, 1000u);
  EXPECT_EQ(path.compressedSize, out.getSize());
}

TEST(ZipPipeline, RefusalsAndTheirMessages) {
  // Five bytes are too few for the 12-byte encryption header, and as plain text they are not
  // deflate data either, so one input serves the different refusals.
  const Bytes five = sample(5);
  const struct {
    const char* name;
    bool decode, sourceFile, aes;
    const char* message;
  } cases[] = {
      {"no buffer", false, false, false,
       "Data buffer object missing when trying to stream into memory"},
      {"short protected source", true, false, false,
       "Source is password-protected, but less than 12 bytes"},
      {"protected file source", true, true, false,
       "Source is password-protected, but not in memory"},
      {"AES source not deflate data", false, false, true,
       "Failed to inflate to temp for AES decryption"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Logger log;
    ZipPipeline path;
    path.log = &log;
    path.setSourceBytes(five.data(), 5);
    path.sourceIsFile = c.sourceFile;
    path.passwordDecode = c.decode;
    path.aesDecrypt = c.aes;
    path.inputCompressed = c.aes;
    // The AES case reads compressed data and the others compress, so input and output settings do
    // not contradict each other within a case.
    path.compress = !c.aes;
    uint32_t crc = 0;
    bool binary = false;
    EXPECT_FALSE(path.run(crc, binary));
    // Searched for within the log rather than compared, since the log text holds more than the
    // message.
    EXPECT_NE(errorText(log).find(c.message), std::string::npos) << errorText(log);
  }
  // Inflating without a buffer is refused with a message of its own, so it is checked apart from
  // the table.
  Logger log;
  ZipPipeline inflating;
  inflating.log = &log;
  inflating.inputCompressed = true;
  inflating.setSourceBytes(five.data(), 5);
  uint32_t crc = 0;
  bool binary = false;
  EXPECT_FALSE(inflating.run(crc, binary));
  EXPECT_NE(errorText(log).find("Data buffer object missing when trying to inflate into memory"),
            std::string::npos);
}

// Each inflate step of the path holds to the pipeline's limit.
TEST(ZipPipeline, InflateStepsHoldToTheLimit) {
  const Bytes packed = testing_deflate::zlibDeflateZeros(3000);
  // The data inflates to 3000 bytes, so the two limits sit on either side of the boundary: exactly
  // 3000 is still allowed and 2999 is one too few.
  for (const uint64_t limit : {uint64_t{3000}, uint64_t{2999}}) {
    SCOPED_TRACE(limit);
    Logger log;
    DataBuffer out;
    ZipPipeline path;
    path.log = &log;
    path.inflateLimit = limit;
    path.inputCompressed = true;
    path.setSourceBytes(packed.data(), static_cast<uint32_t>(packed.size()));
    path.destBuffer = &out;
    uint32_t crc = 0;
    bool binary = false;
    EXPECT_EQ(path.run(crc, binary), limit == 3000);
    // Holds for the refused run as well: what was written before the refusal may not exceed the
    // limit.
    EXPECT_LE(out.getSize(), limit);
    EXPECT_EQ(errorText(log).find("Inflated data is larger than the limit") != std::string::npos,
              limit < 3000)
        << errorText(log);
  }
}

TEST(ZipPipeline, PasswordDecodeThenInflateLeavesNoTemporaryFile) {
  TempFolder dir;
  const Bytes plain = sample(20000);
  const Bytes packed = testing_deflate::zlibDeflate(plain, 6);
  ZipCRC crc;
  crc.begin();
  crc.update(plain.data(), plain.size());
  // The header's random bytes give a wrong password a 1 in 256 chance of passing the check
  // byte; this test wants the check to refuse it, so it takes a header that "shut" fails.
  PwdProtect pwd;
  Bytes source(PwdProtect::kHeaderSize);
  // Another round makes a new header with new random bytes. The loop leaves with the header in
  // source and the keys in pwd belonging together, which the encryption below depends on.
  for (;;) {
    pwd.setPassword("open");
    pwd.makeHeader(crc.result(), source.data());
    PwdProtect wrong;
    wrong.setPassword("shut");
    wrong.initKeys();
    if (!wrong.checkHeader(source.data(), crc.result(), 0, false)) break;
  }
  Bytes body = packed;
  // Goes on with the keys as makeHeader left them, just past the header. Setting the password
  // again here would give a body that the reader could not decrypt.
  pwd.encrypt(body.data(), static_cast<int64_t>(body.size()));
  source.insert(source.end(), body.begin(), body.end());

  for (const char* password : {"open", "shut"}) {
    SCOPED_TRACE(password);
    Logger log;
    DataBuffer out;
    ZipPipeline path;
    path.log = &log;
    path.tempDir.setString(dir.path.c_str());
    path.setSourceBytes(source.data(), static_cast<uint32_t>(source.size()));
    path.passwordDecode = true;
    path.decryptPassword.setString(password);
    // The check byte in the header is compared with this CRC of the plain data, which is how a
    // wrong password is noticed before anything is inflated.
    path.crcForCheck = crc.result();
    path.inputCompressed = true;
    path.destBuffer = &out;
    uint32_t c = 0;
    bool binary = false;
    const bool ok = path.run(c, binary);
    if (std::string(password) == "open") {
      ASSERT_TRUE(ok) << errorText(log);
      EXPECT_EQ(contents(out), plain);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(errorText(log).find("Password incorrect for password-protected Zip"),
                std::string::npos);
    }
    // Checked for both passwords, as the decrypted data may pass through a temporary file and the
    // refusal must not leave one either.
    EXPECT_EQ(dir.files(), 0u);
  }
}

TEST(ZipPipeline, FileSourceToNamedFileWithTraditionalProtection) {
  TempFolder dir;
  const Bytes plain = sample(70000);
  const fs::path in = dir.path / "in.bin", out = dir.path / "out.bin";
  {
    // The inner block closes the stream, so that the bytes have reached the file before the
    // pipeline opens it.
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(plain.data()),
            static_cast<std::streamsize>(plain.size()));
  }
  ZipPipeline path;
  path.sourceIsFile = true;
  path.sourceFileName.setString(in.c_str());
  path.destIsFile = true;
  path.destFileName.setString(out.c_str());
  path.compress = true;
  path.passwordProtect = true;
  uint32_t crc = 0;
  bool binary = false;
  // The deflate stage takes protection and password from the zip settings, as the entry
  // writers set them.
  zipPasswordProtect = true;
  const bool ran = path.run(crc, binary);
  // Switched off before the assertion, which would otherwise return with protection still on for
  // the tests that follow.
  zipPasswordProtect = false;
  ASSERT_TRUE(ran);
  std::ifstream f(out, std::ios::binary);
  Bytes written((std::istreambuf_iterator<char>(f)), {});
  // The compressed size takes in the 12-byte encryption header, so it equals the length of the
  // whole file.
  ASSERT_EQ(written.size(), path.compressedSize);
  PwdProtect pwd;
  pwd.setPassword("");
  pwd.initKeys();
  // The test sets no first-pass CRC itself, so a header that fits the returned CRC shows that run
  // worked it out before writing.
  ASSERT_TRUE(pwd.checkHeader(written.data(), crc, 0, false));
  Bytes body(written.begin() + 12, written.end());
  pwd.decrypt(body.data(), static_cast<int64_t>(body.size()));
  Bytes back;
  ASSERT_TRUE(testing_deflate::zlibInflate(body.data(), body.size(), back));
  EXPECT_EQ(back, plain);
}

// The settings of an AES-style encryption and where a run takes its source from.
struct AesCase {
  int algorithm;
  int keyBits;
};
const AesCase kAesCases[] = {{1, 128}, {1, 256}, {2, 128}, {3, 128}};

void setAesSource(ZipPipeline& path, const Bytes& bytes, const fs::path& file, bool fromFile) {
  if (fromFile) {
    // Closed at the end of this branch, so the file is complete before the caller starts the run.
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    path.sourceIsFile = true;
    path.sourceFileName.setString(file.c_str());
  } else {
    path.setSourceBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
}

// Sets the pipeline to add AES-style encryption under the password "hue" into out.
void aesWriting(ZipPipeline& path, const AesCase& c, const fs::path& temp, Logger& log,
                DataBuffer& out) {
  path.log = &log;
  path.tempDir.setString(temp.c_str());
  path.aesEncrypt = true;
  path.encryptAlgorithm = c.algorithm;
  path.encryptKeyBits = c.keyBits;
  path.encryptPassword.setString("hue");
  path.destBuffer = &out;
}

// Removes AES-style encryption from entry data: true and the plain bytes, or false.
bool aesRead(const Bytes& sealed, const AesCase& c, const char* password, const fs::path& temp,
             Logger& log, DataBuffer& out) {
  // Uses a pipeline of its own, so nothing but the sealed bytes, the algorithm, the key length and
  // the password carries over from writing.
  ZipPipeline path;
  path.log = &log;
  path.tempDir.setString(temp.c_str());
  path.setSourceBytes(sealed.data(), static_cast<uint32_t>(sealed.size()));
  path.aesDecrypt = true;
  path.decryptAlgorithm = c.algorithm;
  path.decryptKeyBits = c.keyBits;
  path.decryptPassword.setString(password);
  // Entry data is deflated once more outside the encryption, so reading inflates, decrypts and
  // then inflates again.
  path.inputCompressed = true;
  path.destBuffer = &out;
  uint32_t crc = 0;
  bool binary = false;
  return path.run(crc, binary);
}

TEST(ZipPipeline, AesEntryDataIsDeflatedCiphertextOfDeflateDataAndReadsBack) {
  // The source file lives in a second folder, because one in the first would be counted as a
  // leftover temporary file.
  TempFolder dir, sources("_sources");
  const Bytes plain = sample(30000);
  for (const AesCase& c : kAesCases) {
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.keyBits) +
                   (fromFile ? " file" : " memory"));
      Logger log;
      DataBuffer written;
      ZipPipeline path;
      aesWriting(path, c, dir.path, log, written);
      setAesSource(path, plain, sources.path / "plain.bin", fromFile);
      path.compress = true;
      uint32_t crc = 0;
      bool binary = true;
      ASSERT_TRUE(path.run(crc, binary)) << errorText(log);
      EXPECT_EQ(dir.files(), 0u);
      EXPECT_EQ(path.compressedSize, written.getSize());

      // zlib and the cipher taken one layer at a time.
      Bytes sealed, inner, back;
      // Undoes the outer deflate layer, leaving the ciphertext.
      ASSERT_TRUE(testing_deflate::zlibInflate(written.data(), written.getSize(), sealed));
      // The cipher works in blocks of 16 bytes, so the ciphertext is a whole number of them
      // whatever the length of the deflate data.
      EXPECT_EQ(sealed.size() % 16, 0u);
      // The returned CRC belongs to the ciphertext, which is what the outer deflate stage takes
      // in, and not to the plain bytes.
      EXPECT_EQ(crc, testing_deflate::crcOf(sealed));
      DataBuffer deflated;
      ASSERT_TRUE(decryptBytes(c.algorithm, c.keyBits, "hue", sealed.data(),
                               static_cast<uint32_t>(sealed.size()), deflated));
      // What comes out of the cipher is still deflate data, so the plain bytes appear only after a
      // second inflate.
      ASSERT_TRUE(testing_deflate::zlibInflate(deflated.data(), deflated.getSize(), back));
      EXPECT_EQ(back, plain);

      DataBuffer read;
      ASSERT_TRUE(aesRead(contents(written), c, "hue", dir.path, log, read)) << errorText(log);
      EXPECT_EQ(contents(read), plain);
      EXPECT_EQ(dir.files(), 0u);
    }
  }
}

TEST(ZipPipeline, AesReadWithAWrongPasswordFailsAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const Bytes plain = sample(5000);
  const AesCase aes{1, 128};
  Logger log;
  DataBuffer written;
  ZipPipeline path;
  aesWriting(path, aes, dir.path, log, written);
  path.setSourceBytes(plain.data(), static_cast<uint32_t>(plain.size()));
  path.compress = true;
  uint32_t crc = 0;
  bool binary = false;
  ASSERT_TRUE(path.run(crc, binary));

  DataBuffer read;
  // Algorithm and key length are the right ones, so the password alone makes the difference.
  EXPECT_FALSE(aesRead(contents(written), aes, "hew", dir.path, log, read));
  // The failure has to come before any output, so the caller is not left with partly decrypted
  // bytes.
  EXPECT_EQ(read.getSize(), 0u);
  EXPECT_NE(errorText(log).find("Failed to AES decrypt file\r\nencryptedFile: "), std::string::npos)
      << errorText(log);
  EXPECT_EQ(dir.files(), 0u);
}

TEST(ZipPipeline, AesWithoutDeflateStoresTheCiphertextAndCompressedInputIsEncryptedAsItIs) {
  TempFolder dir;
  const Bytes plain = sample(4000);
  const Bytes packed = testing_deflate::zlibDeflate(plain, 6);
  const AesCase aes{2, 128};
  for (bool compressedIn : {false, true}) {
    SCOPED_TRACE(compressedIn);
    const Bytes& source = compressedIn ? packed : plain;
    Logger log;
    DataBuffer written;
    ZipPipeline path;
    aesWriting(path, aes, dir.path, log, written);
    path.setSourceBytes(source.data(), static_cast<uint32_t>(source.size()));
    path.inputCompressed = compressedIn;
    // Without deflate the pipeline writes the ciphertext itself, so written can be decrypted
    // directly; with it, one inflate has to come first.
    path.compress = compressedIn;
    uint32_t crc = 0;
    bool binary = false;
    ASSERT_TRUE(path.run(crc, binary)) << errorText(log);
    Bytes sealed = contents(written);
    if (compressedIn) {
      // Passed-through deflate data is encrypted as it is and deflated once more.
      sealed.clear();
      ASSERT_TRUE(testing_deflate::zlibInflate(written.data(), written.getSize(), sealed));
    }
    DataBuffer opened;
    ASSERT_TRUE(decryptBytes(aes.algorithm, aes.keyBits, "hue", sealed.data(),
                             static_cast<uint32_t>(sealed.size()), opened));
    // Compares with the source as given: compressed input must come out of the cipher still
    // packed, with no further deflate layer inside.
    EXPECT_EQ(contents(opened), source);
    // Only this case can be read back through aesRead, which expects deflate data both outside and
    // inside the encryption.
    if (compressedIn) {
      DataBuffer read;
      ASSERT_TRUE(aesRead(contents(written), aes, "hue", dir.path, log, read)) << errorText(log);
      EXPECT_EQ(contents(read), plain);
    }
    EXPECT_EQ(dir.files(), 0u);
  }
}

// Lowest byte first: 50 4b 03 04 in hex gives 0x04034b50. The last byte is widened before its
// shift, because 0x80 or more moved up by 24 does not fit a signed int.
uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Sets the process-wide zip settings for one test and puts them back after it.
struct AesSettings {
  // The destructor writes fixed values and not the earlier ones, so two of these objects must not
  // be alive together: the first to go would clear the settings of the other.
  AesSettings(int algorithm, int keyBits, const char* password) {
    zipEncryptAlgorithm = algorithm;
    zipEncryptKeyBits = keyBits;
    zipPasswordText().setString(password);
  }
  ~AesSettings() {
    zipEncryptAlgorithm = 0;
    zipEncryptKeyBits = 0;
    zipPasswordText().clear();
  }
};

TEST(ZipPipeline, AesEntriesCarryTheExtraFieldAndTheirDataReadsBack) {
  TempFolder dir;
  const Bytes plain = sample(12000);
  const std::string name = "colours.txt";
  for (const AesCase& c : kAesCases) {
    for (bool toStream : {false, true}) {
      SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.keyBits) +
                   (toStream ? " stream" : " buffer"));
      // Needs a name to live until the end of the round; an unnamed object would be gone, and the
      // settings cleared, before the entry is written.
      const AesSettings settings(c.algorithm, c.keyBits, "wheel");
      TS_BuildZip zip;
      TS_ZipEntry* entry =
          zip.addPlainEntry(name.c_str(), plain.data(), static_cast<int64_t>(plain.size()), false);
      // Advanced by the writer as it goes, so from a start of 0 it ends as the length of the
      // record.
      uint32_t offset = 0;
      Bytes record;
      if (toStream) {
        FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        ASSERT_TRUE(entry->writeLocalEntry(f, offset, nullptr));
        record.resize(offset);
        // Besides going back to the start, this is the repositioning that a stream needs between
        // writing and reading.
        std::rewind(f);
        ASSERT_EQ(std::fread(record.data(), 1, offset, f), offset);
        std::fclose(f);
      } else {
        DataBuffer out;
        ASSERT_TRUE(entry->writeLocalEntryToBuffer(out, offset, nullptr));
        record = contents(out);
      }
      ASSERT_EQ(record.size(), offset);
      const unsigned char* r = record.data();
      // Asserted before the fields are read, as the pointers below reach past the header, the name
      // and the extra field.
      ASSERT_GE(record.size(), kLocalHeaderSize + name.size() + kAesExtraFieldSize);
      EXPECT_EQ(le32(r), 0x04034b50u);
      EXPECT_EQ(le16(r + 6), 0); // no traditional encryption header follows
      // Method 8 is deflate: the entry presents itself as ordinary deflate data, and only the
      // extra field tells of the encryption.
      EXPECT_EQ(le16(r + 8), 8);
      EXPECT_EQ(le16(r + 26), name.size());
      EXPECT_EQ(le16(r + 28), kAesExtraFieldSize);
      // The extra field follows the name, whose length varies, so its place is worked out from the
      // name's size. It is read as five 32-bit values, at 0, 4, 8, 12 and 16.
      const unsigned char* extra = r + kLocalHeaderSize + name.size();
      EXPECT_EQ(le32(extra), 0xab39f277u);
      EXPECT_EQ(le32(extra + 4), 0u);
      EXPECT_EQ(le32(extra + 8), static_cast<uint32_t>(c.algorithm));
      EXPECT_EQ(le32(extra + 12), static_cast<uint32_t>(c.keyBits));
      EXPECT_EQ(le32(extra + 16), 0u);
      const Bytes data(extra + kAesExtraFieldSize, r + record.size());
      // The header's compressed size equals all that is left of the record, so nothing follows the
      // data.
      EXPECT_EQ(le32(r + 18), data.size());

      Logger log;
      DataBuffer read;
      // Algorithm and key length come from the case and not from the extra field, so this checks
      // the data alone.
      ASSERT_TRUE(aesRead(data, c, "wheel", dir.path, log, read)) << errorText(log);
      EXPECT_EQ(contents(read), plain);
    }
  }
}

} // namespace
} // namespace tessaryxml
