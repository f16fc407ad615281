/*
 * Exercises the BlowFish cipher object end to end: key length rounding, encryption and decryption
 * of buffers, the header fields it writes and reads, and the refusal of partial blocks. Sealed
 * bytes are compared with two references, the openssl command line and the bare block functions
 * run over input padded by hand. Both references read halves big-endian here, so swapHalves is
 * applied on the way in and again on the way out. Expected padding is spelled out in each case,
 * because BlowFish pads to 16 bytes although its own block is 8.
 */
#include "tessaryxml/zip/blowfish/blow_fish.h"

#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/cipher/byte_order.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"

namespace tessaryxml {
namespace {

using testing::bufferOf;
using testing::bytesOf;
using testing::bytesToHex;
using testing::randomBytes;
using testing::TempDir;
using testing::u8;

// Each 4-byte half reversed: BlowFish reads halves little-endian, the standard big-endian.
std::string swapHalves(std::string bytes) {
  // A tail of fewer than four bytes would stay as it is; the callers pass whole 16-byte runs.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return bytes;
}

// A length is cut down to whole bytes and held within 40 to 448: 100 bits are 12 whole bytes, so
// 96, while 20 and -1 both rise to 40.
TEST(BlowFish, KeyLengthsAreWholeBytesFrom40To448Bits) {
  const int cases[][2] = {{100, 96}, {1000, 448}, {20, 40}, {448, 448},
                          {41, 40},  {128, 128},  {0, 40},  {-1, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(BlowFish().setKeyLength(c[0]), c[1]);
  }
  EXPECT_EQ(BlowFish().keyBits(), 128);
}

TEST(BlowFish, IsStandardBlowfishEcbWithLittleEndianHalves) {
  TempDir dir;
  // The sizes give 15, 16, 15 and 12 bytes of padding; 16 is the case where a whole block of
  // padding is added.
  for (size_t n : {1u, 16u, 33u, 500u}) {
    SCOPED_TRACE(n);
    BlowFish blowfish;
    blowfish.setKeyText("blow", false);
    const std::string plain = randomBytes(n, static_cast<unsigned>(n));
    const std::string sealed = bytesOf(*blowfish.encryptBuffer(*bufferOf(plain)));
    // The frame pads to 16 bytes: n bytes of value n.
    const size_t pad = 16 - n % 16;
    const std::string padded = plain + std::string(pad, static_cast<char>(pad));
    // At the default 128 bits the cipher uses just the first 16 bytes of the longer key material.
    const std::string key = bytesToHex(bytesOf(blowfish.keyMaterial()).substr(0, 16));
    // The input is already padded, hence -nopad. OpenSSL 3 keeps Blowfish in its legacy provider,
    // and naming one provider stops the default one from loading by itself, so both are named.
    const std::string standard = testing::openssl(
        dir, "enc -bf-ecb -nopad -provider legacy -provider default -K " + key, swapHalves(padded));
    EXPECT_EQ(sealed, swapHalves(standard));
    EXPECT_EQ(bytesOf(*blowfish.decryptBuffer(*bufferOf(sealed))), plain);
  }
}

TEST(BlowFish, LongestKeyIsTheMaterialAndZeroBytes) {
  BlowFish blowfish;
  ASSERT_EQ(blowfish.setKeyLength(448), 448);
  const std::string sealed = bytesOf(*blowfish.encryptBuffer(*bufferOf("zero tail")));

  // 448 bits are 56 bytes, but the material has 32, so the other 24 are zero. Passing only the 32
  // bytes to expandKey would repeat them cyclically and give another schedule.
  const std::string key = bytesOf(blowfish.keyMaterial()) + std::string(24, '\0');
  blowfish::KeySchedule ks;
  blowfish::expandKey(u8(key), 56, ks);
  // 9 bytes of text and 7 of padding make 16, two Blowfish blocks.
  const std::string padded = swapHalves("zero tail" + std::string(7, '\x07'));
  std::string expected;
  for (size_t i = 0; i < padded.size(); i += 8) {
    uint32_t l = crypt::loadBig32(u8(padded) + i), r = crypt::loadBig32(u8(padded) + i + 4);
    blowfish::encrypt(ks, l, r);
    unsigned char out[8];
    crypt::storeBig32(out, l);
    crypt::storeBig32(out + 4, r);
    expected.append(reinterpret_cast<char*>(out), 8);
  }
  EXPECT_EQ(sealed, swapHalves(expected));
}

TEST(BlowFish, ModesAreAlwaysElectronicCodebook) {
  // Neither object gets a key text, so both encrypt under the same initial key state and their
  // outputs can be compared.
  BlowFish ecb, cbc;
  EXPECT_TRUE(cbc.setModeCbc());
  EXPECT_TRUE(ecb.setModeEcb());
  EXPECT_TRUE(ecb.reservedA());
  EXPECT_TRUE(ecb.reservedB());
  const std::string block = randomBytes(8, 5);
  const std::string sealed = bytesOf(*cbc.encryptBuffer(*bufferOf(block + block)));
  // Equal plain blocks give equal sealed blocks, which chaining would prevent, even though
  // setModeCbc answered true.
  EXPECT_EQ(sealed.substr(0, 8), sealed.substr(8, 8));
  EXPECT_EQ(sealed, bytesOf(*ecb.encryptBuffer(*bufferOf(block + block))));
}

TEST(BlowFish, HeadersCarryOnlyTheKeyLength) {
  BlowFish blowfish;
  blowfish.setKeyLength(96);
  CryptHeader header;
  blowfish.writeHeader(header);
  EXPECT_EQ(header.algorithm(), CryptHeader::kAlgorithmBlowfish);
  EXPECT_EQ(header.keyLength(), 96u);
  // The mode byte keeps the 0 of a new header, although the cipher runs as ECB.
  EXPECT_EQ(header.mode(), 0);

  header.setKeyLength(200);
  // A mode in the header must not stop the key length from being taken over.
  header.setMode(1);
  BlowFish reader;
  reader.readHeader(header);
  EXPECT_EQ(reader.keyBits(), 200);
}

TEST(BlowFish, DecryptsWholeEightByteBlocksOnly) {
  BlowFish blowfish;
  // 8 bytes of text are sealed as 16: one block of text and one block holding eight bytes of value
  // 8.
  std::unique_ptr<DataBuffer> sealed = blowfish.encryptBuffer(*bufferOf("eight by"));
  DataBuffer raw;
  ASSERT_TRUE(blowfish.decryptIntoRaw(*sealed, raw));
  EXPECT_EQ(bytesOf(raw), "eight by" + std::string(8, '\x08'));
  // A partial last block is refused rather than read beyond the input.
  sealed->setLength(12);
  // 12 bytes are one and a half blocks.
  EXPECT_FALSE(blowfish.decryptIntoRaw(*sealed, raw));
  // Failure shows as an empty buffer, not as a null pointer.
  EXPECT_EQ(blowfish.decryptBuffer(*sealed)->getSize(), 0u);
  // Eight bytes are whole blocks; their padding decides.
  sealed->setLength(8);
  // The first block decrypts without the dropped second one, and the raw call does not look for
  // padding.
  EXPECT_TRUE(blowfish.decryptIntoRaw(*sealed, raw));
  EXPECT_EQ(bytesOf(raw), "eight by");
}

} // namespace
} // namespace tessaryxml
