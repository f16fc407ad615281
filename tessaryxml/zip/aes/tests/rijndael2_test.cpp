/*
 * Checks the AES cipher against the openssl command line, and against itself by round trip. Key
 * lengths, both modes and the padding schemes are covered through the buffer calls, while the
 * block-level test feeds raw keys and vectors to each build of the AES code. Other tests fix the
 * behaviour at the edges: borrowed and shared buffers, empty input, refused data, missing
 * schedules and header fields. Where a test needs a certain key it sets one; otherwise a new
 * object's default key is used.
 */
#include "tessaryxml/zip/aes/rijndael2.h"

#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/aes/tests/aes_builds.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"

namespace tessaryxml {
namespace {

using testing::bufferOf;
using testing::bytesOf;
using testing::bytesToHex;
using testing::randomBytes;
using testing::TempDir;

// The leading bits / 8 bytes of the material are the AES key: 192 bits take 24 bytes, 48 hex
// digits for openssl's -K. Call it after the key text is set.
std::string keyHex(const SymmetricAlgorithm2& cipher, int bits) {
  return bytesToHex(bytesOf(cipher.keyMaterial()).substr(0, bits / 8));
}

TEST(Rijndael2, KeyLengthsRoundUpToTheNextAesSize) {
  // The pairs sit on both sides of each border, 128/129 and 192/193, with zero and a negative
  // length falling to the smallest key.
  const int cases[][2] = {{100, 128}, {128, 128},  {129, 192}, {192, 192},
                          {193, 256}, {1000, 256}, {0, 128},   {-5, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Rijndael2().setKeyLength(c[0]), c[1]);
  }
}

TEST(Rijndael2, ANewObjectEncryptsWithTheDefaultTextUnder256BitCbc) {
  TempDir dir;
  Rijndael2 aes;
  const std::string plain = "The quick brown fox";
  // Nothing is set on the object, so this pins its defaults. Openssl fills the short vector "0" up
  // with zero bytes, as iv_ starts out, and its own padding must match scheme 0.
  std::unique_ptr<DataBuffer> sealed = aes.encryptBuffer(*bufferOf(plain));
  // The key material of "quembor": MD5 of the text, then MD5 of its Base64 form.
  const std::string material = testing::openssl(dir, "dgst -md5 -binary", "quembor") +
                               testing::openssl(dir, "dgst -md5 -binary", "cXVlbWJvcg==");
  // Two 16-byte digests make the 32 bytes that a 256-bit key needs.
  EXPECT_EQ(bytesOf(aes.keyMaterial()), material);
  EXPECT_EQ(bytesOf(*sealed),
            testing::openssl(dir, "enc -aes-256-cbc -iv 0 -K " + bytesToHex(material), plain));
}

TEST(Rijndael2, EncryptBufferMatchesOpensslInEveryKeyLengthAndMode) {
  TempDir dir;
  for (int bits : {128, 192, 256}) {
    for (bool ecb : {false, true}) {
      // Lengths around the block border: 15 bytes pad to 16, 16 gain a whole padding block and
      // become 32, and 1000 become 1008, a run of 63 blocks.
      for (size_t n : {1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(std::to_string(bits) + (ecb ? " ECB " : " CBC ") + std::to_string(n));
        Rijndael2 aes;
        aes.setKeyLength(bits);
        aes.setKeyText("a password", false);
        ecb ? aes.setModeEcb() : aes.setModeCbc();
        const std::string plain = randomBytes(n, static_cast<unsigned>(n + bits));
        std::unique_ptr<DataBuffer> sealed = aes.encryptBuffer(*bufferOf(plain));
        const std::string args = "enc -aes-" + std::to_string(bits) +
                                 (ecb ? "-ecb" : "-cbc -iv 0") + " -K " + keyHex(aes, bits);
        EXPECT_EQ(bytesOf(*sealed), testing::openssl(dir, args, plain));
        EXPECT_EQ(bytesOf(*aes.decryptBuffer(*sealed)), plain);
      }
    }
  }
}

// The table code keeps four blocks in flight, the AES instructions eight and their 256-bit
// form sixteen: runs of every length up to past one group of sixteen, in place and not, must
// agree with openssl under every build, so that no lane, remainder or chain hand-over is
// wrong.
TEST(Rijndael2, EveryRunLengthAgreesUnderBothBuilds) {
  TempDir dir;
  const std::string key = randomBytes(32, 7);
  const std::string iv = randomBytes(16, 8);
  for (int bits : {128, 192, 256}) {
    for (bool ecb : {false, true}) {
      // 27 blocks are one group of sixteen, one of eight and three single blocks, so the longest
      // run passes through each loop of the wide build.
      const std::string plain = randomBytes(16 * 27, static_cast<unsigned>(bits + ecb));
      // The block-level calls add no padding, so openssl must not either.
      const std::string args = "enc -nopad -aes-" + std::to_string(bits) +
                               (ecb ? "-ecb" : "-cbc -iv " + bytesToHex(iv)) + " -K " +
                               bytesToHex(key.substr(0, size_t(bits / 8)));
      const std::string expected = testing::openssl(dir, args, plain);
      ASSERT_EQ(expected.size(), plain.size());
      // A failed ASSERT inside the lambda leaves only this body; the remaining builds still run
      // and the earlier choice is restored.
      testing::forEachAesBuild([&](aes::Build) {
        Rijndael2 aes;
        aes.setKeyLength(bits);
        aes.keyMaterial().setData(key.data(), 32);
        aes.setIv(reinterpret_cast<const unsigned char*>(iv.data()));
        ecb ? aes.setModeEcb() : aes.setModeCbc();
        for (size_t blocks = 1; blocks <= 27; ++blocks) {
          SCOPED_TRACE(std::to_string(bits) + (ecb ? " ECB, " : " CBC, ") + std::to_string(blocks) +
                       " blocks");
          const size_t n = 16 * blocks;
          std::string sealed(n, '\0');
          // The object holds one schedule, so it is rebuilt for each direction within the loop.
          aes.makeKey(SymmetricAlgorithm2::Direction::Encrypt);
          ASSERT_TRUE(aes.blockEncrypt(testing::u8(plain),
                                       reinterpret_cast<unsigned char*>(sealed.data()),
                                       static_cast<uint32_t>(n)));
          // In ECB and CBC a ciphertext block depends on no later plaintext, so the first n bytes
          // of the one openssl result are right for every shorter run.
          EXPECT_EQ(sealed, expected.substr(0, n));
          // Decrypted in place.
          aes.makeKey(SymmetricAlgorithm2::Direction::Decrypt);
          // In place is the hard case for CBC: each ciphertext block is still needed to unchain
          // the next after its own place is overwritten.
          auto* bytes = reinterpret_cast<unsigned char*>(sealed.data());
          ASSERT_TRUE(aes.blockDecrypt(bytes, bytes, static_cast<uint32_t>(n)));
          EXPECT_EQ(sealed, plain.substr(0, n));
        }
      });
    }
  }
}

TEST(Rijndael2, EncryptionLeavesTheCallersBufferAlone) {
  // Exactly one block, so padding adds another 16 bytes; these must not be written into or after
  // the borrowed text.
  const std::string plain = "sixteen bytes!!!";
  DataBuffer borrowed;
  borrowed.borrow(plain.data(), 16);
  Rijndael2 aes;
  std::unique_ptr<DataBuffer> sealed = aes.encryptBuffer(borrowed);
  EXPECT_EQ(sealed->getSize(), 32u);
  EXPECT_TRUE(borrowed.isBorrowed());
  EXPECT_EQ(borrowed.getSize(), 16u);
  EXPECT_EQ(bytesOf(borrowed), plain);
}

TEST(Rijndael2, OneBufferMayBeInputAndOutput) {
  const std::string plain = "borrowed bytes, twenty-nine..";
  DataBuffer data;
  data.borrow(plain.data(), static_cast<uint32_t>(plain.size()));
  Rijndael2 aes;
  // Computed first, because the next call overwrites its own input. The 29 bytes grow to 32 and
  // must shrink back to 29.
  const std::string expected = bytesOf(*aes.encryptBuffer(data));
  ASSERT_TRUE(aes.encryptInto(data, data));
  EXPECT_EQ(bytesOf(data), expected);
  ASSERT_TRUE(aes.decryptInto(data, data));
  EXPECT_EQ(bytesOf(data), plain);
}

TEST(Rijndael2, EachCbcOperationStartsFromTheStoredVector) {
  Rijndael2 aes;
  const std::unique_ptr<DataBuffer> plainBuffer = bufferOf(randomBytes(64, 1));
  const DataBuffer& plain = *plainBuffer;
  const std::string first = bytesOf(*aes.encryptBuffer(plain));
  // This would differ if an operation left its last ciphertext block behind as the next starting
  // vector.
  EXPECT_EQ(bytesOf(*aes.encryptBuffer(plain)), first);

  // One changed byte in the vector is enough to alter the first block, and through the chain those
  // after it.
  unsigned char iv[16] = {1};
  aes.setIv(iv);
  EXPECT_NE(bytesOf(*aes.encryptBuffer(plain)), first);
}

TEST(Rijndael2, EcbEncryptsEqualBlocksEqually) {
  Rijndael2 aes;
  aes.setModeEcb();
  const std::string block = randomBytes(16, 2);
  const std::string sealed = bytesOf(*aes.encryptBuffer(*bufferOf(block + block)));
  // Two data blocks and a full block of padding: 16 + 16 + 16 = 48.
  ASSERT_EQ(sealed.size(), 48u);
  EXPECT_EQ(sealed.substr(0, 16), sealed.substr(16, 16));

  aes.setModeCbc();
  const std::string chained = bytesOf(*aes.encryptBuffer(*bufferOf(block + block)));
  // The second block is combined with the first one's ciphertext before encryption, so equal
  // plaintext no longer shows.
  EXPECT_NE(chained.substr(0, 16), chained.substr(16, 16));
}

TEST(Rijndael2, BlockOperationsNeedAKeyScheduleOfTheirDirection) {
  Logger log;
  Rijndael2 aes;
  aes.setLog(&log);
  unsigned char block[16] = {};
  // No makeKey yet, so both directions are refused; this call logs the first of the two messages
  // sought below.
  EXPECT_FALSE(aes.blockEncrypt(block, block, 16));
  EXPECT_FALSE(aes.blockDecrypt(block, block, 16));
  aes.makeKey(SymmetricAlgorithm2::Direction::Decrypt);
  // A decryption schedule exists now, so the refusal is for direction and logs the second message.
  EXPECT_FALSE(aes.blockEncrypt(block, block, 16));
  EXPECT_TRUE(aes.blockDecrypt(block, block, 16));
  aes.makeKey(SymmetricAlgorithm2::Direction::Encrypt);
  EXPECT_FALSE(aes.blockDecrypt(block, block, 16));
  EXPECT_TRUE(aes.blockEncrypt(block, block, 16));

  const std::string all = testing::logText(log);
  EXPECT_NE(all.find("Rijndael not initialized"), std::string::npos) << all;
  EXPECT_NE(all.find("Bad direction for Rijndael encryption"), std::string::npos) << all;
}

TEST(Rijndael2, DecryptingNothingSaysSo) {
  Logger log;
  Rijndael2 aes;
  aes.setLog(&log);
  // The result is an empty buffer, not a null pointer.
  EXPECT_EQ(aes.decryptBuffer(DataBuffer())->getSize(), 0u);
  DataBuffer out;
  out.setData("kept", 4);
  // Empty input counts as success and leaves out as it was, unlike a refusal, which empties it.
  EXPECT_TRUE(aes.decryptInto(DataBuffer(), out));
  EXPECT_EQ(bytesOf(out), "kept");
  EXPECT_NE(testing::logText(log).find("No data to decrypt using Rijndael"), std::string::npos);
  // The message is logged as information, so it must not mark the log as failed.
  EXPECT_FALSE(log.hadError());
}

TEST(Rijndael2, DecryptionRefusesWrongKeysAndBrokenData) {
  Rijndael2 aes;
  aes.setKeyText("right", false);
  const std::unique_ptr<DataBuffer> sealedBuffer =
      aes.encryptBuffer(*bufferOf("a secret worth keeping"));
  const DataBuffer& sealed = *sealedBuffer;

  Rijndael2 wrong;
  wrong.setKeyText("wrong", false);
  DataBuffer out;
  out.setData("old", 3);
  // A wrong key shows only through the padding, which random-looking bytes could match by chance
  // about once in 256 keys. Both passwords are fixed, so the outcome is the same on every run;
  // changing either could upset it.
  EXPECT_FALSE(wrong.decryptInto(sealed, out));
  EXPECT_EQ(out.getSize(), 0u);
  EXPECT_EQ(wrong.decryptBuffer(sealed)->getSize(), 0u);

  // Not whole blocks: nothing past the input is read, nothing undefined comes back.
  DataBuffer cut;
  // The 22-byte text seals to 32 bytes, so this leaves 31.
  cut.setData(sealed.data(), sealed.getSize() - 1);
  EXPECT_FALSE(aes.decryptInto(cut, out));
  EXPECT_EQ(aes.decryptBuffer(cut)->getSize(), 0u);

  DataBuffer damaged;
  damaged.assign(sealed);
  // Changing one ciphertext byte scrambles the whole final block when decrypted, and the padding
  // with it.
  damaged.mutableData()[damaged.getSize() - 1] ^= 0x55;
  EXPECT_FALSE(aes.decryptInto(damaged, out));

  // The same object and output buffer still work after the refusals.
  EXPECT_TRUE(aes.decryptInto(sealed, out));
  EXPECT_EQ(bytesOf(out), "a secret worth keeping");
}

TEST(Rijndael2, RawDecryptionKeepsThePadding) {
  Rijndael2 aes;
  DataBuffer sealed;
  ASSERT_TRUE(aes.encryptInto(*bufferOf("abc"), sealed));
  DataBuffer raw;
  ASSERT_TRUE(aes.decryptIntoRaw(sealed, raw));
  // Three bytes of text need 13 to fill the block, and each padding byte holds that count, 0x0d.
  EXPECT_EQ(bytesOf(raw), "abc" + std::string(13, '\x0d'));
  // The 16 bytes of data plus the 32 bytes of extra room that decryption asks for.
  EXPECT_GE(raw.capacity(), 48u);
}

TEST(Rijndael2, PaddingSchemesOfTheDataBuffer) {
  const std::string plain = "five!";
  struct Case {
    int scheme;
    bool removed;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.scheme);
    Rijndael2 aes;
    ASSERT_TRUE(aes.setPaddingScheme(c.scheme));
    DataBuffer sealed, back;
    ASSERT_TRUE(aes.encryptInto(*bufferOf(plain), sealed));
    EXPECT_EQ(sealed.getSize(), 16u);
    ASSERT_TRUE(aes.decryptInto(sealed, back));
    // Scheme 2 carries no length: its padding stays.
    EXPECT_EQ(bytesOf(back).substr(0, 5), plain);
    EXPECT_EQ(back.getSize(), c.removed ? 5u : 16u);
  }
  Rijndael2 aes;
  // The nearest values outside the range 0 to 2.
  EXPECT_FALSE(aes.setPaddingScheme(3));
  EXPECT_FALSE(aes.setPaddingScheme(-1));
}

TEST(Rijndael2, HeadersCarryKeyLengthAndMode) {
  Rijndael2 aes;
  aes.setKeyLength(256);
  CryptHeader header;
  aes.writeHeader(header);
  EXPECT_EQ(header.algorithm(), CryptHeader::kAlgorithmAes);
  EXPECT_EQ(header.keyLength(), 256u);
  EXPECT_EQ(header.mode(), 0);

  aes.setModeEcb();
  aes.setKeyLength(128);
  // The same header is written again, so the earlier mode and length must be replaced.
  aes.writeHeader(header);
  EXPECT_EQ(header.mode(), 1);
  EXPECT_EQ(header.keyLength(), 128u);

  struct Case {
    uint32_t bits;
    uint8_t mode;
    int keyBits;
    bool ecb;
  };
  // Mode 2 is neither of the written values and reads as CBC. The largest length must come out as
  // 256: taken as an int it would be -1, which setKeyLength turns into 128.
  const Case cases[] = {
      {256, 1, 256, true}, {192, 0, 192, false}, {128, 2, 128, false}, {0xFFFFFFFF, 0, 256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    CryptHeader read;
    read.setKeyLength(c.bits);
    read.setMode(c.mode);
    Rijndael2 reader;
    reader.readHeader(read);
    EXPECT_EQ(reader.keyBits(), c.keyBits);
    EXPECT_EQ(reader.isEcb(), c.ecb);
  }
}

} // namespace
} // namespace tessaryxml
