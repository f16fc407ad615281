// Every published vector of the digest and the ciphers, read from the testdata folders, run
// through the classes the component uses (and, for Blowfish, the block cipher itself).

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/aes/tests/aes_builds.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/blowfish/blowfish_core.h"
#include "tessaryxml/zip/cipher/byte_order.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/md5/digest_md5.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

using testing::bytesToHex;
using testing::hexToBytes;
using testing::u8;
using testing::VectorRecord;

void checkMd5(const VectorRecord& v) {
  const std::string message = v.has("Text") ? v.at("Text") : hexToBytes(v.at("In"));
  unsigned char digest[16];

  DataBuffer data;
  data.setData(message.data(), static_cast<uint32_t>(message.size()));
  DigestMD5().digestBytes(data, digest);
  EXPECT_EQ(bytesToHex(std::string(reinterpret_cast<char*>(digest), 16)), v.at("Out"));

  StringBuffer text(message.data(), static_cast<int32_t>(message.size()), 0);
  DigestMD5().digestText(text, digest);
  EXPECT_EQ(bytesToHex(std::string(reinterpret_cast<char*>(digest), 16)), v.at("Out"));

  // Fed a byte at a time, every block is assembled in the context.
  HmacMD5 md5;
  MD5Context ctx;
  md5.init(ctx);
  for (char c : message)
    md5.update(ctx, &c, 1);
  md5.final(ctx, digest);
  EXPECT_EQ(bytesToHex(std::string(reinterpret_cast<char*>(digest), 16)), v.at("Out"));
}

std::string aesRun(Rijndael2& aes, SymmetricAlgorithm2::Direction direction,
                   const std::string& in) {
  std::string out(in.size(), '\0');
  aes.makeKey(direction);
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  const bool ok = direction == SymmetricAlgorithm2::Direction::Encrypt
                      ? aes.blockEncrypt(u8(in), dst, static_cast<uint32_t>(in.size()))
                      : aes.blockDecrypt(u8(in), dst, static_cast<uint32_t>(in.size()));
  EXPECT_TRUE(ok);
  return out;
}

// Through the table code and, where the processor has them, the AES instructions.
void checkAes(const VectorRecord& v, bool cbc) {
  const std::string key = hexToBytes(v.at("Key"));
  const std::string plain = hexToBytes(v.at("In"));
  testing::forEachAesBuild([&](aes::Build) {
    Rijndael2 aes;
    ASSERT_EQ(aes.setKeyLength(static_cast<int>(key.size() * 8)), int(key.size() * 8));
    aes.keyMaterial().setData(key.data(), static_cast<uint32_t>(key.size()));
    if (cbc) {
      aes.setModeCbc();
      aes.setIv(u8(hexToBytes(v.at("IV"))));
    } else {
      aes.setModeEcb();
    }
    EXPECT_EQ(bytesToHex(aesRun(aes, SymmetricAlgorithm2::Direction::Encrypt, plain)), v.at("Out"));
    EXPECT_EQ(
        bytesToHex(aesRun(aes, SymmetricAlgorithm2::Direction::Decrypt, hexToBytes(v.at("Out")))),
        v.at("In"));
  });
}

void checkTwofish(const VectorRecord& v) {
  const std::string key = hexToBytes(v.at("Key"));
  TwoFish twofish;
  ASSERT_EQ(twofish.setKeyLength(static_cast<int>(key.size() * 8)), int(key.size() * 8));
  twofish.keyMaterial().setData(key.data(), static_cast<uint32_t>(key.size()));
  ASSERT_TRUE(twofish.setModeEcb());

  CipherBlockBuffer in, out, back;
  ASSERT_TRUE(in.resize(16));
  std::memcpy(in.data(), hexToBytes(v.at("In")).data(), 16);
  in.setLength(16);
  ASSERT_TRUE(twofish.encryptToBlockBuffer(in, out));
  EXPECT_EQ(bytesToHex(std::string(reinterpret_cast<char*>(out.data()), 16)), v.at("Out"));
  ASSERT_TRUE(twofish.decryptToBlockBuffer(out, back));
  EXPECT_EQ(bytesToHex(std::string(reinterpret_cast<char*>(back.data()), 16)), v.at("In"));
}

// The halves of a published block are big-endian; BlowFish reads them little-endian.
std::string swapHalves(const std::string& block) {
  std::string out = block;
  for (size_t i = 0; i + 4 <= out.size(); i += 4)
    std::swap(out[i], out[i + 3]), std::swap(out[i + 1], out[i + 2]);
  return out;
}

void checkBlowfish(const VectorRecord& v) {
  const std::string key = hexToBytes(v.at("Key"));
  const std::string plain = hexToBytes(v.at("In"));
  const std::string sealed = hexToBytes(v.at("Out"));

  blowfish::KeySchedule ks;
  blowfish::expandKey(u8(key), key.size(), ks);
  uint32_t left = crypt::loadBig32(u8(plain)), right = crypt::loadBig32(u8(plain) + 4);
  blowfish::encrypt(ks, left, right);
  EXPECT_EQ(left, crypt::loadBig32(u8(sealed)));
  EXPECT_EQ(right, crypt::loadBig32(u8(sealed) + 4));
  blowfish::decrypt(ks, left, right);
  EXPECT_EQ(left, crypt::loadBig32(u8(plain)));
  EXPECT_EQ(right, crypt::loadBig32(u8(plain) + 4));

  // Keys the component can hold (40 to 448 bits) also go through BlowFish.
  const int bits = static_cast<int>(key.size() * 8);
  if (bits < 40) return;
  BlowFish cipher;
  ASSERT_EQ(cipher.setKeyLength(bits), bits);
  cipher.keyMaterial().setData(key.data(), static_cast<uint32_t>(key.size()));
  CipherBlockBuffer in, out;
  ASSERT_TRUE(in.resize(16));
  const std::string twice = swapHalves(plain) + swapHalves(plain);
  std::memcpy(in.data(), twice.data(), 16);
  in.setLength(16);
  ASSERT_TRUE(cipher.encryptToBlockBuffer(in, out));
  const std::string got(reinterpret_cast<char*>(out.data()), 16);
  EXPECT_EQ(bytesToHex(got), bytesToHex(swapHalves(sealed) + swapHalves(sealed)));
}

TEST(KnownAnswers, PublishedVectorsOfEveryAlgorithm) {
  const std::map<std::string, std::function<void(const VectorRecord&)>> runners = {
      {"MD5", checkMd5},
      {"AES/ECB", [](const VectorRecord& v) { checkAes(v, false); }},
      {"AES/CBC", [](const VectorRecord& v) { checkAes(v, true); }},
      {"Twofish/ECB", checkTwofish},
      {"Blowfish/ECB", checkBlowfish},
  };
  struct File {
    const char* path;
    size_t records;
  };
  const File files[] = {
      {"md5/testdata/rfc1321.vec", 7},          {"aes/testdata/fips197.vec", 4},
      {"aes/testdata/sp800_38a.vec", 6},        {"aes/testdata/aesavs_kat.vec", 18},
      {"twofish/testdata/twofish_kat.vec", 25}, {"blowfish/testdata/blowfish_ecb.vec", 58},
  };
  for (const File& file : files) {
    const std::vector<VectorRecord> records =
        testing::readVectorFile(std::string(TESSARYXML_TESTDATA) + "/" + file.path);
    EXPECT_EQ(records.size(), file.records) << file.path;
    for (const VectorRecord& v : records) {
      SCOPED_TRACE(std::string(file.path) + ":" + std::to_string(v.line));
      const auto runner = runners.find(v.section);
      ASSERT_NE(runner, runners.end()) << "no runner for [" << v.section << "]";
      runner->second(v);
    }
  }
}

} // namespace
} // namespace tessaryxml
