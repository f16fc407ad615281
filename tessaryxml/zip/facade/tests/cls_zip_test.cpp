/*
 * Tests the archive and entry handles through their public members, with zlib as an independent
 * judge of the compressed bytes. Most cases append data, fetch a handle, and compare what Copy or
 * Inflate gives with the input. The others provoke refusals and look for the message in the log of
 * the object that refused. Two cases destroy archive and handles in opposite orders, since neither
 * side may touch the other once it is gone.
 */
#include "tessaryxml/zip/facade/cls_zip.h"

#include <zlib.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

std::string logText(Logger& log) {
  StringBuffer text;
  log.getTextLog(text);
  return text.getString();
}

std::string contents(const DataBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.getSize());
}

// Negative window bits tell zlib to expect raw deflate data without header or checksum. The output
// room is fixed at 65536 bytes and inflate is called once, so longer data would also come back as
// "<invalid>".
std::string zlibInflate(const DataBuffer& packed) {
  z_stream s{};
  inflateInit2(&s, -15);
  std::string out(1 << 16, '\0');
  s.next_in = const_cast<unsigned char*>(packed.data());
  s.avail_in = packed.getSize();
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&s, Z_FINISH);
  out.resize(s.total_out);
  inflateEnd(&s);
  return r == Z_STREAM_END ? out : "<invalid>";
}

const unsigned char* u8(const char* s) {
  return reinterpret_cast<const unsigned char*>(s);
}

// Two handles refer to one entry here, and the second, fetched by index, must give the data added
// through the first call.
TEST(ClsZip, AppendDataThenCopyGivesRawDeflate) {
  ClsZip zip;
  std::unique_ptr<ClsZipEntry> added(zip.AppendData("x", u8("0123456789"), 10));
  ASSERT_NE(added, nullptr);
  std::unique_ptr<ClsZipEntry> entry(zip.GetEntryByIndex(0));
  ASSERT_NE(entry, nullptr);
  DataBuffer packed;
  ASSERT_TRUE(entry->Copy(packed));
  EXPECT_EQ(zlibInflate(packed), "0123456789");
  DataBuffer plain;
  ASSERT_TRUE(entry->Inflate(plain));
  EXPECT_EQ(contents(plain), "0123456789");
}

TEST(ClsZip, AppendCompressedThenInflate) {
  ClsZip zip;
  DataBuffer source;
  // The temporary handle is deleted at the end of this statement; the copied bytes live on in
  // source. The text is 7 + 1 + 7 + 1 + 7 = 23 bytes long.
  ASSERT_TRUE(std::unique_ptr<ClsZipEntry>(zip.AppendData("a", u8("palette palette palette"), 23))
                  ->Copy(source));
  std::unique_ptr<ClsZipEntry> entry(zip.AppendCompressed("b", source));
  ASSERT_NE(entry, nullptr);
  DataBuffer plain;
  EXPECT_TRUE(entry->Inflate(plain));
  EXPECT_EQ(contents(plain), "palette palette palette");
  DataBuffer copied;
  EXPECT_TRUE(entry->Copy(copied));
  // Byte equality shows that data appended compressed is handed out as it came, not inflated and
  // deflated again.
  EXPECT_EQ(contents(copied), contents(source));
}

TEST(ClsZip, InvalidCompressedDataIsReportedWithTheEntryName) {
  ClsZip zip;
  DataBuffer junk;
  // The lowest three bits of the first byte are all ones: a final block of type 3, which deflate
  // reserves, so inflating must fail at once. Appending still succeeds, as the data is not
  // examined until Inflate.
  junk.append("\xFF\xFF", 2);
  std::unique_ptr<ClsZipEntry> entry(zip.AppendCompressed("junk.bin", junk));
  ASSERT_NE(entry, nullptr);
  DataBuffer out;
  EXPECT_FALSE(entry->Inflate(out));
  EXPECT_EQ(out.getSize(), 0u);
  const std::string text = logText(entry->log());
  EXPECT_NE(text.find("Invalid compressed data to inflate"), std::string::npos) << text;
  EXPECT_NE(text.find("junk.bin"), std::string::npos) << text;
}

// The handle's limit holds for each Inflate: an entry that gives more is refused, says why,
// and appends nothing; the default limit takes the same entry whole.
TEST(ClsZip, InflatePastTheHandlesLimitAppendsNothing) {
  ClsZip zip;
  DataBuffer packed;
  // 5000 bytes against a limit of 4999 exceeds it by a single byte, the tightest case that must
  // fail.
  const std::string plain(5000, 'z');
  ASSERT_TRUE(std::unique_ptr<ClsZipEntry>(
                  zip.AppendData("a", u8(plain.c_str()), static_cast<int32_t>(plain.size())))
                  ->Copy(packed));
  std::unique_ptr<ClsZipEntry> entry(zip.AppendCompressed("zeros.bin", packed));
  ASSERT_NE(entry, nullptr);
  DataBuffer out;
  // Bytes already in the buffer show whether a failed Inflate leaves the caller's content alone.
  out.append("kept", 4);
  entry->setInflateLimit(4999);
  EXPECT_FALSE(entry->Inflate(out));
  EXPECT_TRUE(entry->inflateLimitPassed());
  EXPECT_EQ(contents(out), "kept");
  const std::string text = logText(entry->log());
  EXPECT_NE(text.find("Inflated data is larger than the limit"), std::string::npos) << text;
  EXPECT_NE(text.find("4999"), std::string::npos) << text;
  EXPECT_NE(text.find("Invalid compressed data to inflate"), std::string::npos) << text;

  // The same handle is used again, so the flag must fall back to false. The result is 4 + 5000
  // bytes; anything left over from the refused call would show up between the two parts.
  entry->setInflateLimit(kDefaultInflateLimit);
  EXPECT_TRUE(entry->Inflate(out));
  EXPECT_FALSE(entry->inflateLimitPassed());
  EXPECT_EQ(contents(out), "kept" + plain);
}

// Each row holds a call without captures, which converts to a plain function pointer, and the
// message it must log. Every append clears the log first, so a message found there belongs to its
// own row.
TEST(ClsZip, RefusedAppendsAndIndexes) {
  ClsZip zip;
  DataBuffer empty;
  const struct {
    const char* name;
    ClsZipEntry* (*call)(ClsZip&, const DataBuffer&);
    const char* message;
  } cases[] = {
      {"null name", [](ClsZip& z, const DataBuffer&) { return z.AppendData(nullptr, u8("a"), 1); },
       "null parameter"},
      {"no bytes", [](ClsZip& z, const DataBuffer&) { return z.AppendData("n", u8("a"), 0); },
       "Data length must be > 0"},
      {"empty name", [](ClsZip& z, const DataBuffer&) { return z.AppendData("", u8("a"), 1); },
       "No filename was provided"},
      {"empty compressed",
       [](ClsZip& z, const DataBuffer& b) { return z.AppendCompressed("c", b); },
       "Data length must be > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(zip, empty), nullptr);
    EXPECT_NE(logText(zip.log()).find(c.message), std::string::npos) << logText(zip.log());
  }
  // Only the handle is deleted; the entry stays. The refused calls above must have added nothing,
  // so the archive holds one entry and index 1 is the first one out of range.
  delete zip.AppendData("one", u8("1"), 1);
  EXPECT_EQ(zip.GetEntryByIndex(1), nullptr);
  const std::string text = logText(zip.log());
  EXPECT_NE(text.find("Bad index"), std::string::npos) << text;
  EXPECT_NE(text.find("max_index"), std::string::npos) << text;
  EXPECT_EQ(zip.GetEntryByIndex(-1), nullptr);
}

// Both handles must learn of the archive's end, not just the one made last.
TEST(ClsZip, HandleOutlivingItsArchiveAnswersNotInitialized) {
  auto zip = std::make_unique<ClsZip>();
  std::unique_ptr<ClsZipEntry> entry(zip->AppendData("x", u8("abc"), 3));
  std::unique_ptr<ClsZipEntry> second(zip->GetEntryByIndex(0));
  zip.reset();
  DataBuffer out;
  EXPECT_FALSE(entry->Inflate(out));
  EXPECT_FALSE(second->Copy(out));
  EXPECT_NE(logText(entry->log()).find("Object not initialized"), std::string::npos);
  EXPECT_NE(logText(second->log()).find("Object not initialized"), std::string::npos);
}

// The reverse order: the entry must forget a deleted handle and still serve a new one, and the
// archive's later destruction must not call the dead one.
TEST(ClsZip, HandleDeletedBeforeItsArchive) {
  ClsZip zip;
  delete zip.AppendData("x", u8("abc"), 3);
  std::unique_ptr<ClsZipEntry> again(zip.GetEntryByIndex(0));
  DataBuffer out;
  EXPECT_TRUE(again->Inflate(out));
  EXPECT_EQ(contents(out), "abc");
}

// Deleting through the base pointer needs a virtual destructor in ClsBase, and the log read
// through the base must be the one the derived members write to.
TEST(ClsZip, ObjectsAreDeletedThroughTheCommonBaseAndLogIntoIt) {
  std::unique_ptr<ClsBase> zip = std::make_unique<ClsZip>();
  std::unique_ptr<ClsBase> entry(static_cast<ClsZip&>(*zip).AppendData("x", u8("abc"), 3));
  ASSERT_TRUE(entry);
  EXPECT_EQ(static_cast<ClsZip&>(*zip).AppendData("", u8("abc"), 3), nullptr);
  EXPECT_NE(logText(zip->log()).find("No filename was provided"), std::string::npos);
  zip.reset();
  DataBuffer out;
  EXPECT_FALSE(static_cast<ClsZipEntry&>(*entry).Copy(out));
  EXPECT_NE(logText(entry->log()).find("Object not initialized"), std::string::npos);
}

} // namespace
} // namespace tessaryxml
