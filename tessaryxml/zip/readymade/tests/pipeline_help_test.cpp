/*
 * Runs the one-call forms of PipelineHelp on real data and checks the bytes, the CRC and the
 * reported sizes. Deflate output is compared with zlib's own and read back through inflate; store
 * and decode are compared with the plain input. Failures come from invalid or cut data, a missing
 * file, a full device and an output limit. Temporary files stand in for the FILE arguments, and
 * the tests close them themselves.
 */
#include "tessaryxml/zip/readymade/pipeline_help.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/crc32/zip_crc.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"
#include "tessaryxml/zip/settings/zip_settings.h"

namespace tessaryxml {
namespace {

using Bytes = std::vector<unsigned char>;

// Repeats a 13-character text, so the data compresses well and counts as text, not binary.
Bytes sample(size_t n) {
  Bytes v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<unsigned char>("colour wheel "[i % 13]);
  return v;
}

using testing_deflate::crcOf;

Bytes contents(const DataBuffer& b) {
  return Bytes(b.data(), b.data() + b.getSize());
}

Bytes readAll(FILE* f) {
  // Going back to the start also makes the switch from writing to reading valid on the same
  // stream.
  std::rewind(f);
  Bytes out;
  // An int, because a char could not tell the byte 0xFF from EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF)
    out.push_back(static_cast<unsigned char>(c));
  return out;
}

TEST(PipelineHelp, DeflateOfNothingGivesTheEmptyStream) {
  PipelineHelp help;
  DataBuffer out;
  DeflateOutcome o;
  ASSERT_TRUE(help.deflateMemoryToBuffer(nullptr, 0, out, o));
  // An empty deflate stream with fixed codes takes ten bits: the final flag, two type bits and the
  // seven-bit end code, padded to two bytes.
  EXPECT_EQ(contents(out), (Bytes{0x03, 0x00}));
  EXPECT_EQ(o.crc, 0u);
  EXPECT_FALSE(o.binary);
  EXPECT_EQ(o.uncompressedSize, 0u);
  EXPECT_EQ(o.compressedSize, 2u);
}

TEST(PipelineHelp, DeflateThenInflateRestoresTheBytes) {
  // Longer than three fills of the 60000-byte work buffer, so the stage has to carry its state
  // across refills.
  const Bytes input = sample(200000);
  PipelineHelp help;
  DataBuffer packed;
  DeflateOutcome o;
  ASSERT_TRUE(help.deflateMemoryToBuffer(input.data(), input.size(), packed, o));
  EXPECT_EQ(o.crc, crcOf(input));
  EXPECT_EQ(o.compressedSize, packed.getSize());
  DataBuffer back;
  ASSERT_TRUE(help.inflateMemoryToBuffer(packed.data(), packed.getSize(), back));
  EXPECT_TRUE(contents(back) == input);
}

TEST(PipelineHelp, FileFormsMatchTheMemoryForms) {
  const Bytes input = sample(90000);
  FILE* in = std::tmpfile();
  FILE* out = std::tmpfile();
  ASSERT_TRUE(in && out);
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  PipelineHelp help;
  DeflateOutcome o;
  ASSERT_TRUE(help.deflateFileToFile(in, out, o));
  EXPECT_EQ(o.uncompressedSize, input.size());
  const Bytes packed = readAll(out);
  // Stricter than a round trip: the stream must equal zlib's at level 6 byte for byte.
  EXPECT_TRUE(packed == testing_deflate::zlibDeflate(input, 6));

  const auto path = std::filesystem::temp_directory_path() / "pipeline_help_inflate.bin";
  FILE* saved = std::fopen(path.c_str(), "wb");
  std::fwrite(packed.data(), 1, packed.size(), saved);
  // Closed before the inflate calls open the file by name, since buffered bytes would otherwise be
  // missing from it.
  std::fclose(saved);
  DataBuffer back;
  ASSERT_TRUE(help.inflateFileToBuffer(path.c_str(), back));
  EXPECT_TRUE(contents(back) == input);
  FILE* restored = std::tmpfile();
  ASSERT_TRUE(help.inflateFileToFile(path.c_str(), restored));
  EXPECT_TRUE(readAll(restored) == input);
  std::filesystem::remove(path);
  // The file is gone by now, so this checks that a failed load answers false.
  EXPECT_FALSE(help.inflateFileToBuffer(path.c_str(), back));
  std::fclose(in);
  std::fclose(out);
  std::fclose(restored);
}

TEST(PipelineHelp, InvalidOrTruncatedDataFailsTheInflate) {
  PipelineHelp help;
  // The lowest three bits set mean a final block of the reserved type 3, which no valid stream
  // contains.
  const Bytes bad{0xFF, 0xFF};
  DataBuffer out;
  EXPECT_FALSE(help.inflateMemoryToBuffer(bad.data(), bad.size(), out));
  const Bytes packed = testing_deflate::zlibDeflate(sample(5000), 6);
  DataBuffer partial;
  // One byte short, the data breaks no rule but the last block never ends, so the failure comes
  // from the end-of-stream check.
  EXPECT_FALSE(help.inflateMemoryToBuffer(packed.data(), packed.size() - 1, partial));
}

// Every inflate form hands on at most its limit: a stream that gives more fails, says why in
// the log, and leaves no more than the limit in its sink; one that gives exactly the limit
// is whole.
TEST(PipelineHelp, InflateFailsPastItsLimit) {
  constexpr uint64_t kLimit = 100000;
  const auto path = std::filesystem::temp_directory_path() / "pipeline_help_limit.bin";
  // The sizes are 99999, 100000, 100001 and 2000000: just under, at and just over the limit, and
  // far past it.
  for (const uint64_t size : {kLimit - 1, kLimit, kLimit + 1, 20 * kLimit}) {
    const Bytes packed = testing_deflate::zlibDeflateZeros(size);
    FILE* saved = std::fopen(path.c_str(), "wb");
    ASSERT_NE(saved, nullptr);
    std::fwrite(packed.data(), 1, packed.size(), saved);
    std::fclose(saved);
    for (int form = 0; form < 4; ++form) {
      SCOPED_TRACE(std::to_string(size) + " bytes, form " + std::to_string(form));
      Logger log;
      // A new helper, log and output for each form keep limitPassed and the logged text of one
      // case out of the next.
      PipelineHelp help;
      help.log = &log;
      help.inflateLimit = kLimit;
      DataBuffer buffer;
      FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      bool ok = false;
      switch (form) {
      case 0:
        ok = help.inflateMemoryToBuffer(packed.data(), packed.size(), buffer);
        break;
      case 1:
        ok = help.inflateMemoryToFile(packed.data(), packed.size(), file);
        break;
      case 2:
        ok = help.inflateFileToBuffer(path.c_str(), buffer);
        break;
      case 3:
        ok = help.inflateFileToFile(path.c_str(), file);
        break;
      }
      // Forms 0 and 2 write to the buffer, 1 and 3 to the file.
      const size_t handedOn = form % 2 == 0 ? buffer.getSize() : readAll(file).size();
      std::fclose(file);
      StringBuffer text;
      log.getTextLog(text);
      const std::string logged = text.getString();
      if (size <= kLimit) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(help.limitPassed);
        EXPECT_EQ(handedOn, size);
        EXPECT_EQ(logged, "");
      } else {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(help.limitPassed);
        // Not an exact size, because the inflater may be stopped with less than the limit handed
        // on.
        EXPECT_LE(handedOn, kLimit);
        EXPECT_NE(logged.find("Inflated data is larger than the limit"), std::string::npos)
            << logged;
        EXPECT_NE(logged.find("100000"), std::string::npos) << logged;
      }
    }
  }
  std::filesystem::remove(path);
  // Invalid data is not blamed on the limit.
  PipelineHelp help;
  const Bytes bad{0xFF, 0xFF};
  DataBuffer out;
  EXPECT_FALSE(help.inflateMemoryToBuffer(bad.data(), bad.size(), out));
  EXPECT_FALSE(help.limitPassed);
  // The helper here had no limit set, so it shows the default, and that a failed inflate leaves it
  // alone.
  EXPECT_EQ(help.inflateLimit, uint64_t{256} << 20);
}

TEST(PipelineHelp, WritesToAFullDeviceFail) {
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // With buffering, these small outputs could sit in memory and the calls would seem to succeed.
  std::setvbuf(full, nullptr, _IONBF, 0);
  const Bytes input = sample(1000);
  PipelineHelp help;
  DeflateOutcome d;
  EXPECT_FALSE(help.deflateMemoryToFile(input.data(), input.size(), full, d));
  StoreOutcome s;
  EXPECT_FALSE(help.storeMemoryToFile(input.data(), input.size(), full, s));
  const Bytes packed = testing_deflate::zlibDeflate(input, 6);
  EXPECT_FALSE(help.inflateMemoryToFile(packed.data(), packed.size(), full));
  std::fclose(full);
}

TEST(PipelineHelp, StoreCopiesWithTheCrc) {
  // Two full work buffers and a remainder of 3457 bytes, so a short last slice is covered.
  const Bytes input = sample(123457);
  PipelineHelp help;
  DataBuffer out;
  StoreOutcome o;
  ASSERT_TRUE(help.storeMemoryToBuffer(input.data(), input.size(), out, o));
  EXPECT_TRUE(contents(out) == input);
  EXPECT_EQ(o.crc, crcOf(input));
  EXPECT_EQ(o.byteCount, input.size());
  EXPECT_FALSE(o.binary);
}

TEST(PipelineHelp, CountOnlyDeflateKeepsProtectionAndGivesTheSameCrc) {
  const Bytes input = sample(40000);
  // A global switch: the count-only call must find it on and leave it on.
  zipPasswordProtect = true;
  PipelineHelp help;
  uint32_t crc = 0;
  ASSERT_TRUE(help.countOnlyDeflateMemory(input.data(), input.size(), crc));
  EXPECT_TRUE(zipPasswordProtect);
  // Turned off again before the real deflate, which would otherwise run with protection on, and so
  // that later tests start without it.
  zipPasswordProtect = false;
  DataBuffer out;
  DeflateOutcome o;
  ASSERT_TRUE(help.deflateMemoryToBuffer(input.data(), input.size(), out, o));
  // The CRC covers the uncompressed input, so throwing the output away does not change it.
  EXPECT_EQ(crc, o.crc);
}

TEST(PipelineHelp, DecodeRemovesTraditionalEncryption) {
  Bytes data = sample(3000);
  // Encryption works in place, so the plain bytes are copied first.
  const Bytes plain = data;
  PwdProtect enc;
  enc.setPassword("x");
  enc.initKeys();
  enc.encrypt(data.data(), static_cast<int64_t>(data.size()));
  // The keys change with each byte processed, so decoding needs its own object, started from the
  // same password. No encryption header precedes this data, so the state right after initKeys is
  // the right one.
  PwdProtect dec;
  dec.setPassword("x");
  dec.initKeys();
  FILE* out = std::tmpfile();
  PipelineHelp help;
  ASSERT_TRUE(help.decodeMemoryToFile(data.data(), data.size(), dec, out));
  EXPECT_TRUE(readAll(out) == plain);
  std::fclose(out);
}

} // namespace
} // namespace tessaryxml
