// MD5 as RFC 1321 defines it, written for speed: the 64 steps are unrolled with their
// constants and shifts inline, message words are read straight from the caller's bytes
// whenever a whole block is there, and only a block split across calls is copied.

#include "tessaryxml/zip/md5/digest_md5.h"

#include <cstring>

#include "tessaryxml/zip/cipher/byte_order.h"

namespace tessaryxml {
namespace {

using crypt::loadLittle32;
using crypt::rotl32;
using crypt::storeLittle32;

// The four round functions; F and G in the forms that need one operation less.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
// The OR with ~z isn't a bitwise choice between two inputs, so it can't be split into disjoint
// halves as G is.
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step first adds what does not wait for b, the previous step's result (the word, the
// constant and, for G, the half of the function that needs no b), so that the chain from
// step to step holds only the operations on b.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                           \
  (a) += (x) + (t);                                                                                \
  (a) += f((b), (c), (d));                                                                         \
  (a) = rotl32((a), (s)) + (b)
// G takes the bit of b where d is 1 and of c where d is 0. The two halves never share a set bit,
// so adding them separately equals adding their OR. The macro expands to three statements and
// needs a braced body around it.
#define MD5_STEP_G(a, b, c, d, x, t, s)                                                            \
  (a) += (x) + (t) + ((c) & ~(d));                                                                 \
  (a) += (b) & (d);                                                                                \
  (a) = rotl32((a), (s)) + (b)

// Runs the blocks one after another on local copies of the state and stores them once at the end.
// The caller must supply blocks * 64 readable bytes; zero blocks leave the state as it was.
void compress(uint32_t state[4], const unsigned char* data, size_t blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, data += 64) {
    // Each word is read where its step takes it.
    const auto x = [data](int i) { return loadLittle32(data + 4 * i); };
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round one takes the words in order. The register being rewritten goes a, d, c, b, so after
    // four steps each has changed once and the names line up again.
    MD5_STEP(MD5_F, a, b, c, d, x(0), 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x(1), 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x(2), 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x(3), 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x(4), 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x(5), 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x(6), 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x(7), 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x(8), 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x(9), 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x(10), 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x(11), 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x(12), 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x(13), 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x(14), 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x(15), 0x49b40821, 22);

    // Round two steps the word index by 5 from 1, modulo 16: 1, 6, 11, then 16 becomes 0.
    MD5_STEP_G(a, b, c, d, x(1), 0xf61e2562, 5);
    MD5_STEP_G(d, a, b, c, x(6), 0xc040b340, 9);
    MD5_STEP_G(c, d, a, b, x(11), 0x265e5a51, 14);
    MD5_STEP_G(b, c, d, a, x(0), 0xe9b6c7aa, 20);
    MD5_STEP_G(a, b, c, d, x(5), 0xd62f105d, 5);
    MD5_STEP_G(d, a, b, c, x(10), 0x02441453, 9);
    MD5_STEP_G(c, d, a, b, x(15), 0xd8a1e681, 14);
    MD5_STEP_G(b, c, d, a, x(4), 0xe7d3fbc8, 20);
    MD5_STEP_G(a, b, c, d, x(9), 0x21e1cde6, 5);
    MD5_STEP_G(d, a, b, c, x(14), 0xc33707d6, 9);
    MD5_STEP_G(c, d, a, b, x(3), 0xf4d50d87, 14);
    MD5_STEP_G(b, c, d, a, x(8), 0x455a14ed, 20);
    MD5_STEP_G(a, b, c, d, x(13), 0xa9e3e905, 5);
    MD5_STEP_G(d, a, b, c, x(2), 0xfcefa3f8, 9);
    MD5_STEP_G(c, d, a, b, x(7), 0x676f02d9, 14);
    MD5_STEP_G(b, c, d, a, x(12), 0x8d2a4c8a, 20);

    // Round three steps the index by 3 from 5: 5, 8, 11, 14, then 17 becomes 1.
    MD5_STEP(MD5_H, a, b, c, d, x(5), 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x(8), 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x(11), 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x(14), 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x(1), 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x(4), 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x(7), 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x(10), 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x(13), 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x(0), 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x(3), 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x(6), 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x(9), 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x(12), 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x(15), 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x(2), 0xc4ac5665, 23);

    // Round four steps it by 7 from 0: 0, 7, 14, then 21 becomes 5.
    MD5_STEP(MD5_I, a, b, c, d, x(0), 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x(7), 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x(14), 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x(5), 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x(12), 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x(3), 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x(10), 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x(1), 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x(8), 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x(15), 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x(6), 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x(13), 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x(4), 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x(11), 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x(2), 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x(9), 0xeb86d391, 21);

    // Adding the values saved before the rounds, modulo 2^32, chains this block to the ones before
    // it; without it the rounds could be run backwards.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_STEP
#undef MD5_STEP_G
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

} // namespace

// Must run before the first update, and again after final, which zeroes the state. The block
// buffer needs no clearing, as its bytes are read only after update has written them.
void HmacMD5::init(MD5Context& ctx) const {
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xefcdab89;
  ctx.state[2] = 0x98badcfe;
  ctx.state[3] = 0x10325476;
  ctx.bitCount[0] = ctx.bitCount[1] = 0;
}

void HmacMD5::update(MD5Context& ctx, const void* bytes, size_t count) const {
  if (count == 0) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  // Bytes already waiting in the block, taken before the counter moves. The low word is enough
  // because 2^32 is a multiple of 512 bits: a count of 480 bits gives 60 bytes.
  size_t used = (ctx.bitCount[0] >> 3) & 63;

  // The two halves are joined so that the carry reaches the high word; the total wraps modulo
  // 2^64, as MD5 defines its length.
  const uint64_t bits = (uint64_t(ctx.bitCount[1]) << 32 | ctx.bitCount[0]) + uint64_t(count) * 8;
  ctx.bitCount[0] = static_cast<uint32_t>(bits);
  ctx.bitCount[1] = static_cast<uint32_t>(bits >> 32);

  if (used > 0) {
    // With 60 bytes waiting and 100 arriving, 4 complete the block, 64 of the remaining 96 are
    // hashed in place and 32 are kept.
    const size_t take = count < 64 - used ? count : 64 - used;
    std::memcpy(ctx.block + used, in, take);
    used += take;
    in += take;
    count -= take;
    if (used < 64) return;
    compress(ctx.state, ctx.block, 1);
  }
  if (count >= 64) {
    compress(ctx.state, in, count / 64);
    in += count & ~size_t(63);
    count &= 63;
  }
  // Any earlier partial block has been hashed by now, so the tail starts at offset 0.
  if (count > 0) std::memcpy(ctx.block, in, count);
}

// The length is encoded first because the padding goes through update too and would otherwise be
// counted as message.
void HmacMD5::final(MD5Context& ctx, unsigned char digest[16]) const {
  unsigned char length[8];
  storeLittle32(length, ctx.bitCount[0]);
  storeLittle32(length + 4, ctx.bitCount[1]);

  static const unsigned char kPadding[64] = {0x80};
  const size_t used = (ctx.bitCount[0] >> 3) & 63;
  // Pads to 56 bytes modulo 64, leaving room for the length. With 3 bytes used it adds 53; with 60
  // it adds 60, running into a further block. The amount stays within 1 to 64, so the 0x80 marker
  // is always written and the array is not overrun.
  update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
  // These 8 bytes fill the block exactly, so update compresses it and the state is final.
  update(ctx, length, 8);

  for (int i = 0; i < 4; ++i)
    storeLittle32(digest + 4 * i, ctx.state[i]);
  // The context held the tail of the message: leave nothing of it behind.
  volatile unsigned char* wipe = reinterpret_cast<volatile unsigned char*>(&ctx);
  // Writing through volatile keeps the compiler from dropping the stores as dead. The digest has
  // to be copied out before this, since the state is wiped as well.
  for (size_t i = 0; i < sizeof ctx; ++i)
    wipe[i] = 0;
}

// Hashes one contiguous message with a context of its own, so calls share nothing. A zero count
// still gives the digest of the empty message, and update then returns without reading the
// pointer.
void md5Of(const void* bytes, size_t count, unsigned char digest[16]) {
  HmacMD5 md5;
  MD5Context ctx;
  md5.init(ctx);
  md5.update(ctx, bytes, count);
  md5.final(ctx, digest);
}

// Digests the stored bytes without conversion, so the same text in another encoding gives another
// result.
void DigestMD5::digestText(const StringBuffer& text, unsigned char digest[16]) const {
  md5Of(text.getString(), static_cast<size_t>(text.getSize()), digest);
}

void DigestMD5::digestBytes(const DataBuffer& data, unsigned char digest[16]) const {
  md5Of(data.data(), data.getSize(), digest);
}

} // namespace tessaryxml
