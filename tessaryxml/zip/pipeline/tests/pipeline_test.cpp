/*
 * Checks DataPipeline with CRC stages between in-memory bytes and a sink that takes little at a
 * time. A stage gets its work buffer, source and sink first, is then added to a pipeline, and its
 * CRC and byte counts are read once run() has returned. Two stages are chained by making the
 * second one the first one's sink. The failure cases cover a sink without room, a refused write
 * and a thrown exception, which run() has to turn into false.
 */
#include "tessaryxml/zip/pipeline/data_pipeline.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/crc32/zip_crc.h"
#include "tessaryxml/zip/pipeline/crc_processor.h"

namespace tessaryxml {
namespace {

// Takes at most `room` bytes per slice: a sink that makes every stage stop and resume.
struct TrickleSink : DataSink {
  explicit TrickleSink(uint32_t limit) : room(limit) {}
  bool write(const unsigned char* bytes, uint32_t n) override {
    // A slice larger than the room is refused whole, with nothing stored, so a stage that ignores
    // freeSpace fails its run instead of passing unnoticed.
    if (n > room) return false;
    data.append(reinterpret_cast<const char*>(bytes), n);
    total += n;
    return true;
  }
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    // The room is never used up: the same amount is offered after each write. A room of 0 answers
    // false, which stands for a sink that takes nothing.
    free = room;
    return room > 0;
  }
  uint32_t room;
  std::string data;
};

std::vector<unsigned char> sample(size_t n) {
  std::vector<unsigned char> v(n);
  uint32_t x = 12345;
  for (auto& b : v) {
    // The fixed seed gives the same bytes in each run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return v;
}

uint32_t crcOf(const std::vector<unsigned char>& v) {
  ZipCRC crc;
  crc.begin();
  crc.update(v.data(), v.size());
  return crc.result();
}

// Runs one CRC stage from the bytes into the sink.
bool runCrcStage(const std::vector<unsigned char>& input, uint32_t work, DataSink& sink,
                 CrcProcessor& stage) {
  // The source lives only for this call, so a stage that is to run again needs a new setSource
  // first.
  MemoryDataSource source;
  source.setData(input.data(), input.size());
  stage.setOwnWorkBuffer(work);
  stage.setSource(&source);
  stage.sink = &sink;
  DataPipeline pipeline;
  pipeline.addProcessor(&stage);
  return pipeline.run();
}

TEST(DataPipeline, EmptySourceRunsBeginAPassAndEnd) {
  MemoryDataSource source;
  source.setData(nullptr, 0);
  TrickleSink sink(10);
  CrcProcessor stage;
  stage.setOwnWorkBuffer(16);
  stage.setSource(&source);
  stage.sink = &sink;
  DataPipeline pipeline;
  pipeline.addProcessor(&stage);
  EXPECT_TRUE(pipeline.run());
  EXPECT_EQ(stage.finalCrc, 0u);
  EXPECT_EQ(stage.bytesIn, 0u);
  // The end of the data must reach the sink even though no byte did.
  EXPECT_TRUE(sink.done);
}

TEST(DataPipeline, EveryWorkSizeAndSinkRoomGivesTheSameBytesAndCrc) {
  const std::vector<unsigned char> input = sample(300);
  const std::string expected(input.begin(), input.end());
  // Both loops take 1, 4, 7 and so on up to 40, which gives 196 pairs with the work buffer smaller
  // than, equal to and larger than the sink's room.
  for (uint32_t work = 1; work <= 40; work += 3) {
    for (uint32_t room = 1; room <= 40; room += 3) {
      TrickleSink sink(room);
      CrcProcessor stage;
      ASSERT_TRUE(runCrcStage(input, work, sink, stage)) << work << "/" << room;
      ASSERT_EQ(sink.data, expected) << work << "/" << room;
      ASSERT_EQ(stage.finalCrc, crcOf(input));
      ASSERT_EQ(stage.bytesIn, input.size());
      ASSERT_EQ(stage.bytesOut, input.size());
    }
  }
}

TEST(DataPipeline, ChainedStagesPassThroughTheRing) {
  // The second stage has no source: it drains the ring the first one writes into, around
  // the ring's end many times over.
  const std::vector<unsigned char> input = sample(180000);
  // The input is three fills of the 60000-byte work buffer; the rooms let the last sink take at
  // most 1000, 7168 or 60000 bytes per slice.
  for (uint32_t room : {1000u, 7u * 1024u, 60000u}) {
    MemoryDataSource source;
    source.setData(input.data(), input.size());
    TrickleSink sink(room);
    CrcProcessor first, second;
    first.setOwnWorkBuffer(60000);
    first.setSource(&source);
    first.sink = &second;
    second.sink = &sink;
    second.histogram = true;
    DataPipeline pipeline;
    pipeline.addProcessor(&first);
    pipeline.addProcessor(&second);
    ASSERT_TRUE(pipeline.run());
    EXPECT_EQ(sink.data.size(), input.size());
    // A plain comparison keeps 180000 bytes out of the failure message, where EXPECT_EQ would
    // print both strings.
    EXPECT_TRUE(sink.data == std::string(input.begin(), input.end()));
    EXPECT_EQ(second.finalCrc, crcOf(input));
    EXPECT_EQ(first.finalCrc, second.finalCrc);
    EXPECT_EQ(second.bytesIn, input.size());
    EXPECT_TRUE(second.ascii.isBinary());
    EXPECT_TRUE(sink.done);
  }
}

TEST(DataPipeline, ASinkThatNeverTakesEndsTheRunWithFailure) {
  TrickleSink sink(0);
  CrcProcessor stage;
  EXPECT_FALSE(runCrcStage(sample(100), 64, sink, stage));
  EXPECT_FALSE(sink.done);
}

TEST(DataPipeline, AFailedWriteEndsTheRunWithFailure) {
  struct Refusing : TrickleSink {
    // The inherited freeSpace still offers 50 bytes, so the stage gets as far as write and the
    // failure comes from there, not from a lack of room.
    Refusing() : TrickleSink(50) {}
    bool write(const unsigned char*, uint32_t) override { return false; }
  } sink;
  CrcProcessor stage;
  EXPECT_FALSE(runCrcStage(sample(100), 64, sink, stage));
}

TEST(DataPipeline, AnExceptionInASliceIsLoggedAndEndsTheRun) {
  struct Throwing : CrcProcessor {
    // Throws before any work buffer is touched, which is why none is set below.
    int timeSlice() override { throw std::runtime_error("boom"); }
  } stage;
  MemoryDataSource source;
  const unsigned char byte = 1;
  source.setData(&byte, 1);
  TrickleSink sink(10);
  stage.setSource(&source);
  stage.sink = &sink;
  Logger log;
  DataPipeline pipeline;
  pipeline.log = &log;
  pipeline.addProcessor(&stage);
  EXPECT_FALSE(pipeline.run());
  StringBuffer text;
  log.getTextLog(text);
  EXPECT_TRUE(text.contains("Exception occured in data pipeline time slice."));
}

TEST(DataPipeline, WithoutStagesItReturns) {
  DataPipeline pipeline;
  EXPECT_TRUE(pipeline.run());
}

TEST(DataPipeline, PipelinesAndStagesCountTheirNamesSeparately) {
  DataPipeline a, b;
  CrcProcessor s1, s2;
  // Skips the prefix and parses the digits after it. The checks compare neighbours instead of
  // fixed numbers, because tests run earlier in the same process may have used some already.
  auto number = [](const StringBuffer& name, const char* prefix) {
    return std::stoi(name.getString() + std::strlen(prefix));
  };
  EXPECT_EQ(number(b.name(), "DataPipeline_"), number(a.name(), "DataPipeline_") + 1);
  EXPECT_EQ(number(s2.name(), "processor_"), number(s1.name(), "processor_") + 1);
  EXPECT_STREQ(s1.processorName(), "CrcProcessor");
}

} // namespace
} // namespace tessaryxml
