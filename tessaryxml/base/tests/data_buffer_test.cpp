/*
 * Checks DataBuffer through its public calls: who owns the memory, how capacity grows, block
 * padding, and loading files. A buffer may own its block or borrow foreign memory, and the tests
 * follow it from one state to the other through append, clear, takeFrom and adopt. The file tests
 * build real files, folders and pipes in a temporary directory, load them, and compare the bytes
 * or the logged message. The limit tests reach sizes near 4 GiB with a false length or a sparse
 * file, so they need neither the memory nor the disk space.
 */
#include "tessaryxml/base/data_buffer.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using testing::TempDir;

// Passes the size explicitly, so zero bytes inside the buffer survive into the string and take
// part in the comparison.
std::string bytes(const DataBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.getSize());
}

std::string errorLog(Logger& log) {
  StringBuffer out;
  log.getTextLog(out);
  return testing::text(out);
}

TEST(DataBuffer, ConstructionAndOwnership) {
  DataBuffer sized(32);
  EXPECT_EQ(sized.capacity(), 32u);
  EXPECT_EQ(sized.getSize(), 0u);
  // Reads inside the capacity but past the size, which is still 0: a freshly sized block must read
  // as zero there.
  EXPECT_EQ(sized.data()[31], 0);

  DataBuffer b;
  EXPECT_TRUE(b.setData("abc", 3));
  EXPECT_EQ(b.capacity(), 3u);
  DataBuffer copy;
  EXPECT_TRUE(copy.assign(b));
  EXPECT_EQ(bytes(copy), "abc");
  DataBuffer moved;
  // The block changes hands: the source must end with size 0 and a null pointer, so two buffers
  // cannot both hold it.
  moved.takeFrom(copy);
  EXPECT_EQ(bytes(moved), "abc");
  EXPECT_EQ(copy.getSize(), 0u);
  EXPECT_EQ(copy.data(), nullptr);
  // The block has to be heap memory because adopt takes ownership of it; this test does not free
  // it afterwards.
  void* block = std::malloc(2);
  std::memcpy(block, "xy", 2);
  moved.adopt(block, 2);
  EXPECT_EQ(bytes(moved), "xy");
  moved.clear();
  EXPECT_EQ(moved.getSize(), 0u);
  // clear drops the capacity along with the size, so the next append starts again from an empty
  // buffer.
  EXPECT_EQ(moved.capacity(), 0u);
}

TEST(DataBuffer, BorrowedMemoryIsCopiedAtFirstGrowthAndNeverFreed) {
  const char stackBytes[] = "borrowed";
  DataBuffer b;
  b.borrow(stackBytes, 8);
  EXPECT_TRUE(b.isBorrowed());
  // While the memory is borrowed no writable pointer is handed out; callers must be ready for null
  // here.
  EXPECT_EQ(b.mutableData(), nullptr);
  b.removeFront(2); // borrowed memory is not written
  EXPECT_EQ(bytes(b), "rrowed");
  EXPECT_STREQ(stackBytes, "borrowed");
  // Six bytes are left in the view, so the append gives 7. It needs writable memory, which makes
  // the buffer copy the view and stop borrowing.
  EXPECT_EQ(b.appendByte('!'), 7u);
  EXPECT_FALSE(b.isBorrowed());
  EXPECT_EQ(bytes(b), "rrowed!");
  // Compares with stackBytes + 2 because removeFront moved the start of the view by two bytes.
  EXPECT_NE(static_cast<const void*>(b.data()), static_cast<const void*>(stackBytes + 2));
  DataBuffer c;
  c.borrow(stackBytes, 8);
  c.clear(); // must not free the stack bytes
  EXPECT_TRUE(c.isBorrowed());
}

TEST(DataBuffer, AppendGrowthSteps) {
  DataBuffer b;
  EXPECT_EQ(b.appendByte(1), 1u);
  // A small append to an empty buffer reserves 20000 bytes, so the following 100 bytes fit without
  // growth.
  EXPECT_EQ(b.capacity(), 20000u);
  std::vector<unsigned char> big(30000, 7);
  EXPECT_EQ(b.append(big.data(), 100), 101u);
  EXPECT_EQ(b.capacity(), 20000u);
  EXPECT_EQ(b.append(big.data(), 30000), 30101u);
  EXPECT_EQ(b.capacity(), 30101u); // n of 20000 or more grows to just what is needed
  EXPECT_EQ(b.append(big.data(), 1), 30102u);
  // One byte more than the full 30101 adds a step of 20000: 30101 + 20000 = 50101.
  EXPECT_EQ(b.capacity(), 50101u);
  // A null source is ignored even with a length of 5; the size comes back unchanged.
  EXPECT_EQ(b.append(nullptr, 5), 30102u);
  EXPECT_TRUE(b.ensureCapacity(60000));
  EXPECT_EQ(b.capacity(), 60000u);
  // A request below the present capacity succeeds and does not shrink the block.
  EXPECT_TRUE(b.ensureCapacity(10));
  EXPECT_EQ(b.capacity(), 60000u);
}

TEST(DataBuffer, LargeBuffersGrowGeometrically) {
  DataBuffer b;
  int growths = 0;
  uint32_t capacity = 0;
  // The capacity is watched from outside: a change of its value counts as one growth.
  for (uint32_t i = 0; i < 30u * 1000 * 1000; ++i) {
    b.appendByte(static_cast<unsigned char>(i));
    if (b.capacity() != capacity) {
      capacity = b.capacity();
      ++growths;
    }
  }
  EXPECT_LT(growths, 40); // a fixed 20000-byte step would take 1500
  EXPECT_EQ(b.data()[29999999], static_cast<unsigned char>(29999999));
}

TEST(DataBuffer, AppendOfItsOwnBytesSurvivesGrowth) {
  DataBuffer b;
  ASSERT_TRUE(b.setData("abcd", 4));
  // setData leaves no spare room (3 bytes gave capacity 3 above), so this append must grow while
  // its source points into the block being replaced. The source bytes have to outlive that move.
  EXPECT_EQ(b.append(b.data(), 4), 8u);
  EXPECT_EQ(bytes(b), "abcdabcd");
}

TEST(DataBuffer, RemoveFront) {
  DataBuffer b;
  b.setData("abcdef", 6);
  b.removeFront(2);
  EXPECT_EQ(bytes(b), "cdef");
  // Asking for more than the 4 bytes left empties the buffer; the count is limited and does not
  // wrap below zero.
  b.removeFront(10);
  EXPECT_EQ(b.getSize(), 0u);
}

TEST(DataBuffer, PaddingSchemes) {
  DataBuffer b;
  b.setData("0123456789abcdef", 16);
  // A length already on a 16-byte boundary gains a whole block of padding. Without it, unpadding
  // could not tell data from padding: here 16 bytes with the value 16 are added and later removed.
  ASSERT_TRUE(b.padToBlock(0));
  ASSERT_EQ(b.getSize(), 32u);
  for (uint32_t i = 16; i < 32; ++i)
    EXPECT_EQ(b.data()[i], 16);
  b.unpadBlock(0);
  EXPECT_EQ(bytes(b), "0123456789abcdef");

  DataBuffer five;
  five.setData("12345", 5);
  ASSERT_TRUE(five.padToBlock(1));
  ASSERT_EQ(five.getSize(), 16u);
  // 16 - 5 = 11 bytes are missing, and the last byte holds that count; unpadBlock reads it and
  // returns to 16 - 11 = 5.
  EXPECT_EQ(five.data()[15], 11);
  five.unpadBlock(1);
  EXPECT_EQ(bytes(five), "12345");

  DataBuffer empty;
  ASSERT_TRUE(empty.padToBlock(2));
  EXPECT_EQ(empty.getSize(), 16u);
  empty.unpadBlock(2); // scheme 2 cannot be removed
  EXPECT_EQ(empty.getSize(), 16u);
  DataBuffer other;
  // An unknown scheme counts as success and adds nothing.
  EXPECT_TRUE(other.padToBlock(7));
  EXPECT_EQ(other.getSize(), 0u);
}

TEST(DataBuffer, UnpadEdgeCases) {
  struct Case {
    std::string input;
    int scheme;
    // Size expected after unpadding. In the fourth row the last byte is 2, so 4 - 2 = 2 bytes
    // remain.
    uint32_t length;
  };
  const Case cases[] = {
      {std::string("abc\0", 4), 0, 4}, // last byte 0: unchanged
      {"ab\x09", 0, 0},                // larger than the length: emptied
      {"ab\x03", 1, 0},                // equal to the length: emptied
      {"abc\x02", 1, 2},
      {"abc\x02", 3, 4}, // other scheme: unchanged
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    DataBuffer b;
    b.setData(c.input.data(), static_cast<uint32_t>(c.input.size()));
    b.unpadBlock(c.scheme);
    EXPECT_EQ(b.getSize(), c.length);
  }
}

TEST(DataBuffer, LoadFile) {
  TempDir dir;
  const std::string path = dir.file("data.bin");
  // The literal is split because the b of "binary" would otherwise be read as part of the hex
  // escape. The length 9 is given because the content starts with a zero byte.
  const std::string content("\x00\x01"
                            "binary\xFF",
                            9);
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
  Logger log;
  DataBuffer b;
  ASSERT_TRUE(b.loadFile(path.c_str(), &log));
  EXPECT_EQ(bytes(b), content);
  // Copying char by char into UTF-16 is right for ASCII paths, where one byte is one code unit.
  const std::u16string widePath(path.begin(), path.end());
  ASSERT_TRUE(b.loadFile(widePath.c_str(), &log));
  EXPECT_EQ(bytes(b), content);
  EXPECT_FALSE(log.hadError());

  const std::string empty = dir.file("empty.bin");
  fclose(fopen(empty.c_str(), "wb"));
  // An empty file is a success, not an error, and the 9 bytes from the earlier load must be gone.
  EXPECT_TRUE(b.loadFile(empty.c_str(), nullptr));
  EXPECT_EQ(b.getSize(), 0u);
}

TEST(DataBuffer, LoadFileTakesEitherSeparator) {
  TempDir dir;
  mkdir(dir.file("sub").c_str(), 0700);
  FILE* f = fopen(dir.file("sub/x.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("sep", f);
  fclose(f);
  const std::string mixed = dir.path() + "\\sub\\x.bin";
  DataBuffer b;
  ASSERT_TRUE(b.loadFile(mixed.c_str(), nullptr));
  EXPECT_EQ(bytes(b), "sep");
  const std::u16string wide(mixed.begin(), mixed.end());
  // Emptied first, so that the wide overload cannot pass on bytes left by the narrow one.
  b.clear();
  ASSERT_TRUE(b.loadFile(wide.c_str(), nullptr));
  EXPECT_EQ(bytes(b), "sep");
}

// A pipe nobody writes to would block an ordinary open for ever.
TEST(DataBuffer, LoadingAPipeDoesNotWait) {
  TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  DataBuffer b;
  // The old content shows that a load which finds nothing still replaces what was there.
  b.setData("old", 3);
  EXPECT_TRUE(b.loadFile(pipe.c_str(), nullptr));
  EXPECT_EQ(b.getSize(), 0u);
}

TEST(DataBuffer, LoadFileFailuresAreLogged) {
  TempDir dir;
  Logger log;
  DataBuffer b;
  EXPECT_FALSE(b.loadFile(static_cast<const char*>(nullptr), &log));
  // Run without a logger, so the log holds one message, from the null name above, and can be
  // compared whole.
  EXPECT_FALSE(b.loadFile("", nullptr));
  EXPECT_EQ(errorLog(log), "Cannot load binary data file, filename is NULL or empty\r\n");
  log.clearLog();
  const std::string missing = dir.file("missing.bin");
  EXPECT_FALSE(b.loadFile(missing.c_str(), &log));
  EXPECT_TRUE(log.hadError());
  const std::string text = errorLog(log);
  // The text stops at current_dir because the folder the tests run in varies.
  EXPECT_NE(text.find("No such file or directory\r\nfilename: " + missing + "\r\ncurrent_dir: "),
            std::string::npos)
      << text;
  log.clearLog();
  EXPECT_FALSE(b.loadFile(dir.path().c_str(), &log));
  EXPECT_NE(errorLog(log).find("Is a directory"), std::string::npos);
}

TEST(DataBuffer, FilesOf2GiBAreRefused) {
  TempDir dir;
  // Sparse files use no disk space. The second one's low 32 bits would read as 5 bytes.
  for (const off_t size : {off_t(1) << 31, (off_t(1) << 32) + 5}) {
    SCOPED_TRACE(size);
    const std::string path = dir.file("huge.bin");
    // Both rounds use the same name, so O_TRUNC cuts the first file to nothing before the second
    // size is set.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    Logger log;
    DataBuffer b;
    EXPECT_FALSE(b.loadFile(path.c_str(), &log));
    EXPECT_EQ(b.getSize(), 0u);
    EXPECT_NE(errorLog(log).find("File is too large to load (2 GiB or more)"), std::string::npos);
  }
}

TEST(DataBuffer, LengthsPast4GiBFailWithoutTouchingMemory) {
  // A borrowed view that claims almost 4 GiB: every check fails before any byte is read.
  static const unsigned char few[16] = {};
  DataBuffer b;
  b.borrow(few, 0xFFFFFFF8u);
  // 0xFFFFFFF8 + 16 is 2^32 + 8, which a 32-bit sum would turn into 8. The append is refused and
  // returns the old size.
  EXPECT_EQ(b.append(few, 16), 0xFFFFFFF8u);
  // The length is 8 past a block boundary, so padding would add 8 bytes and reach exactly 2^32,
  // which wraps to 0.
  EXPECT_FALSE(b.padToBlock(0));
  EXPECT_EQ(b.getSize(), 0xFFFFFFF8u);
  b.borrow(few, 0xFFFFFFFFu);
  EXPECT_EQ(b.appendByte(1), 0xFFFFFFFFu);
  // Still borrowed: the refusal comes before the step that copies the view into owned memory.
  EXPECT_TRUE(b.isBorrowed());
}

} // namespace
} // namespace tessaryxml
