/*
 * Calls the sources, the sinks and the text-or-binary counter directly, without a pipeline, to pin
 * down what their return values and counts mean at the edges. The memory source knows its end as
 * soon as the last byte is handed out, while the file source learns it from a further read. The
 * sinks differ in whether they count into total and in what they do with bytes that don't fit.
 */
#include "tessaryxml/zip/pipeline/sources_and_sinks.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/zip/pipeline/determine_ascii.h"

namespace tessaryxml {
namespace {

TEST(MemoryDataSource, ReadsInPiecesThenReportsTheEnd) {
  const unsigned char data[] = {1, 2, 3, 4, 5};
  MemoryDataSource source;
  source.setData(data, 5);
  unsigned char buf[3];
  uint32_t count = 0;
  EXPECT_TRUE(source.read(buf, 3, count));
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(source.atEnd());
  EXPECT_TRUE(source.read(buf, 3, count));
  EXPECT_EQ(count, 2u);
  // The second read puts 4 and 5 at the front of buf, so the last byte of the data stands at index
  // 1.
  EXPECT_EQ(buf[1], 5);
  EXPECT_TRUE(source.atEnd());
  EXPECT_FALSE(source.read(buf, 3, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(source.total, 5u);
}

TEST(MemoryDataSource, InPlaceReadHandsTheWholeBlockOnce) {
  unsigned char data[] = {9, 8, 7, 6};
  MemoryDataSource source;
  source.setData(data, 4);
  uint32_t count = 0;
  // The destination is the source's own block, so no byte has to move, but the position must still
  // advance or the next call would hand out the same four bytes again.
  EXPECT_TRUE(source.read(data, 4, count));
  EXPECT_EQ(count, 4u);
  EXPECT_TRUE(source.atEnd());
  EXPECT_FALSE(source.read(data, 4, count));
  EXPECT_EQ(count, 0u);
}

TEST(MemoryDataSource, EmptySourceIsAtEndAtOnce) {
  MemoryDataSource source;
  source.setData(nullptr, 0);
  EXPECT_TRUE(source.atEnd());
}

TEST(FileDataSource, EndsOnlyAfterAReadFindsNothing) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fwrite("abcd", 1, 4, f);
  std::rewind(f);
  FileDataSource source(f);
  unsigned char buf[4];
  uint32_t count = 0;
  // A read of no bytes, or into no buffer, is a failure and must not be taken for the end of the
  // file.
  EXPECT_FALSE(source.read(buf, 0, count));
  EXPECT_FALSE(source.read(nullptr, 4, count));
  EXPECT_TRUE(source.read(buf, 4, count));
  EXPECT_EQ(count, 4u);
  EXPECT_FALSE(source.atEnd()); // exactly exhausted, but no read has seen the end yet
  // At the end the file source answers true with a count of 0, where the memory source answers
  // false.
  EXPECT_TRUE(source.read(buf, 4, count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(source.atEnd());
  // The source lets go of the stream at the end without closing it; the test still owns f and
  // closes it below.
  EXPECT_EQ(source.stream, nullptr);
  std::fclose(f);
}

TEST(FileDataSource, ReadErrorFailsInsteadOfEndingTheData) {
  FILE* f = std::fopen("/dev/null", "w"); // not readable: fread sets the error flag
  ASSERT_NE(f, nullptr);
  FileDataSource source(f);
  unsigned char buf[4];
  uint32_t count = 0;
  // False is what separates an error from the end of the data, which is true with a count of 0.
  EXPECT_FALSE(source.read(buf, 4, count));
  std::fclose(f);
}

TEST(FileDataSink, FailsWhenTheDeviceIsFull) {
  FILE* f = std::fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  // Without a stdio buffer the eight bytes go to the device at once. With one they would fit in
  // memory, and the error would show up only at a later flush.
  std::setvbuf(f, nullptr, _IONBF, 0);
  FileDataSink sink(f);
  const unsigned char data[8] = {};
  EXPECT_TRUE(sink.write(data, 0));
  EXPECT_FALSE(sink.write(data, 8));
  EXPECT_EQ(sink.total, 0u);
  std::fclose(f);
  FileDataSink none;
  EXPECT_FALSE(none.write(data, 8));
}

TEST(DataBufferSink, AppendsWithoutCounting) {
  DataBuffer buffer;
  DataBufferSink sink(&buffer);
  const unsigned char data[3] = {1, 2, 3};
  EXPECT_TRUE(sink.write(data, 3));
  EXPECT_TRUE(sink.write(data, 2));
  EXPECT_EQ(buffer.getSize(), 5u);
  EXPECT_EQ(sink.total, 0u);
  uint32_t free = 0;
  EXPECT_TRUE(sink.freeSpace(free));
  // The room is a fixed 2^31 - 1, not reduced by the five bytes already appended.
  EXPECT_EQ(free, 2147483647u);
  DataBufferSink none;
  EXPECT_FALSE(none.write(data, 3));
}

TEST(MemoryDataSink, TakesWhatFitsAndSaysSo) {
  MemoryDataSink sink(4);
  const unsigned char data[6] = {1, 2, 3, 4, 5, 6};
  // Of six bytes the first four are stored, and the answer is still false because two were left
  // out.
  EXPECT_FALSE(sink.write(data, 6));
  EXPECT_EQ(sink.total, 4u);
  EXPECT_EQ(sink.pendingBytes(), 4u);
  // Starts at 99 so that the 0 below proves freeSpace sets it even when it answers false.
  uint32_t free = 99;
  EXPECT_FALSE(sink.freeSpace(free));
  EXPECT_EQ(free, 0u);
}

TEST(NullDataSink, CountsEverything) {
  NullDataSink sink;
  // The null pointer is allowed because the bytes are never looked at; just the length is added.
  EXPECT_TRUE(sink.write(nullptr, 12));
  EXPECT_EQ(sink.total, 12u);
  uint32_t free = 0;
  EXPECT_TRUE(sink.freeSpace(free));
  EXPECT_EQ(free, 999999999u);
}

TEST(DetermineAscii, BinaryWhenControlBytesPassAQuarterOfText) {
  struct Case {
    int letters, zeros, high;
    bool binary;
  };
  // Zeros and the high byte 200 count against a quarter of the letters: 26 is more than 100 / 4 =
  // 25 and makes the data binary, 25 is not. One high byte passes a quarter of 3 letters but not
  // of 4, and empty data is text.
  const Case cases[] = {
      {100, 26, 0, true}, {100, 25, 0, false}, {0, 0, 0, false},
      {0, 1, 0, true},    {4, 0, 1, false},    {3, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letters << " " << c.zeros << " " << c.high);
    std::string s(static_cast<size_t>(c.letters), 'a');
    s.append(static_cast<size_t>(c.zeros), '\0');
    s.append(static_cast<size_t>(c.high), '\xC8');
    DetermineAscii ascii;
    ascii.count(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    EXPECT_EQ(ascii.isBinary(), c.binary);
  }
}

TEST(DetermineAscii, LooksAtTheFirst800BytesOnly) {
  std::string s(800, 'x');
  s.append(5000, '\0');
  DetermineAscii ascii;
  ascii.count(reinterpret_cast<const unsigned char*>(s.data()), 500);
  // The second call offers 5300 bytes, of which 300 still count. Had the 5000 zeros counted too,
  // they would far exceed a quarter of the 800 letters and the answer would be binary.
  ascii.count(reinterpret_cast<const unsigned char*>(s.data()) + 500, s.size() - 500);
  EXPECT_EQ(ascii.bytesCounted(), 800u);
  EXPECT_FALSE(ascii.isBinary());
  ascii.reset();
  EXPECT_EQ(ascii.bytesCounted(), 0u);
}

} // namespace
} // namespace tessaryxml
