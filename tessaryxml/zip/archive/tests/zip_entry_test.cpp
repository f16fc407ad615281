/*
 * Tests how archive entries hold, convert, write and extract their data, and how the list that
 * owns them orders them. Entries are added to a TS_BuildZip; archiveOf then turns them into a
 * complete archive, which outside programs (a Python script and unzip) read back, so the format is
 * not judged by the code that wrote it. The extraction tests work in a temporary folder made the
 * current one, and compare the disk before and after. The current folder and the password settings
 * belong to the whole process, so a test that changes them must put them back.
 */
#include "tessaryxml/zip/archive/zip_entry.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/zip/archive/build_zip.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"
#include "tessaryxml/zip/settings/zip_settings.h"

namespace tessaryxml {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes contents(const DataBuffer& b) {
  return Bytes(b.data(), b.data() + b.getSize());
}
const unsigned char* u8(const char* s) {
  return reinterpret_cast<const unsigned char*>(s);
}

// Level 6 matters: PlainAndCompressedDataBothWays expects an entry's own compression of the same
// text to give exactly these bytes.
Bytes rawDeflate(const std::string& text) {
  return testing_deflate::zlibDeflate(Bytes(text.begin(), text.end()), 6);
}

// Error output is merged into the result, so an unexpected message breaks an exact comparison. The
// last part is the wait status from pclose and not the plain exit code: success reads "exit 0",
// while exit code 1 reads "exit 256" on Linux.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  out += "exit " + std::to_string(pclose(p));
  return out;
}

// A folder of its own, removed with what it holds.
struct TempFolder {
  TempFolder() {
    // The process id keeps test programs running side by side apart. Within one process the path
    // is the same each time, so two of these must not be alive together: the first to go would
    // remove the other's files.
    path = fs::temp_directory_path() / ("zip_entry_test_" + std::to_string(getpid()));
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  fs::path path;
};

// Makes the folder the current one for its lifetime: entries extract below the current folder.
struct CurrentFolder {
  // Declare it after the TempFolder it enters: destruction runs in reverse, so the process leaves
  // the folder before it is removed.
  explicit CurrentFolder(const fs::path& folder) : previous(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous); }
  fs::path previous;
};

// A file that is missing gives the same empty string as an empty one, so compare with text that is
// not empty when existence matters.
std::string fileText(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The local entries, the central directory and the end record the system itself never
// writes, so that standard readers can open the archive.
Bytes archiveOf(TS_BuildZip& zip) {
  DataBuffer out;
  // Both loops share this running offset, which each write moves on by what it appended. The two
  // checks against the buffer size catch an entry that counts wrongly, which would put the records
  // after it at false positions.
  uint32_t offset = 0;
  for (int32_t i = 0; i < zip.entryCount(); ++i)
    EXPECT_TRUE(zip.entryAt(i)->writeLocalEntryToBuffer(out, offset, nullptr)) << i;
  EXPECT_EQ(offset, out.getSize());
  const uint32_t centralAt = offset;
  // The central records come second because each one points back to its local header, and this
  // call is not told where that header went.
  for (int32_t i = 0; i < zip.entryCount(); ++i)
    zip.entryAt(i)->writeCentralEntryToBuffer(out, offset);
  EXPECT_EQ(offset, out.getSize());
  Bytes bytes = contents(out);
  // Appends the low 16 bits, low byte first, as zip records need; higher bits are dropped by the
  // casts. Thus 0x4b50 becomes the bytes 50 4B.
  auto put16 = [&](uint32_t v) {
    bytes.push_back(static_cast<unsigned char>(v));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
  };
  const uint32_t count = static_cast<uint32_t>(zip.entryCount());
  // The end record's signature 0x06054b50 in two halves, giving the bytes 50 4B 05 06.
  put16(0x4b50);
  put16(0x0605);
  // Two disk numbers, both 0 for an archive in one piece, then the entry count twice: for this
  // disk and for the whole archive.
  put16(0);
  put16(0);
  put16(count);
  put16(count);
  // Size and start of the central directory, each a 32-bit value sent low half first: 70000
  // (0x11170) goes out as 0x1170, then 0x0001.
  put16((offset - centralAt) & 0xFFFF);
  put16((offset - centralAt) >> 16);
  put16(centralAt & 0xFFFF);
  put16(centralAt >> 16);
  // Length of the archive comment: there is none, so the record ends here after 22 bytes.
  put16(0);
  return bytes;
}

void save(const fs::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Padded to eight digits, so that a CRC of 0, as the empty entry has, reads 00000000 in the
// expected listing.
std::string crcHex(const std::string& s) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx",
                crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
  return text;
}

TEST(TS_BuildZip, EntriesKeepTheirOrder) {
  TS_BuildZip zip;
  TS_ZipEntry* first = zip.addPlainEntry("a", u8("1"), 1, false);
  zip.addPlainEntry("b", u8("2"), 1, false);
  zip.addCompressedEntry("c", nullptr, 0, false);
  EXPECT_EQ(zip.entryCount(), 3);
  EXPECT_EQ(zip.entryAt(0), first);
  EXPECT_TRUE(zip.entryAt(2)->name().equals("c"));
  EXPECT_EQ(zip.entryAt(3), nullptr);
  EXPECT_EQ(zip.entryAt(-1), nullptr);
  // Serial numbers have to grow in the order of adding; a step of exactly one is not asked for.
  EXPECT_GT(zip.entryAt(1)->serialNumber, first->serialNumber);
}

TEST(TS_DataEntry, EntryWithoutDataGivesNothingAndMethodZero) {
  TS_BuildZip zip;
  // The pointer is valid and the length is 0, so the length alone makes this an entry without
  // data.
  TS_ZipEntry* e = zip.addPlainEntry("empty", u8("x"), 0, false);
  DataBuffer out;
  EXPECT_TRUE(e->getCompressedData(out));
  EXPECT_TRUE(e->getUncompressedData(out));
  EXPECT_EQ(out.getSize(), 0u);
  uint32_t offset = 0;
  ASSERT_TRUE(e->writeLocalEntryToBuffer(out, offset, nullptr));
  EXPECT_EQ(out.data()[8], 0); // method
  e->writeCentralEntryToBuffer(out, offset);
  // The central record starts after the 30-byte local header and the five letters of "empty", at
  // 35, as there is no data between; its method field lies 10 bytes in.
  EXPECT_EQ(out.data()[kLocalHeaderSize + 5 + 10], 0);
}

TEST(TS_DataEntry, PlainAndCompressedDataBothWays) {
  const std::string text(3000, 'k');
  const Bytes packed = rawDeflate(text);
  TS_BuildZip zip;
  TS_ZipEntry* plain =
      zip.addPlainEntry("p", u8(text.c_str()), static_cast<int64_t>(text.size()), false);
  TS_ZipEntry* comp =
      zip.addCompressedEntry("c", packed.data(), static_cast<int64_t>(packed.size()), false);
  DataBuffer a, b, c, d;
  ASSERT_TRUE(plain->getCompressedData(a));
  // Equal bytes, not just data that inflates to the same text: this breaks if the entry's deflate
  // settings and those in rawDeflate drift apart.
  EXPECT_EQ(contents(a), packed);
  ASSERT_TRUE(comp->getCompressedData(b));
  EXPECT_EQ(contents(b), packed);
  ASSERT_TRUE(comp->getUncompressedData(c));
  EXPECT_EQ(std::string(c.data(), c.data() + c.getSize()), text);
  ASSERT_TRUE(plain->getUncompressedData(d));
  EXPECT_EQ(d.getSize(), text.size());
  // Each entry is asked for the size it was not given: the compressed one has to inflate to
  // answer, the plain one has to deflate.
  EXPECT_EQ(comp->uncompressedSize(), text.size());
  EXPECT_EQ(plain->compressedSize(), packed.size());
}

TEST(TS_DataEntry, InvalidCompressedDataFailsAndLeavesTheBufferAsItWas) {
  TS_BuildZip zip;
  // The low three bits of 0xFF announce a last block of type 3, which deflate reserves, so
  // inflating fails at the very start.
  const Bytes junk{0xFF, 0xFF};
  TS_ZipEntry* e = zip.addCompressedEntry("bad", junk.data(), 2, false);
  DataBuffer out;
  // Bytes already in the buffer show that a failure takes back just its own output and does not
  // empty the buffer.
  out.append("keep", 4);
  EXPECT_FALSE(e->getUncompressedData(out));
  EXPECT_EQ(out.getSize(), 4u);
  // A stream cut short is as invalid: its first bytes do not stay in the buffer either.
  const Bytes packed = rawDeflate(std::string(100000, 'r') + "tail");
  // Without its last two bytes the stream is sound at first, so output can be produced before the
  // fault shows. The size must still return to 4.
  TS_ZipEntry* cut =
      zip.addCompressedEntry("cut", packed.data(), static_cast<int64_t>(packed.size() - 2), false);
  EXPECT_FALSE(cut->getUncompressedData(out));
  EXPECT_EQ(out.getSize(), 4u);
}

TEST(TS_DataEntry, SecondUncompressedSizeDoesNotInflateAgain) {
  const Bytes packed = rawDeflate("hello hello hello");
  TS_BuildZip zip;
  auto* e = static_cast<TS_DataEntry*>(
      zip.addCompressedEntry("h", packed.data(), static_cast<int64_t>(packed.size()), false));
  EXPECT_EQ(e->uncompressedSize(), 17u);
  // With its first byte spoiled the data can no longer be inflated, so the second 17 (three words
  // of 5 and two spaces) can come only from a remembered size.
  e->data.mutableData()[0] = 0xFF; // no longer deflate data
  EXPECT_EQ(e->uncompressedSize(), 17u);
}

TEST(TS_DataEntry, SetAndAppendData) {
  TS_DataEntry e;
  e.compressed = true;
  // A negative length counts as no data, and the compressed flag set just above is cleared along
  // with the old contents.
  e.setData(u8("abc"), -4, false);
  EXPECT_EQ(e.data.getSize(), 0u);
  EXPECT_FALSE(e.compressed);
  // The block comes from malloc because the entry takes it over and the C allocator must be able
  // to free it.
  auto* block = static_cast<unsigned char*>(std::malloc(3));
  std::memcpy(block, "xyz", 3);
  e.setData(block, 3, true);
  // The same address proves that the block was adopted and not copied.
  EXPECT_EQ(e.data.data(), block);
  e.compressed = true;
  // Appending nothing leaves the flag alone, while one real byte clears it, since the whole is
  // then no longer one deflate stream. The size goes from 3 to 4.
  e.appendData(u8("!"), 0);
  EXPECT_TRUE(e.compressed);
  e.appendData(u8("!"), 1);
  EXPECT_FALSE(e.compressed);
  EXPECT_EQ(e.data.getSize(), 4u);
  EXPECT_EQ(e.sizeForProgress(), 4u);
}

TEST(TS_DataEntry, FileTimeRoundTripsThroughDosWords) {
  TS_DataEntry e;
  FILETIME ft;
  e.getFileTime(ft);
  // The trip starts from the DOS words, which hold even seconds only, so nothing is lost on the
  // way back. Starting from an arbitrary file time could lose up to two seconds.
  const uint16_t date = e.dosDate, time = e.dosTime;
  e.setFileTime(ft);
  EXPECT_EQ(e.dosDate, date);
  EXPECT_EQ(e.dosTime, time);
}

TEST(TS_DataEntry, VersionMadeByFollowsTheNamesCodePage) {
  TS_BuildZip zip;
  zip.addPlainEntry("ascii.txt", u8("x"), 1, false);
  zip.addPlainEntry("name\x81.txt", u8("x"), 1, false);
  for (int i = 0; i < 2; ++i) {
    DataBuffer out;
    uint32_t offset = 0;
    zip.entryAt(i)->writeCentralEntryToBuffer(out, offset);
    // Bytes 4 and 5 hold the version made by, low byte first: 20 is the version and the high byte
    // the host system. 0x0B14 is host 11 with version 20; the name with byte 0x81 gets host 0,
    // leaving plain 20.
    EXPECT_EQ(out.data()[4] | out.data()[5] << 8, i == 0 ? 0x0B14 : 20);
  }
}

TEST(TS_DataEntry, ArchiveIsReadByPythonZipfileAndUnzip) {
  TempFolder dir;
  const std::string text = "colour wheel, hue and saturation\n";
  std::string longText;
  for (int i = 0; i < 2000; ++i)
    longText += text;
  Bytes binary(5000);
  for (size_t i = 0; i < binary.size(); ++i)
    binary[i] = static_cast<unsigned char>(i * 7919 >> 3);
  const Bytes packed = rawDeflate(longText);

  TS_BuildZip zip;
  zip.addPlainEntry("text.txt", u8(longText.c_str()), static_cast<int64_t>(longText.size()), false);
  zip.addPlainEntry("dir/binary.bin", binary.data(), static_cast<int64_t>(binary.size()), false);
  TS_ZipEntry* stored =
      zip.addPlainEntry("stored.txt", u8(text.c_str()), static_cast<int64_t>(text.size()), false);
  // Method 0 set by hand stores the bytes as they are, which is why the expected line has the
  // text's length for both sizes.
  stored->method = 0;
  zip.addCompressedEntry("packed.txt", packed.data(), static_cast<int64_t>(packed.size()), false);
  zip.addPlainEntry("empty.txt", nullptr, 0, false);
  zip.entryAt(0)->setComment("the first");

  const Bytes archive = archiveOf(zip);
  const fs::path file = dir.path / "records.zip";
  save(file, archive);

  const std::string binaryText(binary.begin(), binary.end());
  // One line for each entry, in archive order: name, method, flags, CRC, compressed and plain
  // size, then the internal attributes (1 for text, 0 for the binary entry), the external ones
  // (128), host 11 and version 20. The length and CRC of the data as read back follow, then the
  // comment. The packed entry counts as text, so its attribute is judged by the plain bytes.
  const std::string expected =
      "text.txt|8|0|" + crcHex(longText) + "|" + std::to_string(zip.entryAt(0)->compressedSize()) +
      "|" + std::to_string(longText.size()) + "|1|128|11|20|" + std::to_string(longText.size()) +
      "|" + crcHex(longText) + "|the first\n" + "dir/binary.bin|8|0|" + crcHex(binaryText) + "|" +
      std::to_string(zip.entryAt(1)->compressedSize()) + "|5000|0|128|11|20|5000|" +
      crcHex(binaryText) + "|\n" + "stored.txt|0|0|" + crcHex(text) + "|" +
      std::to_string(text.size()) + "|" + std::to_string(text.size()) + "|1|128|11|20|" +
      std::to_string(text.size()) + "|" + crcHex(text) + "|\n" + "packed.txt|8|0|" +
      crcHex(longText) + "|" + std::to_string(zip.entryAt(3)->compressedSize()) + "|" +
      std::to_string(longText.size()) + "|1|128|11|20|" + std::to_string(longText.size()) + "|" +
      crcHex(longText) + "|\n" + "empty.txt|0|0|00000000|0|0|1|128|11|20|0|00000000|\n" + "exit 0";
  // ZIP_RECORD_CHECK must be defined by the build as a string literal, since it is joined to its
  // neighbours at compile time.
  EXPECT_EQ(run("python3 " ZIP_RECORD_CHECK " " + file.string()), expected);
  const std::string tested = run("unzip -t " + file.string());
  EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
  EXPECT_EQ(run("unzip -p " + file.string() + " packed.txt"), longText + "exit 0");

  // The same entries written to a FILE stream give the same bytes.
  FILE* f = std::tmpfile();
  // Counting starts again at 0, so the entries land at the same offsets as in the buffer and the
  // central records can match byte for byte.
  uint32_t offset = 0;
  for (int32_t i = 0; i < zip.entryCount(); ++i)
    ASSERT_TRUE(zip.entryAt(i)->writeLocalEntry(f, offset, nullptr));
  for (int32_t i = 0; i < zip.entryCount(); ++i)
    ASSERT_TRUE(zip.entryAt(i)->writeCentralEntry(f, offset));
  // A stream that was written to must be repositioned before it is read.
  std::rewind(f);
  Bytes viaStream(offset);
  ASSERT_EQ(std::fread(viaStream.data(), 1, offset, f), offset);
  std::fclose(f);
  // The comparison stops at offset, because archiveOf adds the end record, which these calls do
  // not write.
  EXPECT_TRUE(viaStream == Bytes(archive.begin(), archive.begin() + offset));
}

TEST(TS_DataEntry, TraditionalProtectionIsReadWithThePassword) {
  TempFolder dir;
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "protected palette line " + std::to_string(i) + "\n";
  // The protection settings are global and have to be on while the archive is written. They are
  // reset straight after that, before any check can end the test early, so that other tests write
  // unprotected entries.
  zipPasswordProtect = true;
  zipPasswordText().setString("s3cret");
  TS_BuildZip zip;
  zip.addPlainEntry("secret.txt", u8(text.c_str()), static_cast<int64_t>(text.size()), false);
  const Bytes archive = archiveOf(zip);
  zipPasswordProtect = false;
  zipPasswordText().setString("");
  const fs::path file = dir.path / "protected.zip";
  save(file, archive);
  const std::string listed = run("python3 " ZIP_RECORD_CHECK " " + file.string() + " s3cret");
  // These are the 10 letters of the name and the 5 of "|8|1|": deflated, with flag bit 0 marking
  // the entry as encrypted.
  EXPECT_EQ(listed.substr(0, 15), "secret.txt|8|1|");
  EXPECT_NE(listed.find("|" + std::to_string(text.size()) + "|" + crcHex(text) + "|"),
            std::string::npos)
      << listed;
  EXPECT_EQ(run("unzip -P s3cret -p " + file.string() + " secret.txt"), text + "exit 0");
  // With a wrong password neither the start of the text nor a successful exit may appear; the
  // exact message is left to unzip.
  const std::string refused = run("unzip -P wrong -p " + file.string() + " secret.txt");
  EXPECT_EQ(refused.find(text.substr(0, 20)), std::string::npos) << refused;
  EXPECT_EQ(refused.find("exit 0"), std::string::npos) << refused;
}

TEST(TS_DataEntry, ExtractToFileWritesThePlainBytes) {
  TempFolder dir;
  CurrentFolder in(dir.path);
  const std::string text(777, 'e');
  const Bytes packed = rawDeflate(text);
  TS_BuildZip zip;
  // The folder "sub" does not exist yet, so extraction has to create it.
  zip.addCompressedEntry("sub/out.txt", packed.data(), static_cast<int64_t>(packed.size()), false);
  ASSERT_TRUE(zip.entryAt(0)->extractToFile(false, nullptr, nullptr));
  EXPECT_EQ(fileText(dir.path / "sub" / "out.txt"), text);
  zip.addPlainEntry("", u8("x"), 1, false);
  // An empty name gives no file to write, even with the folder part stripped.
  EXPECT_FALSE(zip.entryAt(1)->extractToFile(true, nullptr, nullptr));
}

// Every file below a folder with its contents (links as the text they hold), for seeing
// that nothing was written.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> out;
  // By default this iterator does not descend into linked folders; otherwise the link "here",
  // which points to its own folder, would lead round in circles.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const fs::path& p = e.path();
    // The link test comes first because is_regular_file follows links: "file.lnk" would otherwise
    // be listed with the text of its target.
    out.push_back(p.lexically_relative(folder).string() + "=" +
                  (fs::is_symlink(fs::symlink_status(p)) ? "->" + fs::read_symlink(p).string()
                   : fs::is_regular_file(p)              ? fileText(p)
                                                         : "<folder>"));
  }
  // Directory order is unspecified, so two listings can be compared only once sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// A hostile archive's names: absolute, with a drive, with ".." parts in either separator,
// through links already in the folder that lead out or nowhere. Each is refused with a
// message and nothing anywhere is written; names that stay inside are written inside.
TEST(TS_DataEntry, ExtractionStaysInsideItsFolder) {
  TempFolder dir;
  const fs::path inside = dir.path / "inside";
  const fs::path outside = dir.path / "outside";
  fs::create_directories(inside / "sub");
  fs::create_directories(outside);
  std::ofstream(outside / "target.txt") << "keep";
  // Relative link targets are resolved from the folder that holds the link. The first three links
  // lead out of "inside", the second to a place that does not exist; "alias" and "here" stay
  // within it.
  fs::create_directory_symlink("../outside", inside / "out");
  fs::create_directory_symlink("../outside/missing", inside / "gone");
  fs::create_symlink("../outside/target.txt", inside / "file.lnk");
  fs::create_directory_symlink("sub", inside / "alias");
  fs::create_directory_symlink(".", inside / "here");
  CurrentFolder in(inside);
  const std::string absolute = (inside / "abs.txt").string();
  // The flag drops the folder part of the name, and ".." is still refused with it, as nothing else
  // remains. The absolute path is refused although it points into the folder, and "gone" because
  // writing through that link would create a file outside.
  const struct {
    std::string name;
    bool strip;
  } refused[] = {
      {absolute, false},
      {"/tmp/zip_entry_escape.txt", false},
      {"\\tmp\\zip_entry_escape.txt", false},
      {"C:\\zip_entry_escape.txt", false},
      {"c:zip_entry_escape.txt", false},
      {"../escape.txt", false},
      {"sub/../../escape.txt", false},
      {"..\\escape.txt", false},
      {"sub\\..\\..\\escape.txt", false},
      {"sub/..", false},
      {"..", true},
      {"out/escape.txt", false},
      {"gone/escape.txt", false},
      {"gone", false},
      {"file.lnk", false},
      {"sub/../out/escape.txt", false},
      // The folder itself is no file in it.
      {"here/", false},
      {"./", false},
  };
  // One listing serves for all the cases, since none of them may change anything. It covers
  // "outside" too, so a file that slipped out is seen.
  const std::vector<std::string> before = listing(dir.path);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    TS_BuildZip zip;
    zip.addPlainEntry(c.name.c_str(), u8("hostile"), 7, false);
    Logger log;
    EXPECT_FALSE(zip.entryAt(0)->extractToFile(c.strip, &log, nullptr));
    StringBuffer text;
    log.getTextLog(text);
    const std::string logged = text.getString();
    EXPECT_NE(logged.find("Entry name leads outside the extraction folder"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("filename"), std::string::npos) << logged;
    EXPECT_EQ(listing(dir.path), before);
    // The absolute names point beyond the temporary folder, where the listing cannot see them.
    EXPECT_FALSE(fs::exists("/tmp/zip_entry_escape.txt"));
  }
  // Only a whole part equal to ".." is refused, so dots within a name pass. Links are followed as
  // long as they stay inside: "alias\through.txt" ends up in "sub". The name with two ".." parts
  // is accepted because stripping leaves just "stripped.txt".
  const struct {
    std::string name;
    bool strip;
    fs::path written;
  } accepted[] = {
      {"sub/deeper/ok.txt", false, inside / "sub" / "deeper" / "ok.txt"},
      {"./dots..in..name.txt", false, inside / "dots..in..name.txt"},
      {"alias\\through.txt", false, inside / "sub" / "through.txt"},
      {"..\\..\\stripped.txt", true, inside / "stripped.txt"},
      {"here/here/again.txt", false, inside / "again.txt"},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    TS_BuildZip zip;
    zip.addPlainEntry(c.name.c_str(), u8("fine"), 4, false);
    EXPECT_TRUE(zip.entryAt(0)->extractToFile(c.strip, nullptr, nullptr));
    EXPECT_EQ(fileText(c.written), "fine");
  }
  EXPECT_EQ(fileText(outside / "target.txt"), "keep");
  // Still one item in the outside folder: the target file made at the start.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
}

// Data that is damaged or inflates past the entry's limit writes nothing: an old file of the
// entry's name stays as it was, and the log says why.
TEST(TS_DataEntry, FailedExtractionLeavesTheOldFile) {
  TempFolder dir;
  CurrentFolder in(dir.path);
  const Bytes zeros = testing_deflate::zlibDeflateZeros(5000);
  // Half of a sound stream: it begins well and never reaches its end, unlike data that is wrong
  // from the first byte.
  const Bytes cut(zeros.begin(), zeros.begin() + static_cast<long>(zeros.size() / 2));
  struct Case {
    const char* name;
    Bytes packed;
    uint64_t limit;
    bool limitPassed;
    const char* logged;
  };
  // The limit of 4999 is one byte short of the 5000 zeros, the closest case that must fail. The
  // damaged stream gets the default limit, so that only the damage can stop it.
  const Case cases[] = {
      {"past the limit", zeros, 4999, true, "Inflated data is larger than the limit"},
      {"damaged", cut, kDefaultInflateLimit, false, "Failed to write data to file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block closes the stream, so "old" is on disk before extraction starts.
      std::ofstream old("out.bin", std::ios::binary);
      old << "old";
    }
    TS_BuildZip zip;
    TS_ZipEntry* entry = zip.addCompressedEntry("out.bin", c.packed.data(),
                                                static_cast<int64_t>(c.packed.size()), false);
    entry->inflateLimit = c.limit;
    Logger log;
    EXPECT_FALSE(entry->extractToFile(false, &log, nullptr));
    // This flag tells the two failures apart: it is set for the limit and stays false for damaged
    // data.
    EXPECT_EQ(entry->inflateLimitPassed, c.limitPassed);
    EXPECT_EQ(fileText("out.bin"), "old");
    StringBuffer text;
    log.getTextLog(text);
    EXPECT_NE(std::string(text.getString()).find(c.logged), std::string::npos) << text.getString();
  }
  // Within the limit the same data replaces the old file.
  TS_BuildZip zip;
  zip.addCompressedEntry("out.bin", zeros.data(), static_cast<int64_t>(zeros.size()), false);
  ASSERT_TRUE(zip.entryAt(0)->extractToFile(false, nullptr, nullptr));
  EXPECT_EQ(fileText("out.bin"), std::string(5000, '\0'));
}

} // namespace
} // namespace tessaryxml
