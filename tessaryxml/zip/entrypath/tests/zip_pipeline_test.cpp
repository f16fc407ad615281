#include "tessaryxml/zip/entrypath/zip_pipeline.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/xml/logger.h"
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
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>("entry data "[i % 11]);
  return v;
}

Bytes contents(const DataBuffer& b) { return Bytes(b.data(), b.data() + b.getSize()); }

std::string errorText(Logger& log) {
  StringBuffer text;
  log.getTextLog(text);
  return text.getString();
}

struct TempFolder {
  TempFolder() {
    path = fs::temp_directory_path() / ("zip_pipeline_test_" + std::to_string(getpid()));
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  size_t files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(path), {})); }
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
  const Bytes five = sample(5);
  const struct {
    const char* name;
    bool decode, sourceFile, aes;
    const char* message;
  } cases[] = {
      {"no buffer", false, false, false, "Data buffer object missing when trying to stream into memory"},
      {"short protected source", true, false, false, "Source is password-protected, but less than 12 bytes"},
      {"protected file source", true, true, false, "Source is password-protected, but not in memory"},
      {"AES asked for", false, false, true, "AES-style zip encryption is not available in this build"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Logger log;
    ZipPipeline path;
    path.log = &log;
    path.setSourceBytes(five.data(), 5);
    path.sourceIsFile = c.sourceFile;
    path.passwordDecode = c.decode;
    path.aesEncrypt = c.aes;
    path.compress = true;
    uint32_t crc = 0;
    bool binary = false;
    EXPECT_FALSE(path.run(crc, binary));
    EXPECT_NE(errorText(log).find(c.message), std::string::npos) << errorText(log);
  }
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

TEST(ZipPipeline, PasswordDecodeThenInflateLeavesNoTemporaryFile) {
  TempFolder dir;
  const Bytes plain = sample(20000);
  const Bytes packed = testing_deflate::zlibDeflate(plain, 6);
  ZipCRC crc;
  crc.begin();
  crc.update(plain.data(), plain.size());
  PwdProtect pwd;
  pwd.setPassword("open");
  Bytes source(PwdProtect::kHeaderSize);
  pwd.makeHeader(crc.result(), source.data());
  Bytes body = packed;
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
      EXPECT_NE(errorText(log).find("Password incorrect for password-protected Zip"), std::string::npos);
    }
    EXPECT_EQ(dir.files(), 0u);
  }
}

TEST(ZipPipeline, FileSourceToNamedFileWithTraditionalProtection) {
  TempFolder dir;
  const Bytes plain = sample(70000);
  const fs::path in = dir.path / "in.bin", out = dir.path / "out.bin";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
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
  zipPasswordProtect = false;
  ASSERT_TRUE(ran);
  std::ifstream f(out, std::ios::binary);
  Bytes written((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(written.size(), path.compressedSize);
  PwdProtect pwd;
  pwd.setPassword("");
  pwd.initKeys();
  ASSERT_TRUE(pwd.checkHeader(written.data(), crc, 0, false));
  Bytes body(written.begin() + 12, written.end());
  pwd.decrypt(body.data(), static_cast<int64_t>(body.size()));
  Bytes back;
  ASSERT_TRUE(testing_deflate::zlibInflate(body.data(), body.size(), back));
  EXPECT_EQ(back, plain);
}

} // namespace
} // namespace tessaryxml
