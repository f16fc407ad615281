/*
 * Checks password encryption through the facade against OpenSSL, and decryption of data with and
 * without a header in front. The helpers encrypted and decrypted make a new facade for each call,
 * so a round trip depends on the password alone and not on leftover state. Headered inputs are put
 * together by hand from headered and a separately encrypted part. That part is filled with zeros
 * instead of padding, and the header's original length says where the data ends.
 */
#include "tessaryxml/zip/cipher/cls_aes_interop.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/crypt_header.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace tessaryxml {
namespace {

using testing::bufferOf;
using testing::bytesOf;
using testing::bytesToHex;
using testing::randomBytes;
using testing::TempDir;

std::string encrypted(const char* password, const std::string& plain) {
  ClsAesInterop interop;
  interop.setPassword(password);
  DataBuffer out;
  EXPECT_TRUE(interop.encryptData(*bufferOf(plain), out));
  return bytesOf(out);
}

// decryptData's answer, and what it left in a buffer that held "old" before.
std::pair<bool, std::string> decrypted(const char* password, const std::string& sealed) {
  ClsAesInterop interop;
  interop.setPassword(password);
  DataBuffer out;
  out.setData("old", 3);
  const bool ok = interop.decryptData(*bufferOf(sealed), out);
  return {ok, bytesOf(out)};
}

// The fields are set directly instead of by a cipher's writeHeader, so a test can combine values
// that do not fit the data, such as an unknown algorithm or too great a length.
std::string headered(uint8_t algorithm, uint32_t keyBits, uint32_t originalLength,
                     const std::string& sealedPart) {
  CryptHeader header;
  header.setAlgorithm(algorithm);
  header.setKeyLength(keyBits);
  header.setOriginalLength(originalLength);
  return std::string(reinterpret_cast<const char*>(header.bytes()), CryptHeader::size()) +
         sealedPart;
}

TEST(ClsAesInterop, EncryptsAsAes128CbcUnderTheDigestOfThePassword) {
  TempDir dir;
  // The MD5 digest is 16 bytes, just the 128-bit key; the second half of the facade's 32 key bytes
  // plays no part here.
  const std::string key = bytesToHex(testing::openssl(dir, "dgst -md5 -binary", "password"));
  for (size_t n : {1u, 5u, 15u, 16u, 17u, 1000u}) {
    SCOPED_TRACE(n);
    const std::string plain = randomBytes(n, static_cast<unsigned>(n));
    const std::string sealed = encrypted("password", plain);
    // One layer of padding only, unlike encryptBytes: 15 bytes seal to 16 and 16 bytes to 32.
    EXPECT_EQ(sealed.size(), (n / 16 + 1) * 16);
    EXPECT_EQ(sealed, testing::openssl(dir, "enc -aes-128-cbc -iv 0 -K " + key, plain));
    EXPECT_EQ(decrypted("password", sealed), std::make_pair(true, plain));
  }
}

TEST(ClsAesInterop, AnEmptyPasswordKeepsTheKeyBytesThereAre) {
  TempDir dir;
  ClsAesInterop fresh;
  EXPECT_EQ(bytesOf(fresh.keyBytes()), std::string(16, '\0'));
  fresh.setPassword("");
  EXPECT_EQ(bytesOf(fresh.keyBytes()), std::string(16, '\0'));
  DataBuffer out;
  ASSERT_TRUE(fresh.encryptData(*bufferOf("zero key"), out));
  EXPECT_EQ(bytesOf(out), testing::openssl(dir, "enc -aes-128-cbc -iv 0 -K 00", "zero key"));

  // Once a password is set there are 32 key bytes, and neither of the later calls, the null one
  // included, may change or shorten them.
  ClsAesInterop used;
  used.setPassword("earlier");
  const std::string keyBytes = bytesOf(used.keyBytes());
  EXPECT_EQ(keyBytes.size(), 32u);
  used.setPassword("");
  EXPECT_EQ(bytesOf(used.keyBytes()), keyBytes);
  used.setPassword(nullptr);
  EXPECT_EQ(bytesOf(used.keyBytes()), keyBytes);
}

TEST(ClsAesInterop, WrongPasswordsAndDamagedDataFailClearly) {
  // Refusal rests on the padding, and another text or password could by chance decrypt to padding
  // that looks valid. These fixed values give the same outcome on every run. The 30 bytes leave
  // two of padding in the last block.
  const std::string plain = "Attack at dawn, bring the maps";
  const std::string sealed = encrypted("right", plain);
  std::string flipped = sealed;
  // A change in the last ciphertext block garbles the whole plain block it belongs to, and with it
  // the padding.
  flipped.back() = static_cast<char>(flipped.back() ^ 1);

  struct Case {
    const char* password;
    std::string input;
  };
  const Case cases[] = {
      {"wrong", sealed},
      {"Right", sealed},
      {"", sealed},
      {"right", flipped},
      {"right", sealed.substr(0, sealed.size() - 1)}, // not whole blocks
      {"right", sealed.substr(0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " " + std::to_string(c.input.size()));
    ClsAesInterop interop;
    interop.setPassword(c.password);
    DataBuffer out;
    out.setData("old", 3);
    EXPECT_FALSE(interop.decryptData(*bufferOf(c.input), out));
    // The old contents must be gone after a failure, so a caller cannot take them for decrypted
    // data.
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_TRUE(interop.log().hadError()) << testing::logText(interop.log());
  }
}

TEST(ClsAesInterop, EmptyInputsLeaveTheOutput) {
  ClsAesInterop interop;
  DataBuffer out;
  out.setData("kept", 4);
  // An empty input counts as success but does not touch the output; encryptBytes, by contrast,
  // empties it.
  EXPECT_TRUE(interop.encryptData(DataBuffer(), out));
  EXPECT_TRUE(interop.decryptData(DataBuffer(), out));
  EXPECT_EQ(bytesOf(out), "kept");
}

TEST(ClsAesInterop, OneBufferAsInputAndOutput) {
  ClsAesInterop interop;
  interop.setPassword("same");
  std::unique_ptr<DataBuffer> data = bufferOf("in place");
  // Input and output are one object, so the facade must not make room in the output before the
  // input has been read or copied.
  ASSERT_TRUE(interop.encryptData(*data, *data));
  EXPECT_EQ(data->getSize(), 16u);
  ASSERT_TRUE(interop.decryptData(*data, *data));
  EXPECT_EQ(bytesOf(*data), "in place");
}

TEST(ClsAesInterop, HeaderedAesFromOpensslDecryptsInEveryKeyLength) {
  TempDir dir;
  ClsAesInterop probe;
  probe.setPassword("pw");
  const std::string keyBytes = bytesOf(probe.keyBytes());
  const std::string plain = "headered secret text"; // 20 bytes, sealed as 32
  for (int bits : {128, 192, 256}) {
    SCOPED_TRACE(bits);
    // OpenSSL's own padding is off and 12 zeros bring the 20 bytes to 32. The key is the first 16,
    // 24 or 32 of the same key bytes, so one password serves the three lengths.
    const std::string part =
        testing::openssl(dir,
                         "enc -nopad -aes-" + std::to_string(bits) + "-cbc -iv 0 -K " +
                             bytesToHex(keyBytes.substr(0, static_cast<size_t>(bits / 8))),
                         plain + std::string(12, '\0'));
    // The original length of 20 is what cuts the 12 zeros off again.
    EXPECT_EQ(decrypted("pw", headered(CryptHeader::kAlgorithmAes, static_cast<uint32_t>(bits), 20,
                                       part)),
              std::make_pair(true, plain));
  }
}

// The part of headered data: plain bytes with zeros to whole blocks, through the cipher as
// ClsAesInterop sets it up for the header's algorithm.
std::string sealedPart(SymmetricAlgorithm2& cipher, const std::string& keyBytes,
                       const std::string& plain) {
  cipher.keyText().clear();
  // The bytes replace the material directly; passing them through setKeyText would hash them again
  // and give another key.
  cipher.keyMaterial().setData(keyBytes.data(), static_cast<uint32_t>(keyBytes.size()));
  CipherBlockBuffer in, out;
  EXPECT_TRUE(in.resize(static_cast<uint32_t>(plain.size())));
  std::memcpy(in.data(), plain.data(), plain.size());
  // The length has to be set before encrypting: at 0, encryptToBlockBuffer would clear the output
  // and still answer true.
  in.setLength(static_cast<uint32_t>(plain.size()));
  EXPECT_TRUE(cipher.encryptToBlockBuffer(in, out));
  // Takes the capacity because the output's length is copied from the input: for 37 bytes of text
  // it says 37, which would cut the last block short.
  return std::string(reinterpret_cast<char*>(out.data()), out.capacity());
}

TEST(ClsAesInterop, HeaderedBlowfishAndTwofishDecrypt) {
  ClsAesInterop probe;
  probe.setPassword("pw");
  const std::string keyBytes = bytesOf(probe.keyBytes());
  // 37 is a multiple of neither 8 nor 16, so the last block is partly zeros that decryption has to
  // drop.
  const std::string plain = randomBytes(37, 9);
  struct Case {
    uint8_t algorithm;
    int bits;
  };
  // The shortest and longest Blowfish keys are covered. 448 bits ask for 56 bytes while the
  // password gives 32, so both sides must fill the rest alike.
  for (const Case c :
       {Case{CryptHeader::kAlgorithmBlowfish, 40}, Case{CryptHeader::kAlgorithmBlowfish, 448},
        Case{CryptHeader::kAlgorithmTwofish, 128}, Case{CryptHeader::kAlgorithmTwofish, 256}}) {
    SCOPED_TRACE(std::to_string(c.algorithm) + " " + std::to_string(c.bits));
    std::unique_ptr<SymmetricAlgorithm2> cipher;
    if (c.algorithm == CryptHeader::kAlgorithmBlowfish)
      cipher = std::make_unique<BlowFish>();
    else
      cipher = std::make_unique<TwoFish>();
    // Has to equal the key length written in the header below, from which the facade sets up its
    // own cipher.
    cipher->setKeyLength(c.bits);
    const std::string part = sealedPart(*cipher, keyBytes, plain);
    EXPECT_EQ(decrypted("pw", headered(c.algorithm, static_cast<uint32_t>(c.bits), 37, part)),
              std::make_pair(true, plain));
  }
}

TEST(ClsAesInterop, HeaderedInputEdgeCases) {
  ClsAesInterop probe;
  probe.setPassword("pw");
  const std::string keyBytes = bytesOf(probe.keyBytes());
  TwoFish twofish;
  twofish.setKeyLength(128);
  // The text is exactly 16 bytes, so the part is one block without zeros, and with the 24-byte
  // header the input is 40 bytes.
  const std::string part = sealedPart(twofish, keyBytes, "sixteen bytes ok");
  const uint8_t tf = CryptHeader::kAlgorithmTwofish;

  struct Case {
    const char* what;
    std::string input;
    bool ok;
    std::string out;
  };
  // One block allows original lengths from 0 to 16, so 17 is refused. Algorithms 0 and 4 are
  // refused as well, where makeCipherByNumber would fall back to Blowfish. The magic alone commits
  // the input to being headered: 17 bytes that begin with it fail instead of being tried as plain
  // AES.
  const Case cases[] = {
      {"40 bytes: a header and one block", headered(tf, 128, 16, part), true, "sixteen bytes ok"},
      {"original length 0", headered(tf, 128, 0, part), true, ""},
      {"original length cuts", headered(tf, 128, 7, part), true, "sixteen"},
      {"original length beyond the data", headered(tf, 128, 17, part), false, ""},
      {"no encrypted part", headered(tf, 128, 0, ""), true, ""},
      {"unknown algorithm", headered(4, 128, 16, part), false, ""},
      {"algorithm 0", headered(0, 128, 16, part), false, ""},
      {"part not whole blocks", headered(tf, 128, 10, part.substr(0, 10)), false, ""},
      {"magic and no whole header", "tessary" + std::string(10, '\x01'), false, ""},
      {"magic alone", "tessary", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = decrypted("pw", c.input);
    EXPECT_EQ(result.first, c.ok);
    // Refused inputs must leave nothing, not the "old" that decrypted put there.
    EXPECT_EQ(result.second, c.out);
  }
}

TEST(ClsAesInterop, TheHeaderMagicWinsOverAesCiphertext) {
  // 48 bytes of AES ciphertext would decrypt as AES; with the magic in front they are a header.
  ClsAesInterop probe;
  probe.setPassword("pw");
  // setKeyLength is not called on this cipher, so the 128 in the header must match the key length
  // BlowFish starts with.
  std::string input =
      headered(CryptHeader::kAlgorithmBlowfish, 128, 3,
               sealedPart(*std::make_unique<BlowFish>(), bytesOf(probe.keyBytes()), "abc"));
  // 24 bytes of header and "abc" filled out to 16.
  ASSERT_EQ(input.size(), 40u);
  EXPECT_EQ(decrypted("pw", input), std::make_pair(true, std::string("abc")));
}

} // namespace
} // namespace tessaryxml
