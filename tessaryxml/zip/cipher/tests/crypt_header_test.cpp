/*
 * Pins down the header's 24-byte layout and how it is written, parsed and recognised. The expected
 * bytes are spelled out in hex, so a changed offset, byte order or algorithm code shows up as a
 * mismatch. Parsing and recognising are separate steps: parse looks only at whether there are
 * enough bytes, and startsWithMagic only at the first letters.
 */
#include "tessaryxml/zip/cipher/crypt_header.h"

#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

using testing::bytesToHex;
using testing::hexToBytes;

std::string hexOf(const CryptHeader& h) {
  return bytesToHex(std::string(reinterpret_cast<const char*>(h.bytes()), CryptHeader::size()));
}

TEST(CryptHeader, NewHeaderBytes) {
  // "tessary" NUL, algorithm 0, mode 0, flags 1 and 0, three zero 32-bit fields.
  EXPECT_EQ(hexOf(CryptHeader()), "7465737361727900"
                                  "00000100"
                                  "00000000"
                                  "00000000"
                                  "00000000");
  EXPECT_EQ(CryptHeader::size(), 24u);
}

TEST(CryptHeader, EachCipherWritesItsOwnHeader) {
  Rijndael2 aes;
  aes.setKeyLength(256);
  TwoFish twofish;
  twofish.setKeyLength(192);
  BlowFish blowfish;
  blowfish.setKeyLength(448);
  struct Case {
    SymmetricAlgorithm2* cipher;
    const char* hex;
  };
  // Key lengths are stored low byte first: 448 is 0x1c0, written c0 01 00 00. The codes are 2 for
  // Blowfish and 3 for Twofish, the reverse of the numbers makeCipherByNumber takes.
  const Case cases[] = {
      {&aes, "7465737361727900"
             "01000100"
             "00000000"
             "00010000"
             "00000000"},
      {&twofish, "7465737361727900"
                 "03000100"
                 "00000000"
                 "c0000000"
                 "00000000"},
      {&blowfish, "7465737361727900"
                  "02000100"
                  "00000000"
                  "c0010000"
                  "00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    CryptHeader header;
    // The expected bytes have 0 in this field, so writeHeader resets it; a caller has to set the
    // original length after that call.
    header.setOriginalLength(77);
    c.cipher->writeHeader(header);
    EXPECT_EQ(hexOf(header), c.hex);
  }
}

TEST(CryptHeader, ParseTakesTheFrontOfAnyBlockAndRefusesShortOnes) {
  // Each of the first 28 bytes equals its own offset, so a value read back tells where it came
  // from: 0x0f0e0d0c is bytes 12 to 15, low byte first.
  const std::string block =
      hexToBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b") + "tail";
  CryptHeader header;
  ASSERT_TRUE(header.parse(block.data(), static_cast<uint32_t>(block.size())));
  // Not headered data, but parsed all the same: recognising it is the caller's part.
  EXPECT_FALSE(CryptHeader::startsWithMagic(block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_EQ(header.algorithm(), 0x08);
  EXPECT_EQ(header.mode(), 0x09);
  EXPECT_EQ(header.originalLength(), 0x0f0e0d0cu);
  EXPECT_EQ(header.keyLength(), 0x13121110u);

  // One byte too few, or a null pointer, must leave the header as constructed, not half filled.
  CryptHeader untouched;
  EXPECT_FALSE(untouched.parse(block.data(), 23));
  EXPECT_FALSE(untouched.parse(nullptr, 24));
  EXPECT_EQ(hexOf(untouched), hexOf(CryptHeader()));
}

TEST(CryptHeader, MagicIsTheFirstSevenLetters) {
  struct Case {
    std::string bytes;
    bool magic;
  };
  // The eighth byte does not count: a NUL, an X or nothing at all may follow the seven letters.
  // The explicit length of 8 keeps the NUL in the string.
  const Case cases[] = {{"tessary", true},  {std::string("tessary\0", 8), true},
                        {"tessaryX", true}, {"tessar", false},
                        {"Tessary", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(CryptHeader::startsWithMagic(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
              c.magic);
  }
}

} // namespace
} // namespace tessaryxml
