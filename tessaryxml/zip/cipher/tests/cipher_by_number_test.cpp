/*
 * Checks encryption and decryption by algorithm number, for byte ranges and for files. sealedBytes
 * produces the ciphertext that most tests start from, and the file tests use it as the expected
 * file contents, which works because the same key and data give the same bytes each time. The data
 * is padded twice, once before the cipher's own padding, so sizes and damage are worked out over
 * two layers. Failure cases put old contents in the output first, to show that a refusal leaves
 * them alone.
 */
#include "tessaryxml/zip/cipher/cipher_by_number.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

using testing::bytesOf;
using testing::bytesToHex;
using testing::randomBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::string sealedBytes(int algorithm, int keyBits, const char* key, const std::string& plain) {
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  DataBuffer out;
  EXPECT_TRUE(encryptBytes(algorithm, keyBits, key, plain.data(),
                           static_cast<uint32_t>(plain.size()), out));
  return bytesOf(out);
}

TEST(CipherByNumber, NumbersChooseTheCiphers) {
  // The temporary that owns the cipher lives until the end of the whole statement, so the cast
  // pointer is still valid when it is compared.
  EXPECT_NE(dynamic_cast<Rijndael2*>(makeCipherByNumber(1).get()), nullptr);
  EXPECT_NE(dynamic_cast<TwoFish*>(makeCipherByNumber(2).get()), nullptr);
  for (int n : {3, 0, 7, -1})
    EXPECT_NE(dynamic_cast<BlowFish*>(makeCipherByNumber(n).get()), nullptr) << n;
}

TEST(CipherByNumber, TwoLayersOfPaddingRoundTripInEveryCipher) {
  struct Case {
    int algorithm;
    int keyBits;
  };
  const Case cases[] = {{1, 128}, {1, 192}, {1, 256}, {2, 128},
                        {2, 256}, {3, 40},  {3, 448}, {7, 128}};
  for (const Case& c : cases) {
    for (size_t n : {1u, 15u, 16u, 17u, 32u, 100u}) {
      SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.keyBits) +
                   " n=" + std::to_string(n));
      const std::string plain = randomBytes(n, static_cast<unsigned>(n + c.algorithm));
      const std::string sealed = sealedBytes(c.algorithm, c.keyBits, "key text", plain);
      // Each layer adds 1 to 16 bytes. For n = 15 the inner layer gives 16 and the outer 32; for n
      // = 16 they give 32 and 48, which is 16 * (1 + 2).
      EXPECT_EQ(sealed.size(), 16 * (n / 16 + 2));
      DataBuffer back;
      ASSERT_TRUE(decryptBytes(c.algorithm, c.keyBits, "key text", sealed.data(),
                               static_cast<uint32_t>(sealed.size()), back));
      EXPECT_EQ(bytesOf(back), plain);
    }
  }
}

TEST(CipherByNumber, AesMatchesOpensslOverPreviouslyPaddedData) {
  TempDir dir;
  Rijndael2 probe;
  // The derived material is 32 bytes, exactly a 256-bit key, so its hex form goes to OpenSSL
  // uncut.
  probe.setKeyText("key text", false);
  const std::string key = bytesToHex(bytesOf(probe.keyMaterial()));
  const std::string plain = "sixteen byte txt";
  // The inner layer is a whole block of 16s; openssl adds the outer one.
  EXPECT_EQ(
      sealedBytes(1, 256, "key text", plain),
      testing::openssl(dir, "enc -aes-256-cbc -iv 0 -K " + key, plain + std::string(16, '\x10')));
}

TEST(CipherByNumber, BlowfishIsEveryNumberButOneAndTwo) {
  const std::string plain = "shared by three and seven";
  const std::string sealed = sealedBytes(3, 128, "k", plain);
  EXPECT_EQ(sealedBytes(7, 128, "k", plain), sealed);
  DataBuffer back;
  ASSERT_TRUE(decryptBytes(7, 128, "k", sealed.data(), static_cast<uint32_t>(sealed.size()), back));
  EXPECT_EQ(bytesOf(back), plain);
  // Number 2 under the same key gives other bytes, so it does not fall through to Blowfish.
  EXPECT_NE(sealedBytes(2, 128, "k", plain), sealed);
}

TEST(CipherByNumber, NothingAndNullArguments) {
  DataBuffer out;
  out.setData("old", 3);
  // A size of 0 succeeds and empties the output.
  EXPECT_TRUE(encryptBytes(1, 128, "k", "x", 0, out));
  EXPECT_EQ(out.getSize(), 0u);
  out.setData("old", 3);
  // With size 0 even a null key and null data are accepted; with size 1, below, either null alone
  // is refused.
  EXPECT_TRUE(decryptBytes(1, 128, nullptr, nullptr, 0, out));
  EXPECT_EQ(out.getSize(), 0u);
  EXPECT_FALSE(encryptBytes(1, 128, nullptr, "x", 1, out));
  EXPECT_FALSE(encryptBytes(1, 128, "k", nullptr, 1, out));
  EXPECT_FALSE(decryptBytes(1, 128, nullptr, "x", 1, out));
  EXPECT_FALSE(decryptBytes(1, 128, "k", nullptr, 1, out));
}

TEST(CipherByNumber, WrongKeysAndDamagedDataAreRefused) {
  for (int algorithm : {1, 2, 3}) {
    SCOPED_TRACE(algorithm);
    const std::string sealed = sealedBytes(algorithm, 128, "right", "the plain text here");
    std::string damaged = sealed;
    // The 19-byte text seals to 48 bytes, so this changes byte 28. In CBC, which the OpenSSL
    // comparison shows for AES, that garbles the second block and flips the same bit of byte 44,
    // inside the outer padding.
    damaged[damaged.size() - 20] = static_cast<char>(damaged[damaged.size() - 20] ^ 0x40);
    struct Case {
      const char* key;
      std::string input;
    };
    // The third input is 45 bytes, not whole blocks. The fourth is one whole block, but it
    // decrypts to the start of the text, where no padding ends it.
    const Case cases[] = {{"wrong", sealed},
                          {"right", damaged},
                          {"right", sealed.substr(0, sealed.size() - 3)},
                          {"right", sealed.substr(0, 16)}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.input.size()));
      DataBuffer out;
      out.setData("old", 3);
      EXPECT_FALSE(decryptBytes(algorithm, 128, c.key, c.input.data(),
                                static_cast<uint32_t>(c.input.size()), out));
      // A refusal keeps the old contents here, whereas ClsAesInterop empties its output when
      // decryption fails.
      EXPECT_EQ(bytesOf(out), "old");
    }
  }
}

TEST(CipherByNumber, FilesRoundTripAndReplaceTheOutputWhole) {
  TempDir dir;
  const std::string plain = randomBytes(5000, 11);
  writeFile(dir.file("plain"), plain);
  writeFile(dir.file("sealed"), "an older file");
  // An unusual mode is set on the old file so that the check below can tell whether the
  // replacement took over its permissions.
  chmod(dir.file("sealed").c_str(), 0640);
  Logger log;
  ASSERT_TRUE(
      encryptFile(2, 192, "file key", dir.file("plain").c_str(), dir.file("sealed").c_str(), &log));
  // The file holds the same bytes as encryption in memory, with no header: 5000 bytes become 5008
  // after the inner padding and 5024 after the outer.
  EXPECT_EQ(readFile(dir.file("sealed")), sealedBytes(2, 192, "file key", plain));
  struct stat st;
  ASSERT_EQ(stat(dir.file("sealed").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_TRUE(
      decryptFile(2, 192, "file key", dir.file("sealed").c_str(), dir.file("back").c_str(), &log));
  EXPECT_EQ(readFile(dir.file("back")), plain);
}

// Encrypting an empty file succeeds and writes no file at all; decrypting one gives an empty
// file, also in place of a stale one.
TEST(CipherByNumber, EmptyFilesEncryptToNoFileAndDecryptToAnEmptyOne) {
  TempDir dir;
  writeFile(dir.file("empty"), "");
  EXPECT_TRUE(
      encryptFile(1, 128, "k", dir.file("empty").c_str(), dir.file("sealed").c_str(), nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir.file("sealed")));
  // The second run has a file in the way, to show that success on empty input neither empties nor
  // removes it.
  writeFile(dir.file("sealed"), "untouched");
  EXPECT_TRUE(
      encryptFile(1, 128, "k", dir.file("empty").c_str(), dir.file("sealed").c_str(), nullptr));
  EXPECT_EQ(readFile(dir.file("sealed")), "untouched");
  writeFile(dir.file("back"), "stale");
  EXPECT_TRUE(
      decryptFile(1, 128, "k", dir.file("empty").c_str(), dir.file("back").c_str(), nullptr));
  EXPECT_EQ(readFile(dir.file("back")), "");
}

TEST(CipherByNumber, FailuresLeaveTheOutputFileAsItWas) {
  TempDir dir;
  writeFile(dir.file("sealed"), sealedBytes(1, 128, "right", "secret"));
  writeFile(dir.file("out"), "previous contents");
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    const char* message;
  };
  const Case cases[] = {
      {"wrong key", dir.file("sealed"), dir.file("out"), "Failed to decrypt file data"},
      {"missing input", dir.file("missing"), dir.file("out"), ""},
      {"output folder missing", dir.file("sealed"), dir.file("no/such/out"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Logger log;
    // Only the first case gets the wrong key; the others have the right one, so that they can fail
    // for no reason but the missing file or folder.
    const char* key = std::string(c.what) == "wrong key" ? "wrong" : "right";
    EXPECT_FALSE(decryptFile(1, 128, key, c.input.c_str(), c.output.c_str(), &log));
    EXPECT_TRUE(log.hadError());
    EXPECT_NE(testing::logText(log).find(c.message), std::string::npos) << testing::logText(log);
    // Checked in each case, also where the output path is a different one, so no failure may write
    // to this file.
    EXPECT_EQ(readFile(dir.file("out")), "previous contents");
  }
  // Encryption must leave the output alone too, and has to cope with a null log while failing.
  EXPECT_FALSE(
      encryptFile(1, 128, "k", dir.file("missing").c_str(), dir.file("out").c_str(), nullptr));
  EXPECT_EQ(readFile(dir.file("out")), "previous contents");
}

} // namespace
} // namespace tessaryxml
