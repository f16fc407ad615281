/*
 * Runs the deflate stage inside a real pipeline, fed from memory or from another stage's ring, and
 * checks the output by inflating it again with both this library's inflater and zlib. Counts, CRC
 * and the text or binary verdict are read from the stage after the run. Protection is driven by
 * process-wide zip settings, so the tests that switch it on also switch it off, before any
 * assertion that could leave the test early.
 */
#include "tessaryxml/zip/deflate/deflate_processor.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/zip/deflate/zip_decode_processor.h"
#include "tessaryxml/zip/inflate/inflate_state.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"
#include "tessaryxml/zip/pipeline/crc_processor.h"
#include "tessaryxml/zip/pipeline/data_pipeline.h"
#include "tessaryxml/zip/settings/zip_settings.h"

namespace tessaryxml {
namespace {

using namespace testing_deflate;
using Bytes = std::vector<unsigned char>;

// Every seventh byte comes from a fixed pseudo-random sequence and the others from a cycle of
// thirteen letters, so the data shrinks under deflate without being trivial, and is the same on
// each run.
Bytes sample(size_t n) {
  Bytes v(n);
  uint32_t x = 99;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = static_cast<unsigned char>(i % 7 == 0 ? (x >> 24) : 'a' + (i % 13));
  }
  return v;
}

Bytes ourInflate(const Bytes& packed) {
  RecordingSink sink;
  auto inflater = std::make_unique<InflateState2>();
  inflater->setSink(&sink);
  int64_t consumed = 0;
  inflater->inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
  EXPECT_TRUE(inflater->streamEnded());
  return sink.data;
}

struct Deflated {
  Bytes out;
  uint64_t in = 0, outCount = 0;
  uint32_t crc = 0;
  bool binary = false;
};

Deflated deflateFromMemory(const Bytes& input, uint32_t room = UINT32_MAX, bool countOnly = false) {
  MemoryDataSource source;
  source.setData(input.data(), input.size());
  RecordingSink sink;
  sink.room = room;
  DeflateProcessor stage;
  stage.countOnly = countOnly;
  // Larger than the stage's 25000-byte output buffer, so input and output do not move in equal
  // steps.
  stage.setOwnWorkBuffer(60000);
  stage.setSource(&source);
  stage.sink = &sink;
  DataPipeline pipeline;
  pipeline.addProcessor(&stage);
  EXPECT_TRUE(pipeline.run());
  EXPECT_TRUE(sink.done);
  return {sink.data, stage.bytesIn, stage.bytesOut, stage.finalCrc, stage.ascii.isBinary()};
}

TEST(DeflateProcessor, EmptySourceGivesTheTwoByteEmptyStream) {
  const Deflated d = deflateFromMemory({});
  // One final block with fixed codes and nothing but its end mark: 1 bit for final, 2 for the type
  // and 7 zero bits for the mark make 10 bits, hence two bytes.
  EXPECT_EQ(d.out, (Bytes{0x03, 0x00}));
  EXPECT_EQ(d.in, 0u);
  EXPECT_EQ(d.outCount, 2u);
  EXPECT_EQ(d.crc, 0u);
}

TEST(DeflateProcessor, OutputIsRawDeflateThatBothDecodersRestore) {
  const Bytes input = sample(100000);
  // Small rooms make the stage keep output over many slices: with 17 bytes free at a time, a full
  // buffer of 25000 needs 1471 sends.
  for (uint32_t room : {UINT32_MAX, 1000u, 17u}) {
    SCOPED_TRACE(room);
    const Deflated d = deflateFromMemory(input, room);
    EXPECT_EQ(d.in, 100000u);
    EXPECT_EQ(d.outCount, d.out.size());
    EXPECT_LT(d.out.size(), input.size());
    EXPECT_EQ(d.crc, crcOf(input));
    EXPECT_TRUE(ourInflate(d.out) == input);
    Bytes viaZlib;
    EXPECT_TRUE(zlibInflate(d.out.data(), d.out.size(), viaZlib));
    EXPECT_TRUE(viaZlib == input);
  }
}

TEST(DeflateProcessor, MatchesZlibWithTheSameSettingsByteForByte) {
  // More than the 60000-byte work buffer holds, so the input cannot arrive in one read and the
  // match also shows that the split leaves no trace in the output.
  const Bytes input = sample(70000);
  EXPECT_TRUE(deflateFromMemory(input).out == zlibDeflate(input, 6));
}

TEST(DeflateProcessor, TakesItsInputFromItsRing) {
  // A CRC stage feeds the deflate stage's ring; the deflate stage has no source.
  const Bytes input = sample(150000);
  MemoryDataSource source;
  source.setData(input.data(), input.size());
  RecordingSink sink;
  sink.room = 3000;
  CrcProcessor first;
  first.setOwnWorkBuffer(7000);
  first.setSource(&source);
  DeflateProcessor second;
  // A stage is itself a sink: what the first one passes on lands in the second one's ring, which
  // is used because the second has no source.
  first.sink = &second;
  second.sink = &sink;
  DataPipeline pipeline;
  pipeline.addProcessor(&first);
  pipeline.addProcessor(&second);
  ASSERT_TRUE(pipeline.run());
  EXPECT_TRUE(ourInflate(sink.data) == input);
  EXPECT_EQ(second.bytesIn, input.size());
  EXPECT_EQ(second.finalCrc, crcOf(input));
  EXPECT_STREQ(second.processorName(), "DeflateProcessor");
}

TEST(DeflateProcessor, TextAndBinaryInputAreTold) {
  EXPECT_FALSE(deflateFromMemory(Bytes(2000, 'x')).binary);
  EXPECT_TRUE(deflateFromMemory(Bytes(2000, 0)).binary);
}

TEST(DeflateProcessor, TraditionalProtectionWritesTheHeaderAndEncrypts) {
  const Bytes input = sample(5000);
  zipPasswordProtect = true;
  zipPasswordText().setString("pw");
  // The header is written before the stage knows the CRC of its whole input, so the value has to
  // be supplied beforehand.
  zipFirstPassCrc = crcOf(input);
  const Deflated d = deflateFromMemory(input);
  zipPasswordProtect = false;
  zipPasswordText().setString("");
  ASSERT_GT(d.out.size(), 12u);
  EXPECT_EQ(d.outCount, d.out.size());

  PwdProtect pwd;
  pwd.setPassword("pw");
  pwd.initKeys();
  ASSERT_TRUE(pwd.checkHeader(d.out.data(), crcOf(input), 0, false));
  Bytes body(d.out.begin() + 12, d.out.end());
  // The header check has already moved the keys over the 12 header bytes, so decryption goes on
  // from there with the body.
  pwd.decrypt(body.data(), static_cast<int64_t>(body.size()));
  EXPECT_TRUE(ourInflate(body) == input);
}

TEST(DeflateProcessor, CountingPassIsPlainDeflateUnderProtection) {
  // The pass that finds the CRC before a protected write leaves the settings alone, so a
  // write on another thread meanwhile still sees them.
  const Bytes input = sample(5000);
  zipPasswordProtect = true;
  zipPasswordText().setString("pw");
  const Deflated counted = deflateFromMemory(input, UINT32_MAX, true);
  // Still on after the run: the pass was kept plain by countOnly and not by changing the shared
  // setting.
  EXPECT_TRUE(zipPasswordProtect);
  zipPasswordProtect = false;
  zipPasswordText().setString("");
  EXPECT_EQ(counted.outCount, counted.out.size());
  EXPECT_EQ(counted.crc, crcOf(input));
  EXPECT_TRUE(ourInflate(counted.out) == input);
}

TEST(ZipDecodeProcessor, CopiesOrDecryptsItsInput) {
  const Bytes input = sample(3000);
  for (bool withKeys : {false, true}) {
    SCOPED_TRACE(withKeys);
    Bytes data = input;
    PwdProtect enc;
    enc.setPassword("k");
    enc.initKeys();
    if (withKeys) enc.encrypt(data.data(), static_cast<int64_t>(data.size()));
    // A second object with fresh keys, because encrypting has moved the first one's keys on.
    PwdProtect dec;
    dec.setPassword("k");
    dec.initKeys();
    MemoryDataSource source;
    source.setData(data.data(), data.size());
    RecordingSink sink;
    sink.room = 700;
    ZipDecodeProcessor stage;
    // Three times smaller than the input, so the keys must carry over from one block to the next.
    stage.setOwnWorkBuffer(1000);
    stage.setSource(&source);
    stage.sink = &sink;
    if (withKeys) stage.pwd = &dec;
    DataPipeline pipeline;
    pipeline.addProcessor(&stage);
    ASSERT_TRUE(pipeline.run());
    EXPECT_TRUE(sink.data == input);
    EXPECT_EQ(stage.bytesIn, input.size());
    EXPECT_EQ(stage.bytesOut, stage.bytesIn);
    EXPECT_STREQ(stage.processorName(), "PassThruProcessor");
  }
}

} // namespace
} // namespace tessaryxml
