/*
 * Checks the MD5 code against openssl and against itself. One-call digests are compared at lengths
 * around the block boundaries, then the init, update, final steps are fed in pieces, and the bit
 * count's carry, the wiped context and a text with a 0 byte inside are tested. The md5 helper
 * packs the 16 digest bytes into a string so that they compare as one value.
 */
#include "tessaryxml/zip/md5/digest_md5.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"

namespace tessaryxml {
namespace {

using testing::randomBytes;
using testing::TempDir;

std::string md5(const std::string& bytes) {
  unsigned char digest[16];
  md5Of(bytes.data(), bytes.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), 16);
}

// Padding takes at least one byte and the length field eight: 55 + 1 + 8 = 64 fills one block
// exactly, while 56 bytes need a second block.
TEST(DigestMD5, MatchesOpensslAroundEveryBlockBoundary) {
  TempDir dir;
  // Lengths where the final block changes shape: the length field fits, just fits, or spills.
  const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, (1 << 20) + 3};
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const std::string data = randomBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(md5(data), testing::openssl(dir, "dgst -md5 -binary", data));
  }
}

TEST(DigestMD5, UpdatesInAnyPiecesGiveTheWholeDigest) {
  const std::string data = randomBytes(1000, 7);
  const std::string whole = md5(data);
  // A piece of 64 stays aligned with the block, 63 and 65 drift against it, and 999 leaves a last
  // piece of 1 byte.
  for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 999u}) {
    SCOPED_TRACE(piece);
    HmacMD5 steps;
    MD5Context ctx;
    steps.init(ctx);
    for (size_t at = 0; at < data.size(); at += piece)
      steps.update(ctx, data.data() + at, std::min(piece, data.size() - at));
    unsigned char digest[16];
    steps.final(ctx, digest);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 16), whole);
  }
}

TEST(DigestMD5, BitCountCarriesIntoItsHighWord) {
  HmacMD5 steps;
  MD5Context ctx;
  steps.init(ctx);
  // As if 2^29 - 1 bytes had gone by: the next byte passes 2^32 bits.
  ctx.bitCount[0] = 0xFFFFFFF8;
  steps.update(ctx, "x", 1);
  EXPECT_EQ(ctx.bitCount[0], 0u);
  EXPECT_EQ(ctx.bitCount[1], 1u);
}

TEST(DigestMD5, FinalLeavesTheContextZeroed) {
  HmacMD5 steps;
  MD5Context ctx;
  steps.init(ctx);
  steps.update(ctx, "secret text", 11);
  unsigned char digest[16];
  steps.final(ctx, digest);
  const MD5Context zero{};
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
  // 16 + 8 + 64 = 88 leaves no padding, so the memcmp above compared member bytes alone.
  EXPECT_EQ(sizeof(MD5Context), 88u);
}

TEST(DigestMD5, TextStopsAtItsLengthNotAtBytesInside) {
  // A text holding a 0 byte is digested whole, to its length.
  StringBuffer text("ab", 3, 0);
  unsigned char digest[16];
  DigestMD5().digestText(text, digest);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 16), md5(std::string("ab\0", 3)));
}

} // namespace
} // namespace tessaryxml
