/*
 * Checks the Twofish class against ciphertext put together block by block from the raw cipher
 * core. The ecb helper expands the object's own key material, and the CBC case does the chaining
 * by hand, so mode, padding and key length are each tested apart from the code that combines them.
 * The other cases cover round trips, the header fields and decryption that keeps the padding.
 */
#include "tessaryxml/zip/twofish/two_fish.h"

#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/cipher/byte_order.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/twofish/twofish_core.h"

namespace tessaryxml {
namespace {

using testing::bufferOf;
using testing::bytesOf;
using testing::randomBytes;
using testing::u8;

// Twofish ECB of whole blocks under the first keyBytes bytes of the material.
std::string ecb(const DataBuffer& material, int keyBytes, const std::string& blocks) {
  // keyBytes counts bytes, while setKeyLength takes bits: 32 here stands for a 256-bit key.
  twofish::KeySchedule ks;
  EXPECT_TRUE(twofish::expandKey(material.data(), keyBytes, ks));
  std::string out(blocks.size(), '\0');
  twofish::encryptEcb(ks, u8(blocks), reinterpret_cast<unsigned char*>(out.data()),
                      blocks.size() / 16);
  return out;
}

std::string mixed(const std::string& a, const std::string& b) {
  // The result has the length of a, so b must be at least as long.
  std::string out = a;
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(out[i] ^ b[i]);
  return out;
}

TEST(TwoFish, KeyLengthsRoundUpToTheNextTwofishSize) {
  // Each pair is the length asked for and the length expected: 160 is above 128 but not above 192,
  // so it becomes 192.
  const int cases[][2] = {{100, 128}, {128, 128}, {160, 192}, {192, 192}, {200, 256}, {1000, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(TwoFish().setKeyLength(c[0]), c[1]);
  }
  EXPECT_EQ(TwoFish().keyBits(), 256);
}

TEST(TwoFish, CbcChainsFromTheFixedVector) {
  TwoFish twofish;
  twofish.setKeyText("chain", false);
  const std::string plain = randomBytes(32, 3);
  // 32 bytes are already whole blocks, so padding adds a full block of sixteen 0x10 bytes, which
  // makes 48.
  const std::string sealed = bytesOf(*twofish.encryptBuffer(*bufferOf(plain)));
  ASSERT_EQ(sealed.size(), 48u);

  std::string iv(16, '\0');
  // The words are stored low byte first, so 0x0F1E2D3C becomes 3C 2D 1E 0F.
  for (int i = 0; i < 4; ++i)
    crypt::storeLittle32(reinterpret_cast<unsigned char*>(iv.data()) + 4 * i, twofish.iv()[i]);
  const DataBuffer& key = twofish.keyMaterial();
  // In CBC each plain block is mixed with the ciphertext block before it, and the first one with
  // the vector.
  const std::string c0 = ecb(key, 32, mixed(plain.substr(0, 16), iv));
  const std::string c1 = ecb(key, 32, mixed(plain.substr(16, 16), c0));
  const std::string c2 = ecb(key, 32, mixed(std::string(16, '\x10'), c1));
  EXPECT_EQ(sealed, c0 + c1 + c2);
  // The same object gives the same ciphertext again: the chain restarts each time.
  EXPECT_EQ(bytesOf(*twofish.encryptBuffer(*bufferOf(plain))), sealed);
}

TEST(TwoFish, EcbEncryptsEachBlockAlone) {
  TwoFish twofish;
  twofish.setModeEcb();
  twofish.setKeyLength(128);
  const std::string block = randomBytes(16, 4);
  const std::string sealed = bytesOf(*twofish.encryptBuffer(*bufferOf(block + block)));
  // Equal plain blocks give equal ciphertext blocks in ECB, and the padding block is encrypted
  // like the others.
  EXPECT_EQ(sealed, ecb(twofish.keyMaterial(), 16, block + block + std::string(16, '\x10')));
}

TEST(TwoFish, RoundTripsInEveryKeyLength) {
  for (int bits : {128, 192, 256}) {
    // The sizes sit on both sides of the block boundary: 15 needs one padding byte, 16 a whole
    // extra block.
    for (size_t n : {1u, 15u, 16u, 17u, 100u}) {
      SCOPED_TRACE(std::to_string(bits) + " " + std::to_string(n));
      TwoFish twofish;
      twofish.setKeyLength(bits);
      const std::string plain = randomBytes(n, static_cast<unsigned>(bits + n));
      std::unique_ptr<DataBuffer> sealed = twofish.encryptBuffer(*bufferOf(plain));
      EXPECT_EQ(sealed->getSize() % 16, 0u);
      EXPECT_EQ(bytesOf(*twofish.decryptBuffer(*sealed)), plain);
    }
  }
}

TEST(TwoFish, KeyLengthDecidesHowMuchOfTheMaterialCounts) {
  const std::string plain = "material";
  auto sealedWith = [&](int bits, int changedByte) {
    TwoFish twofish;
    twofish.setKeyLength(bits);
    // Flips one bit of one material byte after the key length is set.
    twofish.keyMaterial().mutableData()[changedByte] ^= 1;
    return bytesOf(*twofish.encryptBuffer(*bufferOf(plain)));
  };
  // A 256-bit key takes all 32 bytes; a 128-bit key only the first 16.
  TwoFish plainKey;
  plainKey.setKeyLength(256);
  EXPECT_NE(sealedWith(256, 31), bytesOf(*plainKey.encryptBuffer(*bufferOf(plain))));
  plainKey.setKeyLength(128);
  // Byte 16 is the first one beyond a 128-bit key, so changing it must not show in the ciphertext.
  EXPECT_EQ(sealedWith(128, 16), bytesOf(*plainKey.encryptBuffer(*bufferOf(plain))));
}

TEST(TwoFish, HeadersAndRawDecryption) {
  TwoFish twofish;
  twofish.setKeyLength(192);
  CryptHeader header;
  twofish.writeHeader(header);
  EXPECT_EQ(header.algorithm(), CryptHeader::kAlgorithmTwofish);
  EXPECT_EQ(header.keyLength(), 192u);

  // Changes the header after it was written, so the reader must take both values from it and not
  // keep its defaults of CBC and 256 bits.
  header.setMode(1);
  header.setKeyLength(128);
  TwoFish reader;
  reader.readHeader(header);
  EXPECT_TRUE(reader.isEcb());
  EXPECT_EQ(reader.keyBits(), 128);

  std::unique_ptr<DataBuffer> sealed = twofish.encryptBuffer(*bufferOf("raw"));
  DataBuffer raw;
  ASSERT_TRUE(twofish.decryptIntoRaw(*sealed, raw));
  // "raw" has 3 bytes, so 13 padding bytes of value 0x0d fill the block and stay in the raw
  // result.
  EXPECT_EQ(bytesOf(raw), "raw" + std::string(13, '\x0d'));
  // 15 bytes are not a whole block: the call fails and must also empty the output left from the
  // call before.
  sealed->setLength(15);
  EXPECT_FALSE(twofish.decryptIntoRaw(*sealed, raw));
  EXPECT_EQ(raw.getSize(), 0u);
}

} // namespace
} // namespace tessaryxml
