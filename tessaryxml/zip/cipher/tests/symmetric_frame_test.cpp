#include "tessaryxml/zip/cipher/symmetric_algorithm.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/block_padding.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

using testing::bufferOf;
using testing::bytesOf;
using testing::randomBytes;
using testing::TempDir;

std::string md5(TempDir& dir, const std::string& bytes) {
  return testing::openssl(dir, "dgst -md5 -binary", bytes);
}

TEST(KeyDerivation, MaterialIsTheDigestOfTheTextAndOfItsBase64) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* base64;
  };
  const Case cases[] = {{"quembor", "cXVlbWJvcg=="}, {"p", "cA=="}, {"", ""}, {"\xff\xfe", "//4="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Rijndael2 aes;
    aes.setKeyText(c.text, false);
    EXPECT_EQ(bytesOf(aes.keyMaterial()), md5(dir, c.text) + md5(dir, c.base64));
    EXPECT_EQ(bytesOf(aes.keyText()), c.text);
  }
}

TEST(KeyDerivation, NullTextsAndKeptMaterialChangeNothing) {
  BlowFish blowfish;
  blowfish.setKeyText("first", false);
  const std::string material = bytesOf(blowfish.keyMaterial());
  blowfish.setKeyText(nullptr, false);
  EXPECT_EQ(bytesOf(blowfish.keyMaterial()), material);
  blowfish.setKeyText("second", true);
  EXPECT_EQ(bytesOf(blowfish.keyMaterial()), material);
  EXPECT_EQ(bytesOf(blowfish.keyText()), "first");
  // The text ends at its NUL.
  TwoFish a, b;
  a.setKeyText("abc", false);
  b.setKeyText("abc\0def", false);
  EXPECT_EQ(bytesOf(a.keyMaterial()), bytesOf(b.keyMaterial()));
}

TEST(CipherFrame, EveryCipherRestoresAnyInput) {
  const size_t lengths[] = {1, 7, 8, 15, 16, 17, 31, 32, 33, 4096};
  for (int which = 0; which < 3; ++which) {
    for (size_t n : lengths) {
      SCOPED_TRACE(std::to_string(which) + ": " + std::to_string(n));
      std::unique_ptr<SymmetricAlgorithm2> cipher;
      if (which == 0) cipher = std::make_unique<Rijndael2>();
      if (which == 1) cipher = std::make_unique<TwoFish>();
      if (which == 2) cipher = std::make_unique<BlowFish>();
      const std::string plain = randomBytes(n, static_cast<unsigned>(n * 3 + which));
      std::unique_ptr<DataBuffer> sealed = cipher->encryptBuffer(*bufferOf(plain));
      EXPECT_EQ(sealed->getSize(), (n / 16 + 1) * 16);
      EXPECT_NE(bytesOf(*sealed).substr(0, n), plain);
      EXPECT_EQ(bytesOf(*cipher->decryptBuffer(*sealed)), plain);
    }
  }
}

TEST(CipherFrame, EmptyInputsGiveEmptyBuffers) {
  Rijndael2 aes;
  std::unique_ptr<DataBuffer> sealed = aes.encryptBuffer(DataBuffer());
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->getSize(), 0u);
  ASSERT_TRUE(aes.decryptBuffer(DataBuffer()));
}

TEST(CipherFrame, PaddingIsCheckedWhenRemoved) {
  struct Case {
    std::string tail;
    int scheme;
    bool removed;
    uint32_t left;
  };
  const std::string body(30, 'x');
  const Case cases[] = {
      {std::string(2, '\x02'), 0, true, 30},
      {std::string(16, '\x10'), 0, true, 30},
      {std::string("\x03\x02", 2), 0, false, 32}, // covered bytes differ
      {std::string(2, '\x00'), 0, false, 32},     // zero is no padding
      {std::string(2, '\x11'), 0, false, 32},     // longer than a block
      {std::string("\x99\x02", 2), 1, true, 30},  // scheme 1 reads the last byte only
      {std::string("\x99\x20", 2), 1, false, 32},
      {std::string("\x99\x02", 2), 2, true, 32}, // scheme 2 has nothing to remove
      {std::string("\x02\x02", 2), 5, false, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::bytesToHex(c.tail) + " scheme " + std::to_string(c.scheme));
    std::unique_ptr<DataBuffer> data = bufferOf(body + c.tail);
    EXPECT_EQ(crypt::removePadding(*data, c.scheme), c.removed);
    EXPECT_EQ(data->getSize(), c.left);
  }
  // A whole buffer of padding goes entirely; one that claims more than it holds is refused.
  std::unique_ptr<DataBuffer> all = bufferOf(std::string(4, '\x04'));
  EXPECT_TRUE(crypt::removePadding(*all, 0));
  EXPECT_EQ(all->getSize(), 0u);
  std::unique_ptr<DataBuffer> over = bufferOf(std::string(3, '\x04'));
  EXPECT_FALSE(crypt::removePadding(*over, 0));
  // Borrowed bytes are never written: the unpadded data becomes an owned copy.
  const std::string padded = "ab" + std::string(14, '\x0e');
  DataBuffer borrowed;
  borrowed.borrow(padded.data(), 16);
  EXPECT_TRUE(crypt::removePadding(borrowed, 0));
  EXPECT_FALSE(borrowed.isBorrowed());
  EXPECT_EQ(bytesOf(borrowed), "ab");
}

CipherBlockBuffer& fill(CipherBlockBuffer& b, const std::string& bytes) {
  EXPECT_TRUE(b.resize(static_cast<uint32_t>(bytes.size())));
  std::memcpy(b.data(), bytes.data(), bytes.size());
  b.setLength(static_cast<uint32_t>(bytes.size()));
  return b;
}

TEST(CipherBlockBuffer, ResizingRoundsUpToWholeZeroedBlocks) {
  CipherBlockBuffer b;
  const uint32_t cases[][2] = {{1, 16}, {16, 16}, {17, 32}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    ASSERT_TRUE(b.resize(c[0]));
    EXPECT_EQ(b.capacity(), c[1]);
    EXPECT_EQ(b.length(), 0u);
    for (uint32_t i = 0; i < b.capacity(); ++i)
      EXPECT_EQ(b.data()[i], 0);
  }
  EXPECT_FALSE(b.setLength(1));
  b.clear();
  EXPECT_EQ(b.capacity(), 0u);
}

TEST(CipherBlockBuffer, OperationsCoverTheWholeCapacity) {
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    std::unique_ptr<SymmetricAlgorithm2> cipher;
    if (which == 0) cipher = std::make_unique<Rijndael2>();
    if (which == 1) cipher = std::make_unique<TwoFish>();
    if (which == 2) cipher = std::make_unique<BlowFish>();
    CipherBlockBuffer plain, sealed, back;
    fill(plain, "twenty bytes of data");
    ASSERT_TRUE(cipher->encryptToBlockBuffer(plain, sealed));
    EXPECT_EQ(sealed.capacity(), 32u);
    EXPECT_EQ(sealed.length(), 20u);
    ASSERT_TRUE(cipher->decryptToBlockBuffer(sealed, back));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), 32),
              "twenty bytes of data" + std::string(12, '\0'));

    // Into a buffer already large enough; one too small is refused, not overrun.
    CipherBlockBuffer room, small;
    room.resize(48);
    ASSERT_TRUE(cipher->encryptIntoBlockBuffer(plain, room));
    EXPECT_EQ(room.length(), 20u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(room.data()), 32),
              std::string(reinterpret_cast<char*>(sealed.data()), 32));
    small.resize(16);
    EXPECT_FALSE(cipher->encryptIntoBlockBuffer(plain, small));
    EXPECT_FALSE(cipher->decryptIntoBlockBuffer(sealed, small));

    // Length 0: the resizing operations clear the output, the others leave it.
    CipherBlockBuffer empty;
    EXPECT_TRUE(cipher->encryptIntoBlockBuffer(empty, room));
    EXPECT_EQ(room.length(), 20u);
    EXPECT_TRUE(cipher->decryptToBlockBuffer(empty, room));
    EXPECT_EQ(room.capacity(), 0u);
  }
}

TEST(CipherFrame, TooSmallOutputsAreLogged) {
  Logger log;
  BlowFish blowfish;
  blowfish.setLog(&log);
  CipherBlockBuffer plain, small;
  fill(plain, std::string(32, 'a'));
  small.resize(16);
  EXPECT_FALSE(blowfish.encryptIntoBlockBuffer(plain, small));
  EXPECT_TRUE(log.hadError());
  EXPECT_NE(testing::logText(log).find("Output block buffer is too small"), std::string::npos);
}

} // namespace
} // namespace tessaryxml
