/*
 * Drives the ring by hand through writes and consumes, and compares what it holds with the text
 * expected at that point. Small capacities put the wrap within reach of a few calls, and the last
 * test runs many size pairs against a plain string as the model. The contents are read through
 * peek, which leaves them in the ring.
 */
#include "tessaryxml/zip/pipeline/streaming_buffer.h"

#include <string>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

const unsigned char* bytes(const char* s) {
  return reinterpret_cast<const unsigned char*>(s);
}

std::string heldText(const StreamingBuffer& ring) {
  const unsigned char *a, *b;
  uint32_t na, nb;
  ring.peek(a, na, b, nb);
  // The first span may be null when nothing is held, and a string must not be built from a null
  // pointer, so an empty literal takes its place.
  std::string s(reinterpret_cast<const char*>(a ? a : bytes("")), na);
  if (b) s.append(reinterpret_cast<const char*>(b), nb);
  EXPECT_EQ(na + nb, ring.heldBytes());
  return s;
}

TEST(StreamingBuffer, InitWithoutSizeHasNoBlock) {
  StreamingBuffer ring;
  ring.init(0);
  EXPECT_EQ(ring.capacity(), 0u);
  EXPECT_EQ(ring.write(bytes("abc"), 3), 0u);
  // The size is signed, so a negative one must count as no block instead of turning into a huge
  // unsigned capacity.
  ring.init(-5);
  EXPECT_EQ(ring.freeBytes(), 0u);
}

TEST(StreamingBuffer, WriteWrapsAroundTheEndInTwoPieces) {
  StreamingBuffer ring;
  ring.init(16);
  ASSERT_EQ(ring.write(bytes("0123456789ABCDEF"), 16), 16u);
  // Leaves "ABCDEF" at offsets 10 to 15 with the write position back at 0, so the next ten bytes
  // go to offsets 0 to 9.
  ring.consume(10);
  ASSERT_EQ(ring.freeBytes(), 10u);
  // Ten free bytes, lying at the block's start after the held ones: more is offered.
  EXPECT_EQ(ring.write(bytes("abcdefghijKLMN"), 14), 10u);
  EXPECT_EQ(ring.freeBytes(), 0u);
  EXPECT_EQ(heldText(ring), "ABCDEFabcdefghij");
  const unsigned char *a, *b;
  uint32_t na, nb;
  ring.peek(a, na, b, nb);
  EXPECT_EQ(na, 6u);
  EXPECT_EQ(nb, 10u);
}

TEST(StreamingBuffer, ConsumeAcrossTheEndKeepsTheRest) {
  StreamingBuffer ring;
  ring.init(8);
  ring.write(bytes("abcdefgh"), 8);
  ring.consume(6);
  ring.write(bytes("1234"), 4);
  EXPECT_EQ(heldText(ring), "gh1234");
  // Drops "g" and "h" at offsets 6 and 7 and then "1" at offset 0, which leaves the read position
  // at 1.
  ring.consume(3);
  EXPECT_EQ(heldText(ring), "234");
  EXPECT_EQ(ring.readPosition(), 1u);
  ring.consume(100);
  EXPECT_EQ(ring.heldBytes(), 0u);
  EXPECT_EQ(ring.freeBytes(), 8u);
}

TEST(StreamingBuffer, EmptyRingRestartsAtTheBlockStart) {
  StreamingBuffer ring;
  ring.init(8);
  ring.write(bytes("abcde"), 5);
  ring.consume(5);
  EXPECT_EQ(ring.write(bytes("12345678"), 8), 8u);
  // Eight bytes written from offset 0 end at 0 again. Had the emptied ring stayed at offset 5, the
  // position would be 5 here.
  EXPECT_EQ(ring.writePosition(), 0u);
  EXPECT_EQ(heldText(ring), "12345678");
}

TEST(StreamingBuffer, EveryWriteAndConsumeSizeKeepsTheByteOrder) {
  // Sizes run to 9 on a ring of 7, so writes that are cut short and consumes larger than the ring
  // are covered too.
  for (uint32_t w = 1; w <= 9; ++w) {
    for (uint32_t c = 1; c <= 9; ++c) {
      StreamingBuffer ring;
      ring.init(7);
      std::string in, out;
      unsigned char next = 0;
      for (int turn = 0; turn < 40; ++turn) {
        unsigned char chunk[9];
        for (uint32_t i = 0; i < w; ++i)
          chunk[i] = static_cast<unsigned char>(next + i);
        const uint32_t took = ring.write(chunk, w);
        in.append(reinterpret_cast<char*>(chunk), took);
        // Advances by what was taken, so that refused bytes are offered again on the next turn and
        // the stream has no gaps.
        next = static_cast<unsigned char>(next + took);
        const std::string held = heldText(ring);
        const uint32_t k = std::min<uint32_t>(c, static_cast<uint32_t>(held.size()));
        out += held.substr(0, k);
        ring.consume(k);
        ASSERT_EQ(ring.heldBytes() + ring.freeBytes(), 7u);
      }
      // What is still held after the last turn completes the output; without it the comparison
      // would miss the tail.
      out += heldText(ring);
      ASSERT_EQ(out, in) << "write " << w << " consume " << c;
    }
  }
}

} // namespace
} // namespace tessaryxml
