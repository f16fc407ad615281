/*
 * Runs InflateState2 on raw deflate streams and compares its bytes, consumed counts and errors
 * with the plain input, zlib's answer or a named InflateError. Streams come from zlib or are
 * written bit by bit when a test needs one exact code, distance or fault. They go in whole through
 * one call, or in chunks where the unread tail of one call is put in front of the next. The output
 * lands in a recording sink that takes writes or a lending sink whose memory the decoder fills,
 * and some sinks lack room for a while, so those tests repeat the final call in loops of their
 * own. The fast loop's build is a choice shared between tests and is put back after use.
 */
#include "tessaryxml/zip/inflate/inflate_state.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/zip/inflate/fast_loop.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"

namespace tessaryxml {
namespace {

using namespace testing_deflate;
using Bytes = std::vector<unsigned char>;

// What one decoding run leaves behind. On a refusal consumed is -1 and ended is false, while out
// may still hold what the sink took before the fault.
struct Result {
  int64_t consumed = 0;
  bool ended = false;
  InflateError error = InflateError::None;
  Bytes out;
  std::vector<uint32_t> writes;
};

// Makes a single call marked as last, so it suits sinks that never ask the decoder to wait:
// nothing here would call again to resume.
Result inflateWhole(const Bytes& in) {
  RecordingSink sink;
  auto inflater = std::make_unique<InflateState2>();
  inflater->setSink(&sink);
  Result r;
  inflater->inflateChunk(in.data(), static_cast<int64_t>(in.size()), true, r.consumed);
  r.ended = inflater->streamEnded();
  r.error = inflater->error();
  r.out = sink.data;
  r.writes = sink.writes;
  return r;
}

// Feeds the stream in chunks of the given size the way a caller must: every call starts at
// the byte the previous one reported, and only the call holding the stream's end is last.
// True when the stream ended.
bool feedInChunks(InflateState2& inflater, const Bytes& in, size_t chunk) {
  Bytes held;
  size_t fed = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    // Once the whole stream has been fed, take is 0. An empty stream is therefore fed by one call
    // with no bytes, already marked as last.
    const size_t take = std::min(chunk, in.size() - fed);
    held.insert(held.end(), in.begin() + static_cast<std::ptrdiff_t>(fed),
                in.begin() + static_cast<std::ptrdiff_t>(fed + take));
    fed += take;
    const bool last = fed == in.size();
    int64_t consumed = 0;
    inflater.inflateChunk(held.data(), static_cast<int64_t>(held.size()), last, consumed);
    // A refusal reports -1, which must not reach the erase below, where it would form an iterator
    // before the start of held.
    if (consumed < 0) return false;
    // The bytes not consumed stay at the front and new ones are appended behind them. With 10
    // bytes held and 7 consumed, the next call starts with the last 3 and then the new chunk.
    held.erase(held.begin(), held.begin() + consumed);
    // The last call is made once only. A sink that makes the decoder wait during it leaves the
    // stream unended and the result false, so tests with such sinks drive the decoder themselves.
    if (last) break;
  }
  return inflater.streamEnded();
}

// Returns what the sink received even when the stream did not end, so callers must check ended as
// well as the bytes.
Bytes inflateInChunks(const Bytes& in, size_t chunk, bool& ended) {
  RecordingSink sink;
  auto inflater = std::make_unique<InflateState2>();
  inflater->setSink(&sink);
  ended = feedInChunks(*inflater, in, chunk);
  return sink.data;
}

// The standard fixes the output of mt19937 for a given seed, so the same n and seed give the same
// bytes in each run. Tests rely on this when they make the same input twice.
Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes v(n);
  for (auto& b : v)
    b = static_cast<unsigned char>(gen());
  return v;
}

// Repetitive words give zlib matches to find at many distances. The modulus must equal the number
// of words in the table.
Bytes text(size_t n, uint32_t seed) {
  static const char* words[] = {"colour ",   "hue ",  "saturation ",  "palette ",
                                "the ",      "of ",   "brightness\n", "<node attr=\"x\">",
                                "</node>\n", "wheel "};
  std::mt19937 gen(seed);
  Bytes v;
  while (v.size() < n) {
    const char* w = words[gen() % 10];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  // The last word may run past n, so the surplus is cut off and callers get exactly the size they
  // asked for.
  v.resize(n);
  return v;
}

Bytes repositoryFiles() {
  Bytes all;
  const std::filesystem::path root(TESSARYXML_SOURCE_DIR);
  for (const char* rel : {"tessaryxml/base/string_buffer.cpp", "tessaryxml/xml/tree_node.cpp",
                          "tessaryxml/xml/parse_engine.cpp",
                          "tessaryxml/zip/inflate/inflate_state.cpp", "README.md"}) {
    std::ifstream f(root / rel, std::ios::binary);
    // Stream-buffer iterators skip no white space, and binary mode leaves line ends alone, so the
    // bytes are those on disk. A file that does not open adds nothing.
    all.insert(all.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return all;
}

Bytes bytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

TEST(InflateState2, MatchesZlibOnTheCorpusAtEveryLevelAndStrategy) {
  // Text followed by noise makes one stream whose parts compress very differently, so zlib has
  // reason to change the kind of block on the way.
  Bytes mixed = text(40000, 3);
  const Bytes noise = randomBytes(30000, 4);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const struct {
    const char* name;
    Bytes data;
  } inputs[] = {
      {"random", randomBytes(150000, 1)},
      {"text", text(300000, 2)},
      {"repository", repositoryFiles()},
      {"zeros", Bytes(200000, 0)},
      {"mixed", mixed},
      {"one byte", Bytes(1, 'x')},
  };
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (const auto& input : inputs) {
    // An empty input would make the comparisons below pass without testing much. For the
    // repository files this also shows that at least one could be read.
    ASSERT_GT(input.data.size(), 0u) << input.name;
    for (int level = 0; level <= 9; ++level) {
      for (int strategy : strategies) {
        // A low memLevel makes zlib close its blocks after fewer symbols, which gives the decoder
        // many more headers and tables for the same data. With 10 levels, 5 strategies and 3
        // memory levels, each input is decoded 150 times.
        for (int memLevel : {1, 8, 9}) {
          const Bytes packed = zlibDeflate(input.data, level, strategy, memLevel);
          const Result r = inflateWhole(packed);
          ASSERT_TRUE(r.ended) << input.name << " level " << level << " strategy " << strategy;
          ASSERT_EQ(r.consumed, static_cast<int64_t>(packed.size()));
          ASSERT_TRUE(r.out == input.data) << input.name << " level " << level << " strategy "
                                           << strategy << " memLevel " << memLevel;
        }
      }
    }
  }
}

TEST(InflateState2, ChunksOfEverySizeGiveTheSameOutput) {
  const Bytes input = text(20000, 9);
  Bytes withNoise = input;
  const Bytes noise = randomBytes(5000, 10);
  withNoise.insert(withNoise.begin() + 7000, noise.begin(), noise.end());
  // The four streams differ in how they are coded: ordinary compression, stored blocks at level 0,
  // fixed codes, and a mixture with 5000 random bytes in the middle.
  const Bytes streams[] = {zlibDeflate(input, 6), zlibDeflate(input, 0),
                           zlibDeflate(input, 9, Z_FIXED), zlibDeflate(withNoise, 1)};
  for (const Bytes& packed : streams) {
    Bytes expected;
    ASSERT_TRUE(zlibInflate(packed.data(), packed.size(), expected));
    std::vector<size_t> sizes;
    for (size_t c = 1; c <= 64; ++c)
      sizes.push_back(c);
    // The largest size exceeds each packed stream here, so it covers the case where the first call
    // is also the last.
    for (size_t c : {100u, 1000u, 4095u, 65536u})
      sizes.push_back(c);
    for (size_t chunk : sizes) {
      bool ended = false;
      const Bytes out = inflateInChunks(packed, chunk, ended);
      ASSERT_TRUE(ended) << "chunk " << chunk;
      ASSERT_TRUE(out == expected) << "chunk " << chunk;
    }
  }
}

TEST(InflateState2, EmptyInputStreamGivesNothing) {
  const Bytes packed = zlibDeflate({}, 6);
  // A final fixed block with no data takes 3 header bits and a 7-bit end-of-block code. Those 10
  // bits round up to 2 bytes.
  ASSERT_EQ(packed.size(), 2u);
  const Result r = inflateWhole(packed);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.consumed, 2);
  EXPECT_TRUE(r.out.empty());
}

TEST(InflateState2, EmptyStoredBlockThenFixedBlock) {
  BitWriter w;
  w.put(0, 1); // not last
  w.put(0, 2); // stored
  // The length of a stored block starts on a byte boundary. Three header bits have been written,
  // so five zero bits are skipped here.
  w.alignToByte();
  w.put(0, 16);
  // This field must be the bitwise complement of the length before it: length 0 gives 0xFFFF. The
  // four length bytes end on a byte boundary, so the next block's header follows at once.
  w.put(0xFFFF, 16);
  w.put(1, 1);
  w.put(1, 2);
  for (char c : std::string("ok"))
    fixedLiteralCode().write(w, c);
  fixedLiteralCode().write(w, 256);
  const Result r = inflateWhole(w.bytes());
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.out, bytesOf("ok"));
}

TEST(InflateState2, OutputReachesTheSinkInWindowSizedPieces) {
  const Bytes input = randomBytes(100000, 5);
  const Result r = inflateWhole(zlibDeflate(input, 6));
  ASSERT_TRUE(r.out == input);
  // The final piece is what remains after three full windows: 100000 - 98304 = 1696 bytes.
  const std::vector<uint32_t> expected{32768, 32768, 32768, 100000 - 3 * 32768};
  EXPECT_EQ(r.writes, expected);
}

TEST(InflateState2, DistanceOneRepeatsTheLastByte) {
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  fixedLiteralCode().write(w, 'z');
  // The match is far longer than its distance, so it has to read bytes it has itself just written.
  // One literal and 258 copies make 259 bytes.
  writeLength(w, fixedLiteralCode(), 258);
  writeDistance(w, fixedDistanceCode(), 1);
  fixedLiteralCode().write(w, 256);
  const Result r = inflateWhole(w.bytes());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.out, Bytes(259, 'z'));
}

// A stored block holding the bytes (at most 65535), then the header of a final fixed block.
BitWriter storedThenFixedHeader(const Bytes& stored) {
  BitWriter w;
  w.put(0, 1);
  w.put(0, 2);
  w.alignToByte();
  w.put(static_cast<uint32_t>(stored.size()), 16);
  // The complement of a size_t is wider than the field, so only its low 16 bits are kept. For
  // 40000 bytes that gives 25535, and the two always add up to 65535.
  w.put(static_cast<uint16_t>(~stored.size()), 16);
  for (unsigned char b : stored)
    w.putByte(b);
  // The writer is returned in the middle of this block. The caller adds the symbols and must
  // finish with end-of-block code 256.
  w.put(1, 1);
  w.put(1, 2);
  return w;
}

// The stream gives the expected bytes and ends, inflated whole and in chunks of the size.
void expectWholeAndInChunks(const Bytes& stream, const Bytes& expected, size_t chunk) {
  const Result r = inflateWhole(stream);
  ASSERT_TRUE(r.ended);
  EXPECT_TRUE(r.out == expected);
  bool ended = false;
  EXPECT_TRUE(inflateInChunks(stream, chunk, ended) == expected);
  EXPECT_TRUE(ended);
}

TEST(InflateState2, MatchesReachBackAcrossTheWindowsEnd) {
  // 40000 random bytes, then copies of distances that wrap around the window's start.
  const Bytes noise = randomBytes(40000, 6);
  BitWriter w = storedThenFixedHeader(noise);
  Bytes expected = noise;
  // Each match adds 200 bytes, so the second starts at output 40200 and copies from 10200, on the
  // other side of the 32768 boundary. The third starts at 40400 and copies from 33100, just past
  // that boundary. The last, at distance 9, overlaps its own output.
  for (int distance : {32768, 30000, 7300, 258, 9}) {
    writeLength(w, fixedLiteralCode(), 200);
    writeDistance(w, fixedDistanceCode(), distance);
    // Appending one byte at a time gives the result deflate defines for overlapping matches,
    // because later copies can read the bytes added by earlier ones.
    for (int i = 0; i < 200; ++i)
      expected.push_back(expected[expected.size() - distance]);
  }
  fixedLiteralCode().write(w, 256);
  expectWholeAndInChunks(w.bytes(), expected, 7);
}

TEST(InflateState2, IncompleteDistanceCodeWithOneCodeDecodes) {
  std::vector<int> lit(257, 0);
  lit['a'] = 1;
  // With the third length added below, the literal code is complete: 1/2 + 1/4 + 1/4 = 1. Only the
  // distance code is left incomplete.
  lit[256] = 2;
  lit.push_back(2); // 257: length 3
  // One distance code of one bit uses half of the code space. Deflate allows this single
  // exception, and the code stands for distance 1, so the match copies the 'a' three times.
  std::vector<int> dist(1, 1);
  BitWriter w;
  writeDynamicHeader(w, true, lit, dist);
  const Code litCode(lit), distCode(dist);
  litCode.write(w, 'a');
  litCode.write(w, 257);
  distCode.write(w, 0);
  litCode.write(w, 256);
  const Result r = inflateWhole(w.bytes());
  ASSERT_TRUE(r.ended) << static_cast<int>(r.error);
  EXPECT_EQ(r.out, bytesOf("aaaa"));
}

TEST(InflateState2, WaitsForASinkWithoutRoomAndResumes) {
  const Bytes input = text(120000, 8);
  const Bytes packed = zlibDeflate(input, 6);
  RecordingSink sink;
  // Here freeSpace still answers true, but with fewer bytes than a piece needs. The decoder must
  // wait, since a write of more than 1000 bytes would be refused by this sink.
  sink.room = 1000; // less than a window: nothing can be handed over
  auto inflater = std::make_unique<InflateState2>();
  inflater->setSink(&sink);
  int64_t consumed = 0;
  inflater->inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
  ASSERT_GE(consumed, 0);
  EXPECT_FALSE(inflater->streamEnded());
  EXPECT_TRUE(sink.data.empty());
  // A waiting decoder has kept some input unread. The next call has to begin at that byte, or the
  // stream would be read twice or with a gap.
  size_t at = static_cast<size_t>(consumed);
  sink.room = UINT32_MAX;
  // The limit on turns makes a decoder that never progresses fail the test instead of hanging it.
  for (int turn = 0; turn < 10 && !inflater->streamEnded(); ++turn) {
    inflater->inflateChunk(packed.data() + at, static_cast<int64_t>(packed.size() - at), true,
                           consumed);
    ASSERT_GE(consumed, 0);
    if (!inflater->streamEnded()) at += static_cast<size_t>(consumed);
  }
  EXPECT_TRUE(inflater->streamEnded());
  EXPECT_TRUE(sink.data == input);
}

TEST(InflateState2, ACallAfterTheEndReportsTheWholeChunk) {
  const Bytes packed = zlibDeflate(bytesOf("hello"), 6);
  RecordingSink sink;
  InflateState2 inflater;
  inflater.setSink(&sink);
  int64_t consumed = 0;
  inflater.inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
  // These are the first bytes of the same stream, so a decoder that started again would misread
  // them as new data. The call must swallow them and leave the sink as it was.
  inflater.inflateChunk(packed.data(), 3, true, consumed);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(sink.data, bytesOf("hello"));
}

// Records of slowly changing integers with noise: matches at distances 4, 8 and their
// multiples, the short-distance copies of the fast loop.
Bytes records(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes v(n);
  uint32_t a = 0, b = 0;
  // Only whole records of 8 bytes are filled. When n is not a multiple of 8, the bytes at the end
  // stay zero.
  for (size_t i = 0; i + 8 <= n; i += 8) {
    // The first field grows by 0 to 3 per record, so its higher bytes seldom change. The second
    // field gets a new value about once in 16 records and otherwise repeats 8 bytes back.
    a += gen() % 4;
    b = (gen() % 16 == 0) ? gen() : b;
    std::memcpy(&v[i], &a, 4);
    std::memcpy(&v[i + 4], &b, 4);
  }
  return v;
}

// Runs the test body once with each build of the fast loop the processor has, and puts the
// default back afterwards.
template <class Body> void withEachFastLoopBuild(Body body) {
  const FastLoopBuild original = fastLoopBuild();
  for (FastLoopBuild build : {FastLoopBuild::Portable, FastLoopBuild::Bmi2}) {
    // A build that cannot be chosen on this processor is skipped, so the body may run once only.
    if (!chooseFastLoopBuild(build)) continue;
    SCOPED_TRACE(build == FastLoopBuild::Portable ? "portable loop" : "BMI2 loop");
    body();
  }
  // This line is reached even after a failed ASSERT in the body, because an ASSERT returns only
  // from the function or lambda that holds it. Without it, later tests would run on whichever
  // build was tried last.
  chooseFastLoopBuild(original);
}

TEST(InflateState2, EachFastLoopBuildMatchesZlib) {
  const struct {
    const char* name;
    Bytes data;
  } inputs[] = {{"text", text(400000, 31)},
                {"records", records(400000, 32)},
                {"random", randomBytes(100000, 33)},
                {"zeros", Bytes(300000, 0)}};
  withEachFastLoopBuild([&] {
    for (const auto& input : inputs) {
      for (int level : {1, 6, 9}) {
        // Z_RLE limits zlib to matches at distance 1, and Z_FIXED makes it use the fixed codes, so
        // the loop is tried on more than ordinary dynamic blocks.
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_RLE}) {
          const Bytes packed = zlibDeflate(input.data, level, strategy);
          const Result r = inflateWhole(packed);
          ASSERT_TRUE(r.ended) << input.name << " level " << level << " strategy " << strategy;
          ASSERT_TRUE(r.out == input.data)
              << input.name << " level " << level << " strategy " << strategy;
        }
      }
    }
  });
}

TEST(InflateState2, MatchesOfEveryShortDistanceAndLengthAroundTheWordSizes) {
  // Each distance 1..40 with lengths below, at and above the copy's word and block sizes;
  // fresh random literals before each match make its pattern one that a wrong stride or a
  // wrong word would break.
  const Bytes noise = randomBytes(40 * 18 * 40, 34);
  // Index of the next unused random byte. Distances 1 to 40 with 18 lengths each take 820 * 18 =
  // 14760 bytes, well within the 28800 that were made.
  size_t next = 0;
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  Bytes expected;
  for (int distance = 1; distance <= 40; ++distance) {
    for (int length : {3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 37, 40, 41, 64, 100, 257, 258}) {
      // As many new literals as the distance, so the match copies exactly these. At distance 5 and
      // length 17 it gives the five bytes three times and then the first two again.
      for (int i = 0; i < distance; ++i) {
        fixedLiteralCode().write(w, noise[next]);
        expected.push_back(noise[next++]);
      }
      // The two longest lengths are coded differently: 257 is symbol 284 with the value 30 in five
      // extra bits, while 258 is symbol 285 with none.
      writeLength(w, fixedLiteralCode(), length);
      writeDistance(w, fixedDistanceCode(), distance);
      for (int i = 0; i < length; ++i)
        expected.push_back(expected[expected.size() - distance]);
    }
  }
  fixedLiteralCode().write(w, 256);
  withEachFastLoopBuild([&] { expectWholeAndInChunks(w.bytes(), expected, 23); });
}

TEST(InflateState2, HistoryOutlivesTheMovesOfTheBuffer) {
  // 32768 random bytes, then matches of the longest distance until the output fills the
  // buffer several times over: every match reads bytes from the piece before, including
  // across each move of the history to the buffer's front.
  const Bytes noise = randomBytes(32768, 35);
  BitWriter w = storedThenFixedHeader(noise);
  Bytes expected = noise;
  // Thirteen windows and 1000 bytes more, 426984 in all, so the last piece is a short one.
  const size_t total = 32768 * 13 + 1000;
  while (expected.size() < total) {
    const int length = static_cast<int>(std::min<size_t>(258, total - expected.size()));
    // Deflate has no match shorter than 3. With these sizes the loop ends on a match of 250 bytes:
    // 394216 bytes follow the noise, and 1527 matches of 258 cover 393966 of them.
    if (length < 3) break;
    writeLength(w, fixedLiteralCode(), length);
    writeDistance(w, fixedDistanceCode(), 32768);
    for (int i = 0; i < length; ++i)
      expected.push_back(expected[expected.size() - 32768]);
  }
  fixedLiteralCode().write(w, 256);
  expectWholeAndInChunks(w.bytes(), expected, 1000);
  const std::vector<uint32_t> writes = inflateWhole(w.bytes()).writes;
  // The last write may be short and is left out. Writing the bound as i + 1 avoids wrapping around
  // when there were no writes.
  for (size_t i = 0; i + 1 < writes.size(); ++i)
    EXPECT_EQ(writes[i], 32768u) << i;
}

// A sink that has no room on every k-th question, as a pipeline stage whose ring is full.
struct FickleSink : RecordingSink {
  // k must not be 0, since it is used as a divisor, and k = 1 would refuse each question so that
  // no decoder could finish.
  explicit FickleSink(int k) : every(k) {}
  bool freeSpace(uint32_t& free) override {
    // Counting starts at 1, so k = 3 refuses questions 3, 6, 9 and so on. Only the answer about
    // room changes; a write that does come is still accepted.
    free = (++asked % every == 0) ? 0 : UINT32_MAX;
    return free > 0;
  }
  int every;
  int asked = 0;
};

TEST(InflateState2, ASinkThatRefusesAtPieceEndsGetsEveryPieceOnce) {
  const Bytes input = text(500000, 36);
  const Bytes packed = zlibDeflate(input, 6);
  for (int every : {1, 2, 3}) {
    for (size_t chunk : {size_t{37}, size_t{4096}, packed.size()}) {
      SCOPED_TRACE(::testing::Message() << "refuses every " << every << ", chunk " << chunk);
      // The value 1 stands here for a sink that in practice does not refuse, as a baseline for the
      // other two.
      FickleSink sink(every == 1 ? 1000000 : every);
      auto inflater = std::make_unique<InflateState2>();
      inflater->setSink(&sink);
      Bytes held;
      size_t fed = 0;
      // The loop runs until the stream ends, not until the input has been fed, because a refusal
      // can stop the final call too. That call is then repeated with the bytes still held and take
      // equal to 0.
      for (int turn = 0; turn < 100000 && !inflater->streamEnded(); ++turn) {
        const size_t take = std::min(chunk, packed.size() - fed);
        held.insert(held.end(), packed.begin() + static_cast<std::ptrdiff_t>(fed),
                    packed.begin() + static_cast<std::ptrdiff_t>(fed + take));
        fed += take;
        int64_t consumed = 0;
        inflater->inflateChunk(held.data(), static_cast<int64_t>(held.size()), fed == packed.size(),
                               consumed);
        ASSERT_GE(consumed, 0);
        if (!inflater->streamEnded()) held.erase(held.begin(), held.begin() + consumed);
      }
      ASSERT_TRUE(inflater->streamEnded());
      ASSERT_TRUE(sink.data == input);
      // A piece that had to wait must later arrive whole. 500000 bytes make 15 pieces of 32768 and
      // a last one of 8480, however often the sink refused.
      for (size_t i = 0; i + 1 < sink.writes.size(); ++i)
        ASSERT_EQ(sink.writes[i], 32768u) << i;
    }
  }
}

// ---- Hazards: each stream breaks one rule, and the decoder says which.

Bytes fixedBlock(const std::vector<int>& literals, int lengthSymbol = -1, int distSymbol = -1) {
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  for (int c : literals)
    fixedLiteralCode().write(w, c);
  // A negative length symbol leaves the match out, giving a block of literals only. Distance
  // symbols 0 to 3 stand for distances 1 to 4 and have no extra bits, so none are written after
  // them.
  if (lengthSymbol >= 0) {
    fixedLiteralCode().write(w, lengthSymbol);
    if (lengthSymbol < 286) w.put(0, lengthSymbol >= 265 ? 1 : 0);
    fixedDistanceCode().write(w, distSymbol);
  }
  fixedLiteralCode().write(w, 256);
  // Zero bytes after the block let the decoder reach the broken rule instead of stopping first for
  // want of input.
  for (int i = 0; i < 8; ++i)
    w.putByte(0);
  return w.bytes();
}

// Writes a header and no symbols, which is enough for faults the decoder must find while it reads
// the lengths or builds the tables.
Bytes dynamicBlock(const std::vector<int>& lit, const std::vector<int>& dist) {
  BitWriter w;
  writeDynamicHeader(w, true, lit, dist);
  for (int i = 0; i < 16; ++i)
    w.putByte(0);
  return w.bytes();
}

std::vector<int> literalLengthsWith(std::initializer_list<std::pair<int, int>> set,
                                    size_t n = 257) {
  // n must be greater than the largest symbol in set, as the index is not checked, and at least
  // 257, because the header stores n - 257.
  std::vector<int> l(n, 0);
  for (auto [sym, len] : set)
    l[static_cast<size_t>(sym)] = len;
  return l;
}

Bytes codeLengthCode(const std::vector<int>& clLengths, int hclenEntries,
                     const std::vector<std::pair<int, int>>& symbolsWithExtra) {
  BitWriter w;
  w.put(1, 1);
  w.put(2, 2);
  w.put(0, 5); // 257 literal/length codes
  w.put(0, 5); // 1 distance code
  // At least 4 entries have to be sent. Four carry the lengths of symbols 16, 17, 18 and 0 in that
  // order, and symbols whose entries are not sent count as unused.
  w.put(static_cast<uint32_t>(hclenEntries - 4), 4);
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (int i = 0; i < hclenEntries; ++i)
    w.put(static_cast<uint32_t>(clLengths[order[i]]), 3);
  const Code cl(clLengths);
  for (auto [sym, extra] : symbolsWithExtra) {
    cl.write(w, sym);
    // Each repeat symbol carries its count in extra bits of its own width. Symbol 18 with 127
    // stands for 11 + 127 = 138 zero lengths.
    if (sym == 16) w.put(static_cast<uint32_t>(extra), 2);
    if (sym == 17) w.put(static_cast<uint32_t>(extra), 3);
    if (sym == 18) w.put(static_cast<uint32_t>(extra), 7);
  }
  for (int i = 0; i < 16; ++i)
    w.putByte(0);
  return w.bytes();
}

TEST(InflateHazards, EachBrokenRuleIsRefusedWithItsReason) {
  std::vector<int> cl15and18(19, 0);
  // Fifteen symbols here and symbol 18 below make 16 codes of four bits, a complete code. The
  // fault then lies only in how the symbols are used.
  for (int s = 0; s < 15; ++s)
    cl15and18[s] = 4;
  cl15and18[18] = 4;
  std::vector<int> cl15and16 = cl15and18;
  cl15and16[18] = 0;
  cl15and16[16] = 4;
  const auto litAandEnd = literalLengthsWith({{'a', 1}, {256, 1}});
  // One code of one bit is a valid distance code, so with 31 or 32 entries only the number of
  // codes breaks a rule.
  const auto oneDistanceOf = [](size_t n) {
    std::vector<int> d(n, 0);
    d[0] = 1;
    return d;
  };
  // Nineteen one-bit codes where only two fit. The other vector has a single one-bit code, which a
  // distance code may have but a code-length code may not.
  std::vector<int> allOne(19, 1);
  std::vector<int> onlyOne(19, 0);
  onlyOne[0] = 1;

  // A final stored block that gives its length as 5, whose complement would be 0xFFFA, and then
  // holds 0 in the complement's place.
  Bytes storedMismatch = {0x01, 0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e'};
  // Each stream is kept valid up to the rule it breaks, so the error names that rule. Repeating
  // 138 zeros, for instance, reaches 276 the second time, past the 257 + 1 lengths announced. The
  // distance code {1, 2, 0, 3} fills 1/2 + 1/4 + 1/8 = 7/8 of the code space, and distance symbol
  // 1 asks for 2 bytes back after a single 'a'.
  const struct {
    const char* name;
    Bytes stream;
    InflateError error;
  } cases[] = {
      {"block type 3", {0xFF, 0xFF}, InflateError::BadBlockType},
      {"stored length mismatch", storedMismatch, InflateError::StoredLengthMismatch},
      {"287 literal/length codes", dynamicBlock(literalLengthsWith({{'a', 1}, {256, 1}}, 287), {1}),
       InflateError::TooManyCodes},
      {"288 literal/length codes", dynamicBlock(literalLengthsWith({{'a', 1}, {256, 1}}, 288), {1}),
       InflateError::TooManyCodes},
      {"31 distance codes", dynamicBlock(litAandEnd, oneDistanceOf(31)),
       InflateError::TooManyCodes},
      {"32 distance codes", dynamicBlock(litAandEnd, oneDistanceOf(32)),
       InflateError::TooManyCodes},
      {"repeat code 16 as the first code length", codeLengthCode(cl15and16, 19, {{16, 0}}),
       InflateError::RepeatWithoutLength},
      {"over-subscribed code-length code", codeLengthCode(allOne, 19, {}),
       InflateError::BadCodeLengthCode},
      {"incomplete code-length code", codeLengthCode(onlyOne, 4, {}),
       InflateError::BadCodeLengthCode},
      {"code-length repeat past the end",
       codeLengthCode(cl15and18, 19, {{18, 127}, {18, 127}, {18, 127}}),
       InflateError::CodeLengthRepeatTooLong},
      {"over-subscribed literal/length code",
       dynamicBlock(literalLengthsWith({{'a', 1}, {'b', 1}, {256, 1}}), {1}),
       InflateError::BadLiteralLengthCode},
      {"incomplete literal/length code",
       dynamicBlock(literalLengthsWith({{'a', 1}, {256, 2}}), {1}),
       InflateError::BadLiteralLengthCode},
      {"literal/length code without end of block",
       dynamicBlock(literalLengthsWith({{'a', 1}, {'b', 1}}), {1}),
       InflateError::MissingEndOfBlock},
      {"single one-bit literal code without end of block",
       dynamicBlock(literalLengthsWith({{'a', 1}}), {1}), InflateError::MissingEndOfBlock},
      {"over-subscribed distance code", dynamicBlock(litAandEnd, {1, 1, 1}),
       InflateError::BadDistanceCode},
      {"incomplete distance code of a single two-bit code", dynamicBlock(litAandEnd, {2}),
       InflateError::BadDistanceCode},
      {"incomplete distance code of three codes", dynamicBlock(litAandEnd, {1, 2, 0, 3}),
       InflateError::BadDistanceCode},
      {"length symbol 286", fixedBlock({'a'}, 286, 0), InflateError::InvalidSymbol},
      {"length symbol 287", fixedBlock({'a'}, 287, 0), InflateError::InvalidSymbol},
      {"distance symbol 30", fixedBlock({'a', 'b', 'c'}, 257, 30), InflateError::InvalidSymbol},
      {"distance symbol 31", fixedBlock({'a', 'b', 'c'}, 257, 31), InflateError::InvalidSymbol},
      {"distance too far back", fixedBlock({'a'}, 257, 1), InflateError::DistanceTooFarBack},
      {"distance before any output", fixedBlock({}, 257, 0), InflateError::DistanceTooFarBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = inflateWhole(c.stream);
    EXPECT_EQ(r.consumed, -1);
    EXPECT_EQ(r.error, c.error);
    EXPECT_FALSE(r.ended);
    // An independent check that the stream really is malformed, and not just refused by this
    // decoder.
    Bytes viaZlib;
    EXPECT_FALSE(zlibInflate(c.stream.data(), c.stream.size(), viaZlib));
    // Fed a byte at a time, the careful steps alone see the rule broken.
    RecordingSink sink;
    InflateState2 inflater;
    inflater.setSink(&sink);
    // False here also covers a stream that merely did not end, so the error code must be compared
    // as well.
    EXPECT_FALSE(feedInChunks(inflater, c.stream, 1));
    EXPECT_EQ(inflater.error(), c.error);
  }
}

// Codes zlib takes though they leave part of the code space unused: a single one-bit code,
// as the only distance or as the only literal/length code (the end of block).
TEST(InflateState2, SingleOneBitCodesDecodeAsZlibDecodesThem) {
  const std::vector<int> onlyEnd = literalLengthsWith({{256, 1}});
  const struct {
    const char* name;
    std::vector<int> lit, dist;
  } cases[] = {
      {"only the end of block, no distance codes", onlyEnd, {0}},
      {"only the end of block, one one-bit distance code", onlyEnd, {1}},
      {"only the end of block, among 286 codes", literalLengthsWith({{256, 1}}, 286), {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The block with one code, then a fixed block that ends the stream with "ok".
    BitWriter w;
    // The block is marked as not last, so the decoder has to find the following header right after
    // a one-bit end-of-block code, in the middle of a byte.
    writeDynamicHeader(w, false, c.lit, c.dist);
    Code(c.lit).write(w, 256);
    w.put(1, 1);
    w.put(1, 2);
    fixedLiteralCode().write(w, 'o');
    fixedLiteralCode().write(w, 'k');
    fixedLiteralCode().write(w, 256);
    const Bytes stream = w.bytes();
    Bytes viaZlib;
    ASSERT_TRUE(zlibInflate(stream.data(), stream.size(), viaZlib));
    // Checks the stream built by hand before it is used to judge the decoder.
    ASSERT_EQ(viaZlib, bytesOf("ok"));
    const Result r = inflateWhole(stream);
    EXPECT_TRUE(r.ended) << static_cast<int>(r.error);
    EXPECT_EQ(r.out, viaZlib);
    bool ended = false;
    EXPECT_EQ(inflateInChunks(stream, 1, ended), viaZlib);
    EXPECT_TRUE(ended);
  }
}

TEST(InflateHazards, LengthCodeInABlockWithoutDistanceCodesIsInvalid) {
  // Every distance length 0: the block may hold literals only.
  std::vector<int> lit = literalLengthsWith({{'a', 2}, {256, 2}}, 258);
  // Length 1 for symbol 257 completes the literal code: 1/4 + 1/4 + 1/2 = 1. Lengths that are all
  // zero build without an error and give no table, so the refusal can come only when the match
  // asks for a distance.
  lit[257] = 1;
  BitWriter w;
  writeDynamicHeader(w, true, lit, {0});
  const Code litCode(lit);
  litCode.write(w, 'a');
  litCode.write(w, 257);
  for (int i = 0; i < 8; ++i)
    w.putByte(0);
  const Result r = inflateWhole(w.bytes());
  EXPECT_EQ(r.consumed, -1);
  EXPECT_EQ(r.error, InflateError::InvalidSymbol);
}

TEST(InflateHazards, TruncatedInputAtEveryByteNeverEnds) {
  const Bytes streams[] = {zlibDeflate(text(5000, 12), 9), zlibDeflate(randomBytes(300, 11), 0),
                           zlibDeflate(text(600, 13), 6, Z_FIXED)};
  for (const Bytes& packed : streams) {
    Bytes full;
    ASSERT_TRUE(zlibInflate(packed.data(), packed.size(), full));
    // Starts with an empty prefix and stops one byte short of the stream. Even the last byte
    // carries bits that are needed to end it.
    for (size_t cut = 0; cut < packed.size(); ++cut) {
      const Bytes prefix(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
      const Result r = inflateWhole(prefix);
      ASSERT_FALSE(r.ended) << "cut at " << cut;
      ASSERT_LE(r.consumed, static_cast<int64_t>(cut));
      // This has to come before the comparison below, which reads as many bytes of full as were
      // put out.
      ASSERT_LE(r.out.size(), full.size());
      ASSERT_TRUE(std::equal(r.out.begin(), r.out.end(), full.begin())) << "cut at " << cut;
    }
  }
}

TEST(InflateHazards, OutputLargerThanTheSinkTakesStops) {
  const Bytes input(500000, 'q');
  const Bytes packed = zlibDeflate(input, 9);
  RecordingSink sink;
  // Three pieces of 32768 make 98304 and fit; a fourth would make 131072. The sink still reports
  // free room and then refuses the write, which is an error and not a reason to wait.
  sink.limit = 100000;
  InflateState2 inflater;
  inflater.setSink(&sink);
  int64_t consumed = 0;
  inflater.inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
  EXPECT_EQ(consumed, -1);
  EXPECT_EQ(inflater.error(), InflateError::SinkRefused);
  EXPECT_LE(sink.data.size(), 100000u);
  // A refused decoder stays refused.
  inflater.inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
  EXPECT_EQ(consumed, -1);
}

TEST(InflateHazards, RandomBytesNeverReadOrWriteOutOfBoundsAndAgreeWithZlib) {
  std::mt19937 gen(21);
  for (int i = 0; i < 3000; ++i) {
    const size_t n = 1 + gen() % 200;
    Bytes junk = randomBytes(n, static_cast<uint32_t>(i));
    // Bits 1 and 2 of the first byte hold the block type. Even i sets type 1 and odd i type 2:
    // 0xFF with i = 1 becomes 0xF9 | 4 = 0xFD. The last-block bit stays random.
    junk[0] = static_cast<unsigned char>((junk[0] & ~6u) | ((i % 2 + 1) << 1)); // fixed or dynamic
    const Result r = inflateWhole(junk);
    Bytes viaZlib;
    const bool zlibOk = zlibInflate(junk.data(), junk.size(), viaZlib);
    ASSERT_EQ(r.ended, zlibOk) << i;
    // Output is compared only for streams that end. How much each decoder has handed over when it
    // meets a fault is left open.
    if (r.ended) {
      ASSERT_TRUE(r.out == viaZlib) << i;
    }
  }
}

// ---- A sink that lends room: the decoder writes into it directly, in rooms of any size.

TEST(InflateState2, ALendingSinkGetsTheStreamInRoomsOfAnySize) {
  const Bytes shortText = text(3000, 40);
  const Bytes longText = text(150000, 41);
  const Bytes noise = randomBytes(70000, 42);
  const struct {
    const char* name;
    // A reference, so that cases can share inputs made above. In the records case it binds to a
    // temporary, which the brace initialization keeps alive as long as cases itself.
    const Bytes& plain;
    Bytes packed;
    std::vector<uint32_t> rooms;
    std::vector<size_t> chunks;
  } cases[] = {
      {"short text", shortText, zlibDeflate(shortText, 6), {1, 2, 7}, {5, 100000}},
      {"text",
       longText,
       zlibDeflate(longText, 6),
       {299, 300, 301, 4096, 1u << 20},
       {37, 4096, 1u << 20}},
      {"records",
       records(100000, 43),
       zlibDeflate(records(100000, 43), 6),
       {301, 1u << 20},
       {1u << 20}},
      {"stored", noise, zlibDeflate(noise, 0), {7000, 1u << 20}, {4096}},
  };
  for (const auto& c : cases) {
    for (uint32_t room : c.rooms) {
      for (size_t chunk : c.chunks) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << ", rooms of " << room << ", chunks of " << chunk);
        LendingSink sink;
        // Rooms of 1 and 2 bytes are smaller than the shortest match, so each match there has to
        // continue over several rooms. The largest room takes the whole output at once.
        sink.roomSize = room;
        auto inflater = std::make_unique<InflateState2>();
        inflater->setSink(&sink);
        ASSERT_TRUE(feedInChunks(*inflater, c.packed, chunk));
        EXPECT_TRUE(sink.data == c.plain);
        // The lending sink's write always fails, and a decoder that has been lent room must not
        // fall back on it.
        EXPECT_EQ(sink.writesTried, 0);
        for (uint32_t n : sink.commits)
          ASSERT_LE(n, room);
      }
    }
  }
}

TEST(InflateState2, AStreamThatFillsTheOnlyRoomExactlyEnds) {
  // The end-of-block code comes after the room's last byte: it needs no room of its own.
  for (const Bytes& plain : {text(50000, 46), randomBytes(1000, 47), bytesOf("x")}) {
    SCOPED_TRACE(plain.size());
    LendingSink sink;
    sink.roomSize = static_cast<uint32_t>(plain.size());
    // A second request would get a null pointer, which the decoder reports as a refusal. The
    // stream can end only if no further room is asked for once the last byte is written.
    sink.lendsLeft = 1;
    InflateState2 inflater;
    inflater.setSink(&sink);
    const Bytes packed = zlibDeflate(plain, 6);
    int64_t consumed = 0;
    inflater.inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
    EXPECT_TRUE(inflater.streamEnded());
    EXPECT_TRUE(sink.data == plain);
  }
}

TEST(InflateHazards, ALendingSinkThatKeepsTooLittleOrStopsLendingIsRefused) {
  const Bytes input = text(100000, 44);
  const Bytes packed = zlibDeflate(input, 6);
  const struct {
    const char* name;
    uint64_t keep;
    int64_t lends;
  } cases[] = {
      {"keeps 1000 bytes in front of its rooms", 1000, -1},
      {"stops lending after two rooms", UINT64_MAX, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LendingSink sink;
    sink.roomSize = 5000;
    // The first room has no history because nothing has been written yet. By the second, 5000
    // bytes are out and the sink keeps only 1000 of them in front, less than matches may reach
    // back to.
    sink.keep = c.keep;
    sink.lendsLeft = c.lends;
    InflateState2 inflater;
    inflater.setSink(&sink);
    int64_t consumed = 0;
    inflater.inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
    EXPECT_EQ(consumed, -1);
    EXPECT_EQ(inflater.error(), InflateError::SinkRefused);
    // What it took before is the stream as far as it went.
    ASSERT_LT(sink.data.size(), input.size());
    // Two rooms of 5000 hold at most 10000 of the 100000 bytes, so what was committed must be a
    // true beginning of the input, with nothing wrong at its end.
    EXPECT_TRUE(std::equal(sink.data.begin(), sink.data.end(), input.begin()));
  }
}

TEST(InflateState2, WaitsForALendingSinkWithoutRoomAndResumes) {
  const Bytes input = text(120000, 45);
  const Bytes packed = zlibDeflate(input, 6);
  LendingSink sink;
  sink.roomSize = 10000;
  // A lend with a pointer but no room means wait, unlike a null pointer, which means the sink has
  // stopped lending. Three such lends come before the first usable room.
  sink.emptyLends = 3;
  InflateState2 inflater;
  inflater.setSink(&sink);
  size_t at = 0;
  int calls = 0;
  for (; calls < 100 && !inflater.streamEnded(); ++calls) {
    int64_t consumed = 0;
    // Each call is marked as last because it holds the stream's end, even when the sink makes it
    // stop early.
    inflater.inflateChunk(packed.data() + at, static_cast<int64_t>(packed.size() - at), true,
                          consumed);
    ASSERT_GE(consumed, 0);
    if (!inflater.streamEnded()) at += static_cast<size_t>(consumed);
  }
  EXPECT_EQ(sink.emptyLends, 0);
  EXPECT_GT(calls, 3); // each room-less lend ended a call
  EXPECT_TRUE(inflater.streamEnded());
  EXPECT_TRUE(sink.data == input);
}

TEST(InflateHazards, AMatchCannotReachBytesTheSinkHeldBeforeTheStream) {
  // The sink already holds "abc"; the stream's first item copies 3 bytes from 3 back.
  LendingSink sink;
  sink.data = bytesOf("abc");
  // Symbol 257 is a match of 3 bytes and distance symbol 2 means 3 back. The sink reports "abc" as
  // history in front of its room, so the bytes are there to read, and the decoder must count only
  // its own output when it checks the distance.
  const Bytes stream = fixedBlock({}, 257, 2);
  InflateState2 inflater;
  inflater.setSink(&sink);
  int64_t consumed = 0;
  inflater.inflateChunk(stream.data(), static_cast<int64_t>(stream.size()), true, consumed);
  EXPECT_EQ(consumed, -1);
  EXPECT_EQ(inflater.error(), InflateError::DistanceTooFarBack);
  EXPECT_EQ(sink.data, bytesOf("abc"));
}

} // namespace
} // namespace tessaryxml
