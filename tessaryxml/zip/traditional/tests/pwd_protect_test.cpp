/*
 * Checks the cipher from its key set-up to the encrypted header. Two objects with the same
 * password have to run through the same key states, so most cases pair a writing object with a
 * reading one. Each reader calls initKeys before its first byte, and one object then handles
 * header and data without a reset between them.
 */
#include "tessaryxml/zip/traditional/pwd_protect.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

std::vector<unsigned char> sample(size_t n) {
  std::vector<unsigned char> v(n);
  // The step 31 is odd, so every 256 consecutive bytes hold each value once: 7, 38, 69 and so on.
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>(i * 31 + 7);
  return v;
}

TEST(PwdProtect, EmptyPasswordLeavesTheInitialKeys) {
  PwdProtect p;
  p.setPassword("");
  p.initKeys();
  EXPECT_EQ(p.key0(), 0x12345678u);
  EXPECT_EQ(p.key1(), 0x23456789u);
  EXPECT_EQ(p.key2(), 0x34567890u);
}

TEST(PwdProtect, PasswordBytesDriveTheKeys) {
  // Hand-worked first step: the byte 'a' (0x61) through the three key updates.
  PwdProtect p;
  p.setPassword("a");
  p.initKeys();
  PwdProtect q;
  q.setPassword("");
  q.initKeys();
  // Feeding the byte by hand must match what initKeys does with a one-letter password.
  q.updateKeys('a');
  EXPECT_EQ(p.key0(), q.key0());
  EXPECT_EQ(p.key1(), q.key1());
  EXPECT_EQ(p.key2(), q.key2());
  EXPECT_NE(p.key0(), 0x12345678u);
}

TEST(PwdProtect, DecryptWithFreshKeysRestoresTheBytes) {
  const std::vector<unsigned char> plain = sample(1000);
  // The last password has bytes above 0x7F, which must enter the keys as unsigned values.
  for (const char* password : {"", "secret", "\xff\x80 mixed bytes"}) {
    SCOPED_TRACE(password);
    std::vector<unsigned char> data = plain;
    PwdProtect enc;
    enc.setPassword(password);
    enc.initKeys();
    enc.encrypt(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_NE(data, plain);
    PwdProtect dec;
    dec.setPassword(password);
    dec.initKeys();
    // Splitting at 300 shows that the keys carry over between calls.
    dec.decrypt(data.data(), 300);
    dec.decrypt(data.data() + 300, static_cast<int64_t>(data.size()) - 300);
    EXPECT_EQ(data, plain);
  }
}

TEST(PwdProtect, HeaderCarriesTheCrcAndContinuesTheKeyStream) {
  const uint32_t crc = 0xA1B2C3D4u;
  PwdProtect maker;
  maker.setPassword("pw");
  unsigned char header[PwdProtect::kHeaderSize];
  maker.makeHeader(crc, header);
  std::vector<unsigned char> data = sample(64);
  const std::vector<unsigned char> plain = data;
  // No initKeys here: the data continues the key stream where the header ended.
  maker.encrypt(data.data(), 64);

  PwdProtect reader;
  reader.setPassword("pw");
  reader.initKeys();
  ASSERT_TRUE(reader.checkHeader(header, crc, 0, false));
  reader.decrypt(data.data(), 64);
  EXPECT_EQ(data, plain);

  // With a data descriptor the check byte is the DOS time's high byte instead.
  PwdProtect other;
  other.setPassword("pw");
  other.initKeys();
  // 0xA100 >> 8 is 0xA1, the same as the top byte of the CRC 0xA1B2C3D4 that makeHeader stored, so
  // this check passes too.
  EXPECT_EQ(other.checkHeader(header, crc, 0xA100, true), true);
}

TEST(PwdProtect, WrongPasswordFailsTheHeaderCheckAlmostAlways) {
  int passed = 0;
  // 512 tries at 1 in 256 give about 2 chance passes, far below the limit of 16.
  for (int i = 0; i < 512; ++i) {
    PwdProtect maker;
    maker.setPassword("right");
    unsigned char header[PwdProtect::kHeaderSize];
    maker.makeHeader(0x12345678u + i, header);
    PwdProtect reader;
    reader.setPassword("wrong");
    reader.initKeys();
    if (reader.checkHeader(header, 0x12345678u + i, 0, false)) ++passed;
  }
  // About 1 in 256 passes by chance.
  EXPECT_LT(passed, 16);
}

} // namespace
} // namespace tessaryxml
