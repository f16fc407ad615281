/*
 * Checks the byte layout of the zip records and the two conversions that feed them: the code page
 * of a name and DOS dates. Encoded records are read back with at16 and at32, independently of the
 * encoders, and compared with tables of offset, size and value. The multi-byte values have
 * differing bytes, so a swapped order would show.
 */
#include "tessaryxml/zip/archive/zip_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

uint32_t at32(const unsigned char* p, int o) {
  // The top byte is widened to unsigned before the shift: as an int, a byte of 0x80 or more, such
  // as the 0xCA of 0xCAFEBABE, would run into the sign bit.
  return p[o] | p[o + 1] << 8 | p[o + 2] << 16 | static_cast<uint32_t>(p[o + 3]) << 24;
}
uint32_t at16(const unsigned char* p, int o) {
  return p[o] | p[o + 1] << 8;
}

TEST(ZipRecords, LocalHeaderFieldsSitAtTheirOffsets) {
  LocalHeaderFields f;
  f.flags = 1;
  f.method = 8;
  f.dosTime = 0x1234;
  f.dosDate = 0x5678;
  f.crc = 0xCAFEBABE;
  f.compressedSize = 1000;
  f.uncompressedSize = 5000;
  f.nameLength = 7;
  f.extraLength = 20;
  unsigned char h[kLocalHeaderSize];
  encodeLocalHeader(f, h);
  // The signature at 0 and the version 20 at 4 are not set above; the encoder has to supply them.
  const struct {
    int offset, size;
    uint32_t value;
  } fields[] = {{0, 4, 0x04034b50}, {4, 2, 20},      {6, 2, 1},           {8, 2, 8},
                {10, 2, 0x1234},    {12, 2, 0x5678}, {14, 4, 0xCAFEBABE}, {18, 4, 1000},
                {22, 4, 5000},      {26, 2, 7},      {28, 2, 20}};
  for (const auto& c : fields) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(c.size == 4 ? at32(h, c.offset) : at16(h, c.offset), c.value);
  }
}

TEST(ZipRecords, CentralRecordFieldsSitAtTheirOffsets) {
  CentralRecordFields f;
  f.flags = 1;
  f.method = 8;
  f.dosTime = 0x1111;
  f.dosDate = 0x2222;
  f.crc = 0x01020304;
  f.compressedSize = 9;
  f.uncompressedSize = 10;
  f.nameLength = 3;
  f.commentLength = 4;
  f.internalAttributes = 1;
  f.localHeaderOffset = 777;
  unsigned char r[kCentralRecordSize];
  encodeCentralRecord(f, r);
  // Version made by (0x0B14), version needed (20) and external attributes (128) are expected
  // without being set here, as are the zeros at 30 and 34.
  const struct {
    int offset, size;
    uint32_t value;
  } fields[] = {{0, 4, 0x02014b50}, {4, 2, 0x0B14},  {6, 2, 20},          {8, 2, 1},  {10, 2, 8},
                {12, 2, 0x1111},    {14, 2, 0x2222}, {16, 4, 0x01020304}, {20, 4, 9}, {24, 4, 10},
                {28, 2, 3},         {30, 2, 0},      {32, 2, 4},          {34, 2, 0}, {36, 2, 1},
                {38, 4, 128},       {42, 4, 777}};
  for (const auto& c : fields) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(c.size == 4 ? at32(r, c.offset) : at16(r, c.offset), c.value);
  }
}

TEST(ZipRecords, AesExtraField) {
  unsigned char x[kAesExtraFieldSize];
  // The field is read as five 32-bit words: the 2 and the 256 passed in must come out as the third
  // and fourth.
  encodeAesExtraField(2, 256, x);
  EXPECT_EQ(at32(x, 0), 0xab39f277u);
  EXPECT_EQ(at32(x, 4), 0u);
  EXPECT_EQ(at32(x, 8), 2u);
  EXPECT_EQ(at32(x, 12), 256u);
  EXPECT_EQ(at32(x, 16), 0u);
}

TEST(ZipRecords, NameCodePage) {
  // 0x81 and 0x9F call for cp850, while 0x7F and 0xA0, just outside 0x80 to 0x9F, do not. An empty
  // name gets the default page.
  const struct {
    std::string name;
    const char* page;
  } cases[] = {{"plain.txt", "windows-1252"},
               {"", "windows-1252"},
               {"a\x81", "cp850"},
               {"\x9F", "cp850"},
               {"\x7F\xA0\xFF", "windows-1252"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(zipNameCodePage(c.name.data(), static_cast<int32_t>(c.name.size())), c.page);
  }
}

TEST(ZipRecords, DosDateAndTimeOfAFileTime) {
  // 2024-03-15 13:45:31 local: FILETIME ticks since 1601, seconds rounded down to even.
  const uint64_t seconds = (154571ull * 86400) + 13 * 3600 + 45 * 60 + 31;
  // A FILETIME counts steps of 100 ns, ten million to the second, split into a low and a high
  // half.
  const uint64_t ticks = seconds * 10000000ull;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  uint16_t date = 0, time = 0;
  fileTimeToDosDateTime(ft, date, time);
  // The year counts from 1980, so 2024 is 44; seconds are stored halved, so 31 becomes 15.
  EXPECT_EQ(date, (44 << 9) | (3 << 5) | 15);
  EXPECT_EQ(time, (13 << 11) | (45 << 5) | 15);
  // Back from the words the time is 13:45:30, and converting that again must change nothing.
  const FILETIME back = dosDateTimeToFileTime(date, time);
  uint16_t date2 = 0, time2 = 0;
  fileTimeToDosDateTime(back, date2, time2);
  EXPECT_EQ(date2, date);
  EXPECT_EQ(time2, time);
  // Before 1980 the earliest DOS date is given.
  fileTimeToDosDateTime(FILETIME{0, 0}, date, time);
  // Year 0, month 1, day 1: months and days count from 1, so a date of all zero bits would not be
  // valid.
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

} // namespace
} // namespace tessaryxml
